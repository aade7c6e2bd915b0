#include "shell/offline_blocker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/device/desktop_android_runtime.h"
#include "platform/device/process_launcher.h"
#include "platform/input/screen.h"
#include "platform/input/scripted_input_source.h"
#include "platform/net/http_client.h"
#include "platform/net/net_test_support.h"
#include "platform/net/network_reachability.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace game {
namespace {

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Reachability;
using engine::testing::LoopbackHttpServer;
using engine::testing::ScopedEnv;

// Repeated here because the blocker's own texts are private to its source file. A change of
// wording there has to be made here too, or the comparisons fail.
constexpr const char* kNoNetwork =
    "Tidak ada koneksi jaringan.\nAktifkan Wi-Fi/data terlebih dahulu.";
constexpr const char* kNoInternet =
    "Tidak bisa terhubung ke internet.\nPeriksa jaringan Anda lalu coba lagi.";
constexpr const char* kShallowOffline =
    "Tidak ada koneksi internet.\nPeriksa Wi-Fi/data seluler Anda.";

// Gives the object a rectangle that always equals its parent's: anchors at the corners and no
// extra size.
engine::RectTransform* FillParent(GameObject* go) {
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    return rt;
}

class BlockerTest : public ::testing::Test {
  protected:
    BlockerTest() {
        // Fixes the network flag, so that results do not depend on the connection of the machine
        // running the tests.
        reachability().override = Reachability::ReachableViaLocalNetwork;
        // Touches reach buttons through the event system, which the tap test relies on.
        world().CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = world().CreateObject("Canvas")->AddComponent<engine::Canvas>();
        // Records the command lines instead of starting processes, so a test can prove that
        // nothing was launched.
        test.engine().GetService<engine::ProcessLauncher>().spawn =
            [this](const std::vector<std::string>& argv, std::string*) {
                spawned.push_back(argv);
                return true;
            };
    }

    engine::World& world() { return test.world(); }
    engine::NetworkReachability& reachability() {
        return test.engine().GetService<engine::NetworkReachability>();
    }
    engine::DesktopAndroidRuntime& runtime() {
        return test.engine().GetService<engine::DesktopAndroidRuntime>();
    }
    size_t inFlight() { return test.engine().GetService<engine::HttpClient>().InFlight(); }

    // A full-screen panel with a status label under `parent`.
    GameObject* MakePanel(GameObject* parent, bool active) {
        GameObject* go = world().CreateObject("Panel", parent->transform());
        FillParent(go);
        go->AddComponent<engine::Image>();
        // The status member follows the panel made last, so a test that makes several blockers
        // reads the text of the newest.
        status = world().CreateObject("Status", go->transform())->AddComponent<engine::Text>();
        // A text no check writes, so that a check which fails to set the label is noticed.
        status->text = "old";
        go->SetActive(active);
        return go;
    }
    // A blocker on a new object that fills the canvas, its fields set before it is created, the
    // deep check at `path` of the loopback server. `panel`: give it a panel in that state.
    OfflineBlocker* Make(const std::string& path, std::optional<bool> panel = false,
                         const std::function<void(OfflineBlocker&)>& setup = {}) {
        GameObject* go = world().CreateObject("Blocker", canvas->transform());
        FillParent(go);
        // While the object is inactive, adding the component does not wake it. The fields set
        // below are therefore in place when Awake and the first check read them.
        go->SetActive(false);
        auto* b = go->AddComponent<OfflineBlocker>();
        b->deepCheckUrl = server.Url(path);
        b->deepCheckTimeoutSec = 5;
        // Many tests recognise a check by its log line, which is written only in verbose mode.
        b->verboseLog = true;
        if (panel) {
            b->offlinePanel = MakePanel(go, *panel);
            b->statusText = status;
        }
        // Runs last, so a test can override the defaults above, including the address.
        if (setup)
            setup(*b);
        // Wakes the blocker and starts its first check at once. A check that needs no request has
        // already ended when this returns.
        go->SetActive(true);
        return b;
    }
    GameObject* Panel(OfflineBlocker* b) { return b->offlinePanel.get(); }
    bool StepUntil(const std::function<bool()>& done) {
        return engine::testing::StepUntil(test, done);
    }
    // Until `n` requests in all have reached `path` and every request has been judged.
    void WaitForChecks(const std::string& path, int n) {
        // A hit only shows that the request has arrived, so the wait also asks for nothing in
        // flight. Hits add up over the test: a second check of the same path needs n = 2. A failed
        // assertion leaves only this helper, and the test itself goes on.
        ASSERT_TRUE(StepUntil([&] { return server.Hits(path) >= n && inFlight() == 0; }));
        // One more frame lets the waiting routines act on the result and set the panel.
        test.Step(1);
    }

