// The game's loading overlay as the assets folder holds it, and the logo drawn for it.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/ads/banner_panel.h"
#include "platform/ads/interstitial_panel.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "shell/loading_screen.h"
#include "tools/town_builder/loading_screen_content.h"

namespace game {
namespace {

TEST(LoadingScreenContent, TheOverlayShowsTheLogoAndTheBarAboveEverySceneInterface) {
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    ASSERT_TRUE(test.LoadScene("Town"));
    test.Step();
    engine::LogCapture log;
    LoadingScreen::ShowOverlay();
    LoadingScreen* overlay = LoadingScreen::Instance();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(log.entries().empty());
    ASSERT_TRUE(overlay->canvasGroup);
    ASSERT_TRUE(overlay->background);
    ASSERT_TRUE(overlay->progressSlider);
    EXPECT_EQ(overlay->progressSlider->MinValue(), 0);
    EXPECT_EQ(overlay->progressSlider->MaxValue(), 1);
    ASSERT_TRUE(overlay->logo && overlay->logo->sprite);
    auto texture = overlay->logo->sprite->texture.As<engine::Texture2D>();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), kLogoWidth);
    EXPECT_EQ(texture->height(), kLogoHeight);
    // Above the scene's canvases, under the advert stand-in's banner and interstitial.
    const int order = overlay->GetComponent<engine::Canvas>()->sortingOrder;
    for (engine::Canvas* canvas : test.world().FindAll<engine::Canvas>(true))
        if (canvas->gameObject() != overlay->gameObject() && canvas->rootCanvas() == canvas) {
            EXPECT_LT(canvas->sortingOrder, order) << canvas->gameObject()->name();
        }
    EXPECT_LT(order, engine::BannerPanel::kSortingOrder);
    test.StepSeconds(0.5f);
    EXPECT_EQ(overlay->canvasGroup->alpha, 1);
}

TEST(LoadingScreenContent, TheLogoIsATruckOnARoadInARoundedBadge) {
    const std::vector<uint8_t> logo = DrawLogo();
    // Reads one pixel from rows of four bytes each: (200, 150) starts at byte (150 * kLogoWidth +
    // 200) * 4.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &logo[(static_cast<size_t>(y) * kLogoWidth + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0)[3], 0) << "transparent outside the badge";
    EXPECT_EQ(pixel(kLogoWidth - 1, kLogoHeight - 1)[3], 0);
    // Colours are compared exactly, alpha included, so moving a shape off its sample point or
    // changing its shade means updating these values.
    EXPECT_EQ(pixel(256, 12), (std::array<int, 4>{242, 158, 41, 255})) << "the orange rim";
    EXPECT_EQ(pixel(200, 150), (std::array<int, 4>{245, 245, 240, 255})) << "the cargo box";
    EXPECT_EQ(pixel(420, 120), (std::array<int, 4>{242, 158, 41, 255})) << "the cab";
}

}  // namespace
}  // namespace game
