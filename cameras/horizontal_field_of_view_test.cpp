#include "cameras/horizontal_field_of_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

float HorizontalOf(float vertical, float aspect) {
    return 2 * std::atan(std::tan(vertical * 0.5f * engine::math::kDeg2Rad) * aspect) *
           engine::math::kRad2Deg;
}

TEST(HorizontalFieldOfViewTest, WidensOnlyWhereTheWindowIsTooNarrow) {
    struct Case {
        const char* name;
        float min_horizontal, max_vertical, own, aspect;
        float wanted;  // < 0: the view just wide enough across
    };
    const Case cases[] = {
        {"wide screen keeps its own", 50, 100, 45, 16.0f / 9, 45},
        {"four by three keeps its own", 50, 100, 45, 4.0f / 3, 45},
        {"upright phone widens", 50, 100, 45, 9.0f / 16, -1},
        {"tall phone widens", 50, 100, 45, 1080.0f / 2400, -1},
        {"capped", 50, 60, 45, 9.0f / 16, 60},
        {"a cap below its own never narrows", 50, 30, 45, 9.0f / 16, 45},
        {"off", 0, 100, 45, 9.0f / 16, 45},
        {"damaged minimum", kNaN, 100, 45, 9.0f / 16, 45},
        {"damaged cap", 50, kNaN, 45, 9.0f / 16, -1},
        {"no window", 50, 100, 45, 0, 45},
        {"absurd minimum stays a view", 400, 400, 45, 1, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HorizontalFieldOfView fit;
        fit.minHorizontal = c.min_horizontal;
        fit.maxVertical = c.max_vertical;
        const float v = fit.VerticalFor(c.own, c.aspect);
        if (c.wanted < 0)
            EXPECT_NEAR(HorizontalOf(v, c.aspect), c.min_horizontal, 0.01f) << v;
        else
            EXPECT_NEAR(v, c.wanted, 0.01f);
    }
}

TEST(HorizontalFieldOfViewTest, FollowsTheWindowAndGivesTheCameraBackItsOwnView) {
    engine::TestEngine test;
    auto& render = test.engine().GetService<engine::RenderSystem>();
    engine::GameObject* go = test.world().CreateObject("Cam");
    auto* cam = go->AddComponent<engine::Camera>();
    cam->fieldOfView = 45;
    auto* fit = go->AddComponent<HorizontalFieldOfView>();
    fit->minHorizontal = 50;
    render.SetScreenSize(720, 1280);
    test.Step();
    EXPECT_NEAR(HorizontalOf(cam->fieldOfView, 720.0f / 1280), 50, 0.01f);
    render.SetScreenSize(1280, 720);
    test.Step();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45);
    render.SetScreenSize(720, 1280);
    test.Step();
    fit->SetEnabled(false);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45);
}

}  // namespace
}  // namespace game