    // Declared before the engine and so destroyed after it: members go in reverse order, and the
    // engine's requests end while the server still exists.
    LoopbackHttpServer server;
    // The deep check's address comes from each test, not from the test programs' "off".
    ScopedEnv env{{{"TRUCKGAME_CONNECTIVITY_URL", std::nullopt}}};
    engine::TestEngine test;
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    engine::Canvas* canvas = nullptr;
    engine::Text* status = nullptr;
    std::vector<std::vector<std::string>> spawned;
};

TEST_F(BlockerTest, TheDeepCheckJudgesTheAnswerNotItsCode) {
    struct Case {
        std::string path;
        bool online;
        std::string log;
    };
    const Case cases[] = {
        {"/generate_204", true, "[OfflineBlocker] Deep check result: ONLINE  code:204"},
        {"/ok", true, "[OfflineBlocker] Deep check result: ONLINE  code:200"},
        {"/redirect", true, "[OfflineBlocker] Deep check result: ONLINE  code:204"},
        {"/missing", false, "[OfflineBlocker] Deep check result: OFFLINE  code:404"},
        {"/broken", false, "[OfflineBlocker] Deep check result: OFFLINE  code:200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        // The panel starts in the other state, so the check has to change it.
        OfflineBlocker* b = Make(c.path, !c.online);
        WaitForChecks(c.path, 1);
        EXPECT_EQ(b->deepOnline(), c.online);
        EXPECT_EQ(Panel(b)->ActiveSelf(), !c.online);
        EXPECT_EQ(status->text, c.online ? "" : kNoInternet);
        EXPECT_TRUE(log.Has(LogLevel::Info, c.log));
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
        world().Destroy(b->gameObject());
    }
}

TEST_F(BlockerTest, AClosedPortOrATimeOutIsOfflineWithoutACode) {
    const std::string closed = LoopbackHttpServer::ClosedPortUrl("/generate_204");
    for (const auto& [url, timeout] : {std::pair(closed, 5), std::pair(server.Url("/slow"), 1)}) {
        SCOPED_TRACE(url);
        LogCapture log;
        OfflineBlocker* b = Make("", false, [&](OfflineBlocker& o) {
            o.deepCheckUrl = url;
            o.deepCheckTimeoutSec = timeout;
        });
        ASSERT_TRUE(StepUntil([&] { return Panel(b)->ActiveSelf(); }));
        EXPECT_EQ(status->text, kNoInternet);
        EXPECT_TRUE(log.Has(LogLevel::Info, "[OfflineBlocker] Deep check result: OFFLINE  code:0"));
        world().Destroy(b->gameObject());
    }
}

TEST_F(BlockerTest, WithNoNetworkTheDeepCheckSendsNothing) {
    reachability().override = Reachability::NotReachable;
    LogCapture log;
    OfflineBlocker* b = Make("/generate_204");
    // The first check ends in the frame it starts.
    EXPECT_TRUE(Panel(b)->ActiveSelf());
    EXPECT_EQ(status->text, kNoNetwork);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[OfflineBlocker] Deep check skipped: NotReachable."));
    test.StepSeconds(5);
    EXPECT_EQ(server.Hits("/generate_204"), 0);
    // Checks at 0, about 2 and about 4 seconds.
    const std::vector<std::string> lines = log.Lines(LogLevel::Info);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "[OfflineBlocker] Deep check skipped: NotReachable."),
              3);
}

