// The garage's showroom camera on windows of every shape: each truck of the catalogue stands
// whole in the view, on a phone held upright as on a wide screen, and a wide screen keeps the
// camera's own field of view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "garage/garage_truck_selector.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using engine::Vector3;

struct Screen {
    int width, height;
};

class GarageShowroom : public ::testing::Test {
  protected:
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
};

// How far the truck's box reaches out of the view: 0 when it is whole inside, else the largest
// overshoot past an edge, in viewport units.
float Overshoot(const engine::Camera& cam, engine::GameObject* truck) {
    float worst = 0;
    int n = 0;
    for (engine::Renderer* r : truck->GetComponentsInChildren<engine::Renderer>(false)) {
        const engine::BoundingBox b = r->bounds();
        ++n;
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner{i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y,
                                 i & 4 ? b.max().z : b.min().z};
            const Vector3 v = cam.WorldToViewportPoint(corner);
            if (v.z <= 0)
                return 1;  // behind the camera
            worst = std::max({worst, -v.x, v.x - 1, -v.y, v.y - 1});
        }
    }
    return n ? worst : 1;  // no truck shown
}

TEST_F(GarageShowroom, EveryTruckStandsWholeInTheViewAtEveryWindowShape) {
    for (const Screen s : {Screen{1920, 1080}, Screen{1280, 720}, Screen{800, 600},
                           Screen{800, 800}, Screen{720, 1280}, Screen{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        input.SetScreen(s.width, s.height);
        test.engine().GetService<engine::RenderSystem>().SetScreenSize(s.width, s.height);
        ASSERT_TRUE(test.LoadScene("Garage"));
        engine::GameObject* cam_object = test.world().FindByName("Showroom Camera");
        ASSERT_NE(cam_object, nullptr);
        auto* cam = cam_object->GetComponent<engine::Camera>();
        auto* selector = test.world().FindFirst<GarageTruckSelector>(true);
        ASSERT_TRUE(cam && selector);
        selector->OpenSelection();
        for (int i = 0; i < 5; ++i) {
            test.StepSeconds(1);  // the orbit's smoothing has settled
            ASSERT_NE(selector->current(), nullptr);
            EXPECT_LE(Overshoot(*cam, selector->current()), 0.0f)
                << selector->current()->name() << " at field of view " << cam->fieldOfView;
            selector->Next();
        }
        if (s.width * 9 == s.height * 16) {
            EXPECT_FLOAT_EQ(cam->fieldOfView, 45) << "a wide screen keeps the scene's own view";
        }
    }
}

}  // namespace
}  // namespace game
