#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "photo/photo_mode_manager.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/device/desktop_android_runtime.h"
#include "platform/device/process_launcher.h"
#include "platform/input/scripted_input_source.h"
#include "platform/net/net_test_support.h"
#include "platform/net/network_reachability.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "scenes_test/screen_taps.h"
#include "shell/offline_blocker.h"

namespace game {
namespace {

using engine::Reachability;
using engine::Vector2;

// The offline panel of the driving interface in the town as the game ships it, on a 960 x 540
// screen; the test programs' environment leaves the deep check off.
class TownOffline : public ::testing::Test {
  protected:
    void SetUp() override {
        input.SetScreen(960, 540, 96);
        test.engine().GetService<engine::ProcessLauncher>().spawn =
            [this](const std::vector<std::string>& argv, std::string*) {
                spawned.push_back(argv);
                return true;
            };
        ASSERT_TRUE(test.LoadScene("Town"));
        test.Step(10);
        blocker = test.world().FindFirst<OfflineBlocker>(true);
        ASSERT_NE(blocker, nullptr);
        ASSERT_TRUE(blocker->offlinePanel);
    }
    engine::NetworkReachability& reachability() {
        return test.engine().GetService<engine::NetworkReachability>();
    }
    bool shown() { return blocker->offlinePanel->ActiveSelf(); }
    Vector2 Centre(const char* name) { return scene_test::ScreenCentre(test.world(), name); }
    void Tap(Vector2 at) { scene_test::Tap(test, input, at); }

    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    // Must stay below `test`: members are built in the order they are declared, and Install needs
    // the engine to exist.
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    OfflineBlocker* blocker = nullptr;
    std::vector<std::vector<std::string>> spawned;
};

TEST_F(TownOffline, ThePanelCoversTheGameWhileTheNetworkIsGoneAndLiftsOnRetry) {
    engine::LogCapture log;
    EXPECT_FALSE(blocker->useDeepCheck);
    EXPECT_FALSE(shown());
    const Vector2 photo = Centre("PhotoButton");
    reachability().override = Reachability::NotReachable;
    test.StepSeconds(2.1f);
    ASSERT_TRUE(shown());
    EXPECT_EQ(blocker->statusText->text,
              "Tidak ada koneksi internet.\nPeriksa Wi-Fi/data seluler Anda.");

    // Nothing beneath takes a touch, and the game goes on.
    auto* photoMode = test.world().FindFirst<PhotoModeManager>(true);
    ASSERT_NE(photoMode, nullptr);
    const float before = engine::Time::time();
    Tap(photo);
    EXPECT_FALSE(photoMode->isPhotoMode());
    EXPECT_GT(engine::Time::time(), before);
    EXPECT_EQ(engine::Time::TimeScale(), 1);

    Tap(Centre("OfflineSettings"));
    auto& runtime = test.engine().GetService<engine::DesktopAndroidRuntime>();
    ASSERT_EQ(runtime.started_activities.size(), 1u);
    EXPECT_EQ(runtime.started_activities[0].action, "android.settings.WIRELESS_SETTINGS");

    reachability().override = Reachability::ReachableViaLocalNetwork;
    Tap(Centre("OfflineRetry"));
    EXPECT_FALSE(shown());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

TEST(TownOfflineDeepCheck, AsksTheAddressTheEnvironmentNames) {
    engine::testing::LoopbackHttpServer server;
    engine::testing::ScopedEnv env({{"TRUCKGAME_CONNECTIVITY_URL", server.Url("/missing")}});
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    ASSERT_TRUE(test.LoadScene("Town"));
    auto* blocker = test.world().FindFirst<OfflineBlocker>(true);
    ASSERT_NE(blocker, nullptr);
    ASSERT_TRUE(
        engine::testing::StepUntil(test, [&] { return blocker->offlinePanel->ActiveSelf(); }));
    EXPECT_EQ(server.Hits("/missing"), 1);
    EXPECT_EQ(blocker->statusText->text,
              "Tidak bisa terhubung ke internet.\nPeriksa jaringan Anda lalu coba lagi.");
}

}  // namespace
}  // namespace game