TEST_F(BlockerTest, TheShallowCheckFollowsTheFlagAndChecksEveryInterval) {
    reachability().override = Reachability::NotReachable;
    LogCapture log;
    OfflineBlocker* b = Make("/generate_204", false, [](OfflineBlocker& o) {
        o.useDeepCheck = false;
        o.checkInterval = 1;
    });
    EXPECT_TRUE(Panel(b)->ActiveSelf());
    EXPECT_EQ(status->text, kShallowOffline);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[OfflineBlocker] Shallow check: OFFLINE (NotReachable)"));
    reachability().override = Reachability::ReachableViaCarrier;
    test.StepSeconds(0.9f);
    EXPECT_TRUE(Panel(b)->ActiveSelf());  // the next check is one interval after the first
    test.StepSeconds(0.2f);
    EXPECT_FALSE(Panel(b)->ActiveSelf());
    EXPECT_EQ(status->text, "");
    EXPECT_TRUE(
        log.Has(LogLevel::Info, "[OfflineBlocker] Shallow check: ONLINE (ReachableViaCarrier)"));
    EXPECT_EQ(server.Hits("/generate_204"), 0);
}

TEST_F(BlockerTest, ChecksRunOnRealTimeAndLeaveTheGameRunning) {
    engine::Time::SetTimeScale(0);
    reachability().override = Reachability::NotReachable;
    OfflineBlocker* b = Make("", false, [](OfflineBlocker& o) { o.useDeepCheck = false; });
    EXPECT_TRUE(Panel(b)->ActiveSelf());
    reachability().override = Reachability::ReachableViaLocalNetwork;
    test.StepSeconds(2.1f);
    EXPECT_FALSE(Panel(b)->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0);
    engine::Time::SetTimeScale(1);
    reachability().override = Reachability::NotReachable;
    test.StepSeconds(2.1f);
    EXPECT_TRUE(Panel(b)->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 1);
    EXPECT_GT(engine::Time::time(), 2.0f);
}

TEST_F(BlockerTest, AnAssignedPanelKeepsItsStateUntilTheFirstCheckEnds) {
    GameObject* go = world().CreateObject("Blocker", canvas->transform());
    go->SetActive(false);
    GameObject* panel = MakePanel(go, true);
    world().CreateObject("After", go->transform());
    auto* b = go->AddComponent<OfflineBlocker>();
    b->offlinePanel = panel;
    b->deepCheckUrl = server.Url("/slow");
    go->SetActive(true);
    EXPECT_EQ(panel->transform()->GetSiblingIndex(), 1u);  // drawn above its siblings
    ASSERT_TRUE(StepUntil([&] { return server.Hits("/slow") == 1; }));
    test.Step(5);
    EXPECT_TRUE(panel->ActiveSelf());
    server.ReleaseSlow();
    ASSERT_TRUE(StepUntil([&] { return !panel->ActiveSelf(); }));
}

TEST_F(BlockerTest, GoingBackOnlineHidesThePanelAtTheNextCheckOrAtOnceOnRetry) {
    OfflineBlocker* b = Make("/missing");
    WaitForChecks("/missing", 1);
    EXPECT_TRUE(Panel(b)->ActiveSelf());
    b->deepCheckUrl = server.Url("/generate_204");
    // The loop's next check, one interval after the first ended.
    ASSERT_TRUE(StepUntil([&] { return !Panel(b)->ActiveSelf(); }));
    EXPECT_EQ(server.Hits("/generate_204"), 1);

    b->deepCheckUrl = server.Url("/missing");
    b->ForceRecheckNow();
    WaitForChecks("/missing", 2);
    EXPECT_TRUE(Panel(b)->ActiveSelf());
    b->deepCheckUrl = server.Url("/ok");
    LogCapture log;
    b->ForceRecheckNow();
    EXPECT_TRUE(log.Has(LogLevel::Info, "[OfflineBlocker] Force recheck."));
    WaitForChecks("/ok", 1);
    EXPECT_FALSE(Panel(b)->ActiveSelf());
}

