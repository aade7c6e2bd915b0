#include "platform/ads/interstitial_panel.h"

#include <gtest/gtest.h>

#include "platform/ads/ads_test_support.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/input/input_system.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/uidraw/ui_renderer.h"

namespace engine {
namespace {

// The shared offscreen context's size (one per test program).
constexpr int kWidth = 64;
constexpr int kHeight = 64;

// Drawn for real: the game's own overlay under the advert.
class InterstitialPanelDrawing : public ads_test::AdsTest, public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!GlContext::SharedOffscreen(kWidth, kHeight, &why))
            GTEST_SKIP() << "no offscreen OpenGL context: " << why;
        device_ = RenderDevice::Create(&why);
        ASSERT_NE(device_, nullptr) << why;
        render().SetScreenSize(kWidth, kHeight);
        render().AttachDevice(device_.get());
        input.SetScreen(kWidth, kHeight);
        UiRenderer::Install(test.engine());
        GameObject::Create("Camera")->AddComponent<Camera>();
        service().SetRaiseEventsOnMainThread(true);
        // A bright green game overlay over the whole screen, with a high order of its own.
        GameObject* canvas = GameObject::Create("GameCanvas");
        canvas->AddComponent<Canvas>()->sortingOrder = 30000;
        GameObject* go = GameObject::Create("Green");
        go->transform()->SetParent(canvas->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        go->AddComponent<Image>()->color = {0, 1, 0, 1};
    }
    void TearDown() override {
        if (device_)
            render().AttachDevice(nullptr);
        device_.reset();
    }
    RenderSystem& render() { return test.engine().GetService<RenderSystem>(); }

    // Pixels of the frame whose green is far above their red and blue.
    int GreenPixels() {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(render().ReadTarget(nullptr, {0, 0, kWidth, kHeight}, &rgba));
        int green = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            green += rgba[i + 1] > 200 && rgba[i] < 100 && rgba[i + 2] < 100;
        return green;
    }

    std::unique_ptr<RenderDevice> device_;
};

TEST_F(InterstitialPanelDrawing, ThePanelCoversTheWholeScreenOverTheGamesInterface) {
    settings().countdown_seconds = 5;
    std::shared_ptr<InterstitialAd> ad;
    InterstitialAd::Load(
        "unit", AdRequest{},
        [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { ad = a; });
    Pump();
    ASSERT_TRUE(ad);
    EXPECT_GT(GreenPixels(), kWidth * kHeight * 9 / 10);
    ad->Show();
    test.Step();
    EXPECT_EQ(GreenPixels(), 0);
    network().CloseShown();
    test.Step();
    EXPECT_GT(GreenPixels(), kWidth * kHeight * 9 / 10);
}

}  // namespace
}  // namespace engine
