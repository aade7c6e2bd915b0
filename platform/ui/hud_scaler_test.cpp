#include "platform/ui/hud_scaler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace engine {
namespace {

TEST(HudScaler, ScalesWithTheHeightAndKeepsTheWidth) {
    struct Case {
        float width, height, scale;
    };
    // At 2560 x 1080 the width would allow 2, so the height decides with 1. At 720 x 1280 the
    // height would give 1.19, so the width decides with 0.5625. A side of 0 means there is no
    // screen to scale for.
    for (const Case k : {Case{1920, 1080, 1}, Case{1280, 720, 720.0f / 1080}, Case{3840, 2160, 2},
                         Case{2560, 1080, 1}, Case{800, 800, 800.0f / 1280},
                         Case{720, 1280, 720.0f / 1280}, Case{0, 1080, 0}, Case{1920, 0, 0}}) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        EXPECT_FLOAT_EQ(HudScaler::ScaleFor(k.width, k.height, 1080, 1280), k.scale);
    }
    // A minWidth of 0 lifts the width limit, so 800 x 800 now follows the height alone.
    EXPECT_FLOAT_EQ(HudScaler::ScaleFor(800, 800, 1080, 0), 800.0f / 1080);
    EXPECT_EQ(HudScaler::ScaleFor(1920, 1080, 0, 1280), 0);
    EXPECT_EQ(HudScaler::ScaleFor(1920, 1080, -5, 1280), 0);
}

class HudScalerTest : public ::testing::Test {
  protected:
    TestEngine test;
    ScriptedInputSource& input = ScriptedInputSource::Install(test.engine());
};

TEST_F(HudScalerTest, FollowsTheWindowEveryFrame) {
    test.Step();
    GameObject* go = test.world().CreateObject("Canvas");
    auto* canvas = go->AddComponent<Canvas>();
    go->AddComponent<HudScaler>();
    EXPECT_FLOAT_EQ(canvas->scaleFactor, 1);
    input.SetScreen(1280, 720);
    test.Step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor, 720.0f / 1080);
    // The height would give 0.926 and the width gives 0.781, so this resize moves the component
    // from the height rule to the width rule.
    input.SetScreen(1000, 1000);
    test.Step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor, 1000.0f / 1280);
}

TEST_F(HudScalerTest, AnInsetCanvasScalesToAndCoversTheRestOfTheScreen) {
    input.SetScreen(1280, 720);
    test.Step();
    GameObject* go = test.world().CreateObject("Canvas");
    auto* canvas = go->AddComponent<Canvas>();
    go->AddComponent<HudScaler>();
    canvas->screenInsetTop = 60;
    canvas->screenInsetBottom = 20;
    GameObject* child = test.world().CreateObject("Whole", go->transform());
    auto* rect = child->AddComponent<RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    test.Step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor, 640.0f / 1080);
    auto c = rect->GetWorldCorners();
    EXPECT_NEAR(c[0].x, 0, 1e-3f);
    EXPECT_NEAR(c[0].y, 20, 1e-3f);
    EXPECT_NEAR(c[2].x, 1280, 1e-3f);
    EXPECT_NEAR(c[2].y, 660, 1e-3f);

    // Insets past the screen leave the canvas nothing, and no bad numbers; bad values count 0.
    canvas->screenInsetTop = 5000;
    EXPECT_EQ(canvas->ScreenArea({1280, 720}).height, 0);
    EXPECT_EQ(canvas->ScreenArea({1280, 720}).y, 20);
    canvas->screenInsetTop = NAN;
    canvas->screenInsetBottom = -40;
    EXPECT_EQ(canvas->ScreenArea({1280, 720}).height, 720);
    test.Step();
    c = rect->GetWorldCorners();
    EXPECT_NEAR(c[2].y, 720, 1e-3f);
}

TEST_F(HudScalerTest, BadSettingsWarnOnceAndLeaveTheCanvasAlone) {
    test.Step();
    LogCapture log;
    GameObject* lone = test.world().CreateObject("NoCanvas");
    lone->AddComponent<HudScaler>();
    GameObject* go = test.world().CreateObject("Canvas");
    auto* canvas = go->AddComponent<Canvas>();
    go->AddComponent<HudScaler>()->referenceHeight = 0;
    // Written after the scaler is added, so it replaces any scale applied with the default fields;
    // 0.5 must then survive the frames below.
    canvas->scaleFactor = 0.5f;
    // Five frames, yet two warnings in all: one from each scaler, for its own reason.
    test.Step(5);
    EXPECT_FLOAT_EQ(canvas->scaleFactor, 0.5f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "has no canvas"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "referenceHeight"));
}

}  // namespace
}  // namespace engine