TEST_F(BlockerTest, RetryDuringARequestStartsAnotherAndTheLaterEndDecides) {
    // No second check of the new loop gets in the way.
    OfflineBlocker* b = Make("/slow", false, [](OfflineBlocker& o) { o.checkInterval = 1000; });
    ASSERT_TRUE(StepUntil([&] { return server.Hits("/slow") == 1; }));
    b->deepCheckUrl = server.Url("/missing");
    b->ForceRecheckNow();
    // The old loop's request goes on beside the new one, which ends first.
    ASSERT_TRUE(StepUntil([&] { return Panel(b)->ActiveSelf(); }));
    EXPECT_EQ(server.Hits("/missing"), 1);
    EXPECT_EQ(inFlight(), 1u);
    EXPECT_EQ(status->text, kNoInternet);
    server.ReleaseSlow();
    ASSERT_TRUE(StepUntil([&] { return !Panel(b)->ActiveSelf(); }));
    EXPECT_TRUE(b->deepOnline());
    EXPECT_EQ(status->text, "");
}

TEST_F(BlockerTest, DisablingStopsTheLoopButNotTheCheckUnderWay) {
    OfflineBlocker* b = Make("/slow");
    ASSERT_TRUE(StepUntil([&] { return server.Hits("/slow") == 1; }));
    b->SetEnabled(false);
    EXPECT_FALSE(b->loopRunning());
    server.ReleaseSlow();
    ASSERT_TRUE(StepUntil([&] { return b->deepOnline(); }));
    test.StepSeconds(3);
    EXPECT_EQ(server.Hits("/slow"), 1);  // no loop, no second check
    b->SetEnabled(true);
    EXPECT_TRUE(b->loopRunning());
    ASSERT_TRUE(StepUntil([&] { return server.Hits("/slow") == 2; }));
}

TEST_F(BlockerTest, DestroyingTheBlockerEndsItsRequest) {
    OfflineBlocker* b = Make("/slow");
    ASSERT_TRUE(StepUntil([&] { return server.Hits("/slow") == 1; }));
    EXPECT_EQ(inFlight(), 1u);
    world().Destroy(b->gameObject());
    // Holds straight after the destruction, with no frame stepped: dropping the routine releases
    // its request. The frames that follow would resume any routine left behind.
    EXPECT_EQ(inFlight(), 0u);
    test.Step(2);
}

TEST_F(BlockerTest, WithoutAPanelItBuildsOneThatBlocksTouches) {
    // A button beneath, in the middle of the screen.
    GameObject* under = world().CreateObject("Under", canvas->transform());
    under->AddComponent<engine::RectTransform>()->sizeDelta = {4000, 4000};
    under->AddComponent<engine::Image>();
    int clicks = 0;
    under->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
    auto tap = [&] {
        const engine::Vector2 middle(engine::Screen::width() * 0.5f,
                                     engine::Screen::height() * 0.5f);
        input.TouchDown(7, middle);
        test.Step(1);
        input.TouchUp(7, middle);
        test.Step(1);
    };
    tap();
    EXPECT_EQ(clicks, 1);

    LogCapture log;
    reachability().override = Reachability::NotReachable;
    OfflineBlocker* b = Make("/generate_204", std::nullopt);
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[OfflineBlocker] offlinePanel belum diset. Script akan membuat panel "
                        "minimal."));
    GameObject* panel = Panel(b);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name(), "OfflinePanel (Auto)");
    EXPECT_EQ(panel->transform()->parent(), b->transform());
    auto* rt = panel->GetComponent<engine::RectTransform>();
    EXPECT_EQ(rt->anchorMin, engine::Vector2(0, 0));
    EXPECT_EQ(rt->anchorMax, engine::Vector2(1, 1));
    EXPECT_EQ(rt->sizeDelta, engine::Vector2(0, 0));
    auto* image = panel->GetComponent<engine::Image>();
    EXPECT_EQ(image->color, engine::Vector4(0, 0, 0, 0.6f));
    EXPECT_TRUE(image->raycastTarget);
    auto* text = panel->GetComponentInChildren<engine::Text>(true);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->gameObject()->name(), "Text");
    EXPECT_EQ(b->statusText.get(), text);
    EXPECT_EQ(text->fontSize, 28);
    EXPECT_EQ(text->alignment, engine::TextAnchor::MiddleCenter);
    EXPECT_EQ(text->color, engine::Vector4(1, 1, 1, 1));
    auto* textRect = text->GetComponent<engine::RectTransform>();
    EXPECT_EQ(textRect->anchorMin, engine::Vector2(0.1f, 0.1f));
    EXPECT_EQ(textRect->anchorMax, engine::Vector2(0.9f, 0.9f));
    // Offline at the first check: shown, with the deep check's no-network text.
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(text->text, kNoNetwork);
    tap();
    EXPECT_EQ(clicks, 1);
}

