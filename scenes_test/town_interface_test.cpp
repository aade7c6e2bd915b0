// The town's interfaces as the player reads them: every label of the driving interface, the
// mission panels, the offline panel and the loading overlay shown whole, from 800 x 600 to 4K and
// on a tall window.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cameras/camera_mode_button.h"
#include "missions/mission_definition.h"
#include "missions/mission_manager.h"
#include "missions/mission_state.h"
#include "missions/mission_trigger.h"
#include "missions/mission_ui.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "platform/uidraw/label_checks_test_support.h"
#include "shell/loading_screen.h"
#include "shell/offline_blocker.h"

namespace game {
namespace {

class TownInterface : public ::testing::Test {
  protected:
    void Load(int width, int height) {
        input.SetScreen(width, height);
        ASSERT_TRUE(test.LoadScene("Town"));
        test.Step(3);
    }
    std::string CutOff() {
        return engine::label_checks::LabelsCutOff(*engine::UiSystem::Current());
    }
    // A label with this text in it is drawn.
    bool Shows(const std::string& part) {
        for (const auto& l : engine::label_checks::ShownLabels(*engine::UiSystem::Current()))
            if (l.text->text.find(part) != std::string::npos)
                return true;
        return false;
    }

    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
};

TEST_F(TownInterface, EveryLabelShowsWholeOnEveryWindow) {
    struct Screen {
        int width, height;
    };
    for (const Screen s : {Screen{800, 600}, Screen{1280, 720}, Screen{720, 1280},
                           Screen{3840, 2160}, Screen{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        Load(s.width, s.height);
        auto* camera = test.world().FindFirst<CameraModeButton>(true);
        ASSERT_NE(camera, nullptr);
        for (int mode = 0; mode < 3; ++mode) {
            EXPECT_EQ(CutOff(), "") << camera->uiLabel->text;
            camera->OnClickCycleMode();
            test.Step();
        }
        auto* blocker = test.world().FindFirst<OfflineBlocker>(true);
        ASSERT_TRUE(blocker && blocker->offlinePanel);
        blocker->offlinePanel->SetActive(true);
        test.Step();
        EXPECT_TRUE(Shows("PENGATURAN"));
        EXPECT_EQ(CutOff(), "") << "offline";
        blocker->offlinePanel->SetActive(false);
        LoadingScreen::ShowOverlay();
        test.StepSeconds(0.5f);
        EXPECT_EQ(CutOff(), "") << "loading";
        LoadingScreen::HideOverlay();
        test.StepSeconds(0.5f);
    }
}

// The mission panels' boxes keep their size on any window: one window tells for all.
TEST_F(TownInterface, EveryMissionsTextsShowWhole) {
    Load(800, 600);
    MissionManager* manager = MissionManager::Instance();
    engine::GameObject* player = engine::FindWithTag("Player");
    ASSERT_TRUE(manager && player);
    std::set<MissionDefinition*> missions;
    for (MissionTrigger* trigger : test.world().FindAll<MissionTrigger>(true)) {
        MissionDefinition* mission = trigger->mission.get();
        if (!mission || !missions.insert(mission).second)
            continue;
        SCOPED_TRACE(mission->title);
        ASSERT_TRUE(manager->OfferMission(mission, player));
        test.Step();
        EXPECT_TRUE(Shows(mission->description));
        EXPECT_EQ(CutOff(), "") << "offered";
        manager->CancelOfferedMission();
        test.Step();
        EXPECT_EQ(CutOff(), "") << "cancelled";
        ASSERT_TRUE(manager->TryStartMission(mission, player));
        test.Step();
        EXPECT_TRUE(Shows("Misi dimulai: " + mission->title));
        EXPECT_EQ(CutOff(), "") << "started";
        // As the end of a delivery says it, with a large reward.
        manager->onMissionStatusChangedText.Invoke("Misi selesai: " + mission->title +
                                                   ". +1.000.000 uang");
        test.Step();
        EXPECT_EQ(CutOff(), "") << "completed";
        // On to the next: the cargo goes and the manager is free again.
        if (engine::GameObject* cargo = manager->spawnedCargoInstance.get())
            engine::Destroy(cargo);
        manager->currentMission = nullptr;
        manager->state = MissionState::None;
        test.Step();
    }
    EXPECT_EQ(missions.size(), 6u);
}

// The mission box fits the lines it shows: a lone line when a mission is offered, all three
// during a delivery, stacked from its top without overlapping and with no empty band below.
TEST_F(TownInterface, TheMissionBoxFitsItsLines) {
    for (const auto [width, height] : {std::pair{1280, 720}, {800, 600}, {720, 1280}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Load(width, height);
        MissionManager* manager = MissionManager::Instance();
        auto* trigger = test.world().FindFirst<MissionTrigger>(true);
        auto* text = test.world().FindFirst<MissionUI>(true);
        ASSERT_TRUE(manager && trigger && trigger->mission && text && text->root);
        engine::GameObject* box = text->root.get();
        const auto rect_of = [](engine::GameObject* go) {
            const auto c = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
            return engine::UiRect{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
        };
        const auto check = [&](size_t lines, const char* when) {
            SCOPED_TRACE(when);
            test.Step();
            ASSERT_TRUE(box->ActiveInHierarchy());
            const engine::UiRect outer = rect_of(box);
            // Screen pixels per unit of the interface.
            const float unit =
                outer.width / box->GetComponent<engine::RectTransform>()->LaidOutRect().width;
            std::vector<engine::UiRect> shown;
            for (engine::Text* label : box->GetComponentsInChildren<engine::Text>(false))
                if (!label->text.empty())
                    shown.push_back(rect_of(label->gameObject()));
            ASSERT_EQ(shown.size(), lines);
            float lowest = outer.YMax(), highest = outer.YMin();
            for (size_t i = 0; i < shown.size(); ++i) {
                const engine::UiRect& r = shown[i];
                EXPECT_GE(r.YMin(), outer.YMin() - 0.5f) << i;
                EXPECT_LE(r.YMax(), outer.YMax() + 0.5f) << i;
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(r.YMin() < shown[j].YMax() - 0.5f &&
                                 shown[j].YMin() < r.YMax() - 0.5f)
                        << i << " overlaps " << j;
                lowest = std::min(lowest, r.YMin());
                highest = std::max(highest, r.YMax());
            }
            EXPECT_LE(outer.YMax() - highest, 16 * unit) << "empty band above";
            EXPECT_LE(lowest - outer.YMin(), 16 * unit) << "empty band below";
        };
        ASSERT_TRUE(manager->OfferMission(trigger->mission.get(), engine::FindWithTag("Player")));
        check(1, "offered");
        manager->AcceptOfferedMission();
        check(3, "started");
        manager->currentMission = nullptr;
        manager->state = MissionState::None;
        if (engine::GameObject* cargo = manager->spawnedCargoInstance.get())
            engine::Destroy(cargo);
    }
}

// The driving interface's panels and controls (the Canvas's children) clear of each other on any
// window, the mission panel shown as during a delivery; the mission offer is a dialog over them.
TEST_F(TownInterface, NoPanelOrControlOverlapsAnother) {
    struct Screen {
        int width, height;
    };
    for (const Screen s : {Screen{800, 600}, Screen{1280, 720}, Screen{800, 800}, Screen{720, 1280},
                           Screen{1080, 2400}, Screen{3840, 2160}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        Load(s.width, s.height);
        MissionManager* manager = MissionManager::Instance();
        auto* trigger = test.world().FindFirst<MissionTrigger>(true);
        ASSERT_TRUE(manager && trigger && trigger->mission);
        // The manager lives on across scene loads, and its delivery with it.
        if (!manager->IsOnMission())
            ASSERT_TRUE(
                manager->TryStartMission(trigger->mission.get(), engine::FindWithTag("Player")));
        // A scene loaded during a delivery shows the mission panel at the manager's next text.
        manager->onMissionStatusChangedText.Invoke("Misi dimulai: " + trigger->mission->title);
        test.Step();
        engine::GameObject* canvas = test.world().FindByName("Canvas");
        ASSERT_NE(canvas, nullptr);
        std::vector<std::pair<engine::GameObject*, engine::UiRect>> shown;
        for (engine::Transform* child : canvas->transform()->children()) {
            engine::GameObject* part = child->gameObject();
            auto* rect = part->GetComponent<engine::RectTransform>();
            if (!part->ActiveInHierarchy() || !rect || part->name() == "MissionOffer")
                continue;
            const auto c = rect->GetWorldCorners();
            const engine::UiRect r{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
            EXPECT_GE(r.XMin(), -0.5f) << part->name();
            EXPECT_GE(r.YMin(), -0.5f) << part->name();
            EXPECT_LE(r.XMax(), s.width + 0.5f) << part->name();
            EXPECT_LE(r.YMax(), s.height + 0.5f) << part->name();
            for (const auto& [other, o] : shown)
                EXPECT_FALSE(r.XMin() < o.XMax() && o.XMin() < r.XMax() && r.YMin() < o.YMax() &&
                             o.YMin() < r.YMax())
                    << part->name() << " overlaps " << other->name();
            shown.emplace_back(part, r);
        }
        EXPECT_GE(shown.size(), 9u);
    }
}

}  // namespace
}  // namespace game
