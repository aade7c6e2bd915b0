// The game's real start and its round trip, headless: the adverts initialised and the garage
// behind the loading overlay, "JALAN" to the town through an interstitial, GARASI back to the
// garage, with nothing logged as a warning or an error on the way.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "ads/ads_initializer.h"
#include "ads/banner_ad.h"
#include "ads/interstitial_ad_manager.h"
#include "ads/scene_change_with_ad.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/local_ad_network.h"
#include "platform/app/application.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"
#include "shell/loading_screen.h"
#include "shell/start_scene.h"

namespace game {
namespace {

using engine::LogLevel;

class GameStart : public ::testing::Test {
  protected:
    GameStart() {
        AdsInitializer::ResetForTesting();
        engine::ApplicationOptions o;
        o.assets_root = engine::TestEngine::DefaultAssetsRoot();
        o.data_folder = data.path();
        o.headless = true;
        o.load_start_scene = LoadStartScene;
        app.emplace(std::move(o));
    }
    ~GameStart() override { AdsInitializer::ResetForTesting(); }

    engine::Engine& engine() { return app->engine(); }
    std::string Scene() const {
        const engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s ? s->name : std::string();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine().Frame(1.0f / 60.0f);
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 900) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    // The overlay has faded out over `scene` and lets the pointer through.
    bool Reached(const std::string& scene) {
        return FramesUntil([&] {
            const LoadingScreen* overlay = LoadingScreen::Instance();
            return Scene() == scene && overlay && !overlay->loading() &&
                   overlay->canvasGroup->alpha == 0 && !overlay->canvasGroup->blocksRaycasts;
        });
    }
    // A click on the named button: its listeners as the scene data binds them.
    void Click(const std::string& name) {
        engine::GameObject* go = engine().world().FindByName(name);
        ASSERT_NE(go, nullptr) << name;
        ASSERT_TRUE(go->ActiveInHierarchy()) << name;
        auto* button = go->GetComponent<engine::Button>();
        ASSERT_NE(button, nullptr) << name;
        button->onClick.Invoke();
        Frame();
    }

    // A finger on the named control, as the player presses it.
    void Tap(const std::string& name) {
        engine::GameObject* go = engine().world().FindByName(name);
        ASSERT_NE(go, nullptr) << name;
        const auto c = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
        const engine::Vector2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        input->TouchDown(5, at);
        Frame();
        input->TouchUp(5, at);
        Frame();
    }

    engine::testing::TempFolder data;
    engine::LogCapture log;
    engine::ScriptedInputSource* input = nullptr;
    std::optional<engine::Application> app;
};

TEST_F(GameStart, TheGarageBehindTheOverlayThenTheTownThroughAnAdvertAndBack) {
    ASSERT_TRUE(app->Start());
    ASSERT_NE(LoadingScreen::Instance(), nullptr) << "the start goes through the overlay";
    EXPECT_TRUE(LoadingScreen::Instance()->loading());
    ASSERT_TRUE(Reached("Garage"));
    EXPECT_TRUE(AdsInitializer::initialized);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Ads] LocalAds initialized"));
    auto* ads = engine::AdService::Current();
    ASSERT_TRUE(FramesUntil([&] {
        auto banners = ads->LiveBanners();
        return banners.size() == 1 && banners[0]->IsVisible();
    })) << "the garage's banner";
    InterstitialAdManager* manager = InterstitialAdManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(FramesUntil(
        [&] { return manager->interstitialAd && manager->interstitialAd->CanShowAd(); }));

    Click("Drive");
    EXPECT_TRUE(engine::LocalAdNetwork::Current()->shown()) << "the interstitial first";
    ASSERT_TRUE(Reached("Town"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Closed. Destroy & preload lagi."));
    EXPECT_TRUE(ads->LiveBanners().empty()) << "gone with the garage";

    Click("GarageButton");
    ASSERT_TRUE(Reached("Garage"));
    EXPECT_EQ(log.Lines(LogLevel::Warning), std::vector<std::string>{});
    EXPECT_EQ(log.Lines(LogLevel::Error), std::vector<std::string>{});
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The overlay that faded out over a scene leaves its controls to the player's fingers.
TEST_F(GameStart, AfterTheOverlayFadesAFingerReachesTheGarageAndTheTown) {
    ASSERT_TRUE(app->Start());
    input = &engine::ScriptedInputSource::Install(engine());
    input->SetScreen(1280, 720, 96);
    ASSERT_TRUE(Reached("Garage"));
    Tap("Drive");
    ASSERT_TRUE(Reached("Town"));
    Tap("GarageButton");
    ASSERT_TRUE(Reached("Garage"));
}

}  // namespace
}  // namespace game
