// The garage menu's exit dialog, its link to the game's page, its offline panel and its modal
// dialogs over the rest of the menu, played through the interface on a 1280 x 720 screen.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/device/process_launcher.h"
#include "platform/input/scripted_input_source.h"
#include "platform/net/network_reachability.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "scenes_test/screen_taps.h"
#include "shell/offline_blocker.h"

namespace game {
namespace {

class GarageShell : public ::testing::Test {
  protected:
    void SetUp() override {
        input.SetScreen(1280, 720, 96);
        test.engine().GetService<engine::ProcessLauncher>().spawn =
            [this](const std::vector<std::string>& argv, std::string*) {
                spawned.push_back(argv);
                return true;
            };
        ASSERT_TRUE(test.LoadScene("Garage"));
        test.Step(10);
    }
    void Tap(const char* name) {
        scene_test::Tap(test, input, scene_test::ScreenCentre(test.world(), name));
    }
    bool Shown(const char* name) {
        engine::GameObject* go = test.world().FindByName(name);
        return go && go->ActiveInHierarchy();
    }

    // The order of these members matters: the capture exists before the engine, so it hears the
    // engine's own start, and the input source is installed into an engine that must already be
    // built.
    engine::LogCapture log;
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    std::vector<std::vector<std::string>> spawned;
};

TEST_F(GarageShell, KeluarAsksFirstAndOnlyYesQuits) {
    EXPECT_FALSE(Shown("ExitConfirm"));
    Tap("ExitButton");
    EXPECT_TRUE(Shown("ExitConfirm"));
    Tap("ExitNo");
    EXPECT_FALSE(Shown("ExitConfirm"));
    EXPECT_FALSE(test.engine().QuitRequested());
    Tap("ExitButton");
    Tap("ExitYes");
    EXPECT_TRUE(test.engine().QuitRequested());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(GarageShell, SitusOpensTheGamesPageInTheBrowser) {
    Tap("GameLink");
    // Exactly one launch for one tap; this also guards the access to the first entry below.
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0],
              (std::vector<std::string>{"xdg-open", "https://www.example.com/truk-nusantara"}));
}

TEST_F(GarageShell, TheOfflinePanelCoversTheMenuWhileTheNetworkIsGone) {
    auto* blocker = test.world().FindFirst<OfflineBlocker>(true);
    ASSERT_NE(blocker, nullptr);
    EXPECT_FALSE(blocker->offlinePanel->ActiveSelf());
    test.engine().GetService<engine::NetworkReachability>().override =
        engine::Reachability::NotReachable;
    test.StepSeconds(2.1f);
    EXPECT_TRUE(blocker->offlinePanel->ActiveSelf());
    Tap("ExitButton");  // beneath the panel
    EXPECT_FALSE(Shown("ExitConfirm"));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

// While the reset or the exit dialog asks, it dims the whole menu (its shade spans every panel
// and control; the advert's strip above stays the advert's) and no control of the menu behind it
// answers a tap; its own answer closes it.
TEST_F(GarageShell, EachDialogDimsAndBlocksTheWholeMenuBehindIt) {
    struct Case {
        const char *opener, *dialog, *close;
    };
    for (const Case c :
         {Case{"Reset", "ResetConfirm", "No"}, Case{"ExitButton", "ExitConfirm", "ExitNo"}}) {
        SCOPED_TRACE(c.dialog);
        Tap(c.opener);
        ASSERT_TRUE(Shown(c.dialog));
        engine::GameObject* dialog = test.world().FindByName(c.dialog);
        const auto shade = dialog->GetComponent<engine::RectTransform>()->GetWorldCorners();
        auto under_shade = [&](const engine::GameObject* go) {
            const auto r = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
            return r[0].x >= shade[0].x && r[0].y >= shade[0].y && r[2].x <= shade[2].x &&
                   r[2].y <= shade[2].y;
        };
        for (const char* panel :
             {"Header", "Cash", "TruckCard", "QualitySetting", "LiveryPanel", "PicturePanel"})
            EXPECT_TRUE(under_shade(test.world().FindByName(panel))) << panel;
        std::map<std::string, int> clicks;
        std::vector<std::pair<engine::Button*, engine::ListenerId>> behind;
        for (engine::Button* b : test.world().FindAll<engine::Button>(false)) {
            bool own = false;
            for (engine::Transform* t = b->transform(); t && !own; t = t->parent())
                own = t == dialog->transform();
            if (own || !b->gameObject()->GetComponent<engine::RectTransform>())
                continue;
            EXPECT_TRUE(under_shade(b->gameObject())) << b->gameObject()->name();
            behind.emplace_back(
                b, b->onClick.AddListener([&clicks, b] { ++clicks[b->gameObject()->name()]; }));
        }
        EXPECT_GE(behind.size(), 10u);
        for (auto [b, id] : behind)
            scene_test::Tap(test, input, scene_test::RectCentre(*b->gameObject()));
        EXPECT_TRUE(clicks.empty()) << clicks.begin()->first << " answered beneath the dialog";
        EXPECT_TRUE(Shown(c.dialog));
        for (auto [b, id] : behind)
            b->onClick.RemoveListener(id);
        Tap(c.close);
        EXPECT_FALSE(Shown(c.dialog));
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace game