TEST_F(BlockerTest, TheBuiltPanelStartsHiddenWithItsOwnText) {
    GameObject* go = world().CreateObject("Blocker", canvas->transform());
    go->SetActive(false);
    auto* b = go->AddComponent<OfflineBlocker>();
    b->deepCheckUrl = server.Url("/slow");
    LogCapture log;
    go->SetActive(true);
    ASSERT_TRUE(b->offlinePanel);
    EXPECT_FALSE(b->offlinePanel->ActiveSelf());
    EXPECT_EQ(b->statusText->text, "Tidak ada koneksi internet.\nPeriksa jaringan Anda.");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(BlockerTest, TheButtonsRetryAndOpenTheSettings) {
    GameObject* retry = world().CreateObject("Retry", canvas->transform());
    auto* retryButton = retry->AddComponent<engine::Button>();
    GameObject* settings = world().CreateObject("Settings", canvas->transform());
    auto* settingsButton = settings->AddComponent<engine::Button>();
    OfflineBlocker* b = Make("/missing", false, [&](OfflineBlocker& o) {
        o.retryButton = retryButton;
        o.openSettingsButton = settingsButton;
    });
    WaitForChecks("/missing", 1);
    retryButton->onClick.Invoke();
    WaitForChecks("/missing", 2);
    EXPECT_TRUE(b->loopRunning());
    settingsButton->onClick.Invoke();
    ASSERT_EQ(runtime().started_activities.size(), 1u);
    EXPECT_EQ(runtime().started_activities[0].action, "android.settings.WIRELESS_SETTINGS");
    EXPECT_EQ(runtime().LiveHandles(), 0u);
}

TEST_F(BlockerTest, AFailureToOpenTheSettingsIsAWarningOnlyWhenVerbose) {
    OfflineBlocker* b = Make("/generate_204");
    for (bool refuse : {true, false}) {
        runtime().refuse_activities = refuse;
        runtime().SetPresent(refuse);  // refused by the phone, or no phone at all
        for (bool verbose : {false, true}) {
            SCOPED_TRACE(std::to_string(refuse) + std::to_string(verbose));
            b->verboseLog = verbose;
            LogCapture log;
            b->OpenNetworkSettings();
            const auto warnings = log.Lines(LogLevel::Warning);
            ASSERT_EQ(warnings.size(), verbose ? 1u : 0u);
            if (verbose) {
                EXPECT_EQ(warnings[0].rfind("[OfflineBlocker] Gagal buka pengaturan: ", 0), 0u);
            }
        }
    }
    runtime().SetPresent(true);
    EXPECT_TRUE(runtime().started_activities.empty());
    EXPECT_EQ(runtime().LiveHandles(), 0u);
    EXPECT_TRUE(spawned.empty());
}

TEST_F(BlockerTest, TheEnvironmentNamesAnotherAddressOrTurnsTheDeepCheckOff) {
    {
        ScopedEnv other({{"TRUCKGAME_CONNECTIVITY_URL", server.Url("/missing")}});
        OfflineBlocker* b = Make("/generate_204");
        EXPECT_EQ(b->deepCheckUrl, server.Url("/missing"));
        WaitForChecks("/missing", 1);
        EXPECT_TRUE(Panel(b)->ActiveSelf());
        EXPECT_EQ(server.Hits("/generate_204"), 0);
        world().Destroy(b->gameObject());
    }
    ScopedEnv off({{"TRUCKGAME_CONNECTIVITY_URL", std::string("off")}});
    reachability().override = Reachability::NotReachable;
    OfflineBlocker* b = Make("/generate_204");
    EXPECT_FALSE(b->useDeepCheck);
    EXPECT_EQ(status->text, kShallowOffline);
    test.StepSeconds(3);
    EXPECT_EQ(server.Hits("/generate_204"), 0);
}

}  // namespace
}  // namespace game
