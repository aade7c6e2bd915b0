#include "garage/garage_truck_selector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cameras/camera_modes_controller.h"
#include "garage/gameplay_player_spawner.h"
#include "garage/selection_container_sync.h"
#include "photo/photo_mode_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/core/culture.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/text.h"
#include "progress/owned_trucks_store.h"
#include "progress/selected_truck_store.h"
#include "progress/truck_database.h"
#include "progress/wallet.h"

namespace game {

// Counts the scene-data listener of the select button, which the selector's creation keeps.
class SelectClickProbe : public engine::Component {
  public:
    int clicks = 0;
    void Count() { ++clicks; }
    static void Fields(engine::TypeBuilder<SelectClickProbe>& t) {
        t.Method("Count", &SelectClickProbe::Count);
    }
};
// The scene data places this component on the selector's object, so its type must be registered;
// ReentryProbe below is added from code and needs no registration here.
ENGINE_REGISTER_COMPONENT(SelectClickProbe);

namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Vector3;

constexpr float kDt = 1.0f / 60.0f;

std::filesystem::path GarageAssets() {
    return engine::TestEngine::DefaultAssetsRoot() / "test" / "garage";
}

// The garage test scene after its first frame: the selector has shown the committed truck.
class GarageTest : public ::testing::Test {
  protected:
    // The fixed culture decides how prices are grouped ("$50,000"), so the results don't depend on
    // the machine. A set left in memory by an earlier test would hide this test's stored ids.
    void SetUp() override {
        engine::Culture::SetCurrentForTesting(engine::Culture::English());
        OwnedTrucksStore::Invalidate();
    }
    // Runs before the fixture's members are destroyed, so the engine still exists here. The empty
    // optional ends the culture override.
    void TearDown() override {
        OwnedTrucksStore::Invalidate();
        engine::Culture::SetCurrentForTesting(std::nullopt);
    }
    // The new engine is built before the assignment releases an old one, so a test that restarts
    // resets test first. A file path lets two engines in turn share the same progress.
    void Open(std::filesystem::path prefsFile = {}) {
        test = std::make_unique<engine::TestEngine>(
            engine::TestEngineOptions{GarageAssets(), "project.json", std::move(prefsFile)});
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Load() {
        if (!test)
            Open();
        // prefs() needs the engine, and the scene's components read the progress as they come up,
        // so this has to sit between the two.
        before(prefs());
        ASSERT_TRUE(test->LoadScene("Garage"));
        test->Step();
        selector = Find("Selector")->GetComponent<GarageTruckSelector>();
        ASSERT_NE(selector, nullptr);
    }
    // Runs before the scene loads: the progress the player has.
    std::function<void(engine::PreferenceStore&)> before = [](engine::PreferenceStore&) {};

    engine::PreferenceStore& prefs() { return test->engine().prefs(); }
    // Inactive objects are found too: tests look up the hidden popup and the closed panel this
    // way. The first exact match wins.
    GameObject* Find(std::string_view name) {
        for (GameObject* go : test->world().LiveObjects())
            if (go->name() == name)
                return go;
        return nullptr;
    }
    std::string TextOf(std::string_view name) {
        GameObject* go = Find(name);
        engine::Text* text = go ? go->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "<none>";
    }
    // Invokes the listeners directly, without pointer input, so the whole reaction has finished
    // when this returns. The button must exist, since the lookup is not checked.
    void Click(std::string_view button) {
        Find(button)->GetComponent<engine::Button>()->onClick.Invoke();
    }
    GameObject* panel() { return Find("SelectionPanel"); }
    GameObject* popup() { return Find("Popup"); }
    // Instances carry the prefab's name followed by " (Clone)", which is how the tests tell which
    // garage model is shown.
    std::string model() {
        GameObject* go = selector->current();
        return go ? go->name() : "<none>";
    }
    // The labels of the shown truck: name, price, button.
    std::vector<std::string> Labels() { return {TextOf("Name"), TextOf("Price"), TextOf("Label")}; }
    // Returns a copy, so later sounds don't change a result already taken.
    std::vector<engine::PlayRecord> Played() {
        const auto& played = engine::AudioSystem::Get()->played();
        return {played.begin(), played.end()};
    }
    // Keeps the selector's own lines in order, so tests can compare whole lists without the lines
    // that other classes log, such as those of SelectedTruckStore.
    std::vector<std::string> GarageLines(LogLevel level) const {
        std::vector<std::string> out;
        for (const std::string& line : log.Lines(level))
            if (line.starts_with("[Garage]"))
                out.push_back(line);
        return out;
    }

    // Declared before the engine, so it is constructed first and destroyed last and also captures
    // what the engine logs while starting and stopping.
    engine::LogCapture log;
    std::unique_ptr<engine::TestEngine> test;
    // Belongs to the loaded scene. Load sets it again; after a change to another scene it must not
    // be used.
    GarageTruckSelector* selector = nullptr;
};

TEST_F(GarageTest, AFreshPlayerHasTheDefaultTruckAndTheStartingCash) {
    Load();
    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 50000);
    EXPECT_EQ(TextOf("Cash"), "$50,000");
    EXPECT_EQ(prefs().GetString(OwnedTrucksStore::KEY, ""), "pickup");
    EXPECT_FALSE(prefs().HasKey(SelectedTruckStore::KEY_ID));

    EXPECT_EQ(model(), "GaragePickup (Clone)");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Pikap Kecil", "Owned", "Selected"}));
    EXPECT_FALSE(selector->inSelectionMode());
    EXPECT_FALSE(popup()->ActiveSelf());  // hidden when the selector is created

    GameObject* shown = selector->current();
    auto* rig = Find("Garage Camera")->GetComponent<CameraModesController>();
    EXPECT_EQ(rig->playerRoot.get(), shown->transform());
    EXPECT_EQ(rig->interiorAnchor.get(), shown->transform()->Find("Shell/InteriorAnchor"));
    auto* photo = Find("PhotoMode")->GetComponent<PhotoModeManager>();
    EXPECT_EQ(photo->playerTruck.get(), shown->transform());
    EXPECT_EQ(photo->photoCam->target.get(), shown->transform());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(GarageTest, TheModelStandsAtTheSpawnPointAsItsChild) {
    Load();
    engine::Transform* shown = selector->current()->transform();
    EXPECT_EQ(shown->parent(), Find("Showroom")->transform());
    // The small tolerance absorbs float rounding in the transform maths.
    EXPECT_NEAR(glm::distance(shown->position(), Vector3(3, 0, -2)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(shown->forward(), Vector3(0, 0, -1)), 0, 1e-5);
}

TEST_F(GarageTest, BrowsingShowsEachTruckWithItsPriceAndWrapsAround) {
    // Replaces the English culture from SetUp before any label is written, so thousands are
    // grouped with dots: 12000 reads "$12.000".
    engine::Culture::SetCurrentForTesting(engine::Culture::Indonesian());
    Load();
    // Showing the panel is what opens selection mode; the tests don't call OpenSelection for it.
    panel()->SetActive(true);
    EXPECT_TRUE(selector->inSelectionMode());
    // A Ref reads as null once its object is destroyed, so this shows without stepping a frame
    // whether the old model is gone.
    engine::Ref<GameObject> first = selector->current();
    Click("Next");
    EXPECT_EQ(first.get(), nullptr);  // the old model is gone at once
    EXPECT_EQ(model(), "GarageBoxer (Clone)");
    // No display name: the id is shown.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"boxer", "$12.000", "Buy"}));
    Click("Next");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Hauler Panjang", "$1.234.567", "Buy"}));
    Click("Next");
    // Three rows: Next goes 0, 1, 2 and back to 0, and Prev from 0 lands on 2.
    EXPECT_EQ(selector->previewIndex(), 0);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Pikap Kecil", "Owned", "Selected"}));
    Click("Prev");
    EXPECT_EQ(selector->previewIndex(), 2);
    EXPECT_EQ(model(), "GarageHauler (Clone)");
    // Browsing stores nothing.
    EXPECT_FALSE(prefs().HasKey(SelectedTruckStore::KEY_ID));
}

TEST_F(GarageTest, BuyingWithExactlyEnoughCashOwnsAndSelectsTheTruck) {
    before = [](engine::PreferenceStore& p) { p.SetInt(Wallet::KEY_CASH, 12000); };
    Load();
    Find("MainMenu")->SetActive(false);
    panel()->SetActive(true);
    Click("Next");
    log.Clear();
    Click("Select");

    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 0);
    EXPECT_EQ(TextOf("Cash"), "$0");  // refreshed at once
    EXPECT_TRUE(OwnedTrucksStore::IsOwned("boxer"));
    EXPECT_EQ(prefs().GetString(OwnedTrucksStore::KEY, ""), "pickup,boxer");
    EXPECT_EQ(prefs().GetString(SelectedTruckStore::KEY_ID, ""), "boxer");
    EXPECT_EQ(prefs().GetInt(SelectedTruckStore::KEY_INDEX, -1), 1);
    EXPECT_EQ(GarageLines(LogLevel::Info),
              (std::vector<std::string>{
                  "[Garage] SelectOrBuy @ idx=1, id=boxer, owned=False, active=False",
                  "[Garage] BUY -> boxer for $12000. Cash now: 0"}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

    // The success sound on the selector's source, at its volume.
    const auto played = Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip->name(), "buy");
    EXPECT_EQ(played[0].source.get(), Find("Selector")->GetComponent<engine::AudioSource>());
    EXPECT_TRUE(played[0].one_shot);
    EXPECT_FLOAT_EQ(played[0].volume_scale, 0.8f);

    // Committed: back to the main menu with the bought truck shown.
    EXPECT_FALSE(panel()->ActiveSelf());
    EXPECT_TRUE(Find("MainMenu")->ActiveSelf());
    EXPECT_FALSE(selector->inSelectionMode());
    EXPECT_EQ(selector->committedIndex(), 1);
    EXPECT_EQ(model(), "GarageBoxer (Clone)");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"boxer", "Owned", "Selected"}));
    EXPECT_FALSE(popup()->ActiveSelf());
    // The button's own scene-data listener still runs beside the selector's.
    EXPECT_EQ(Find("Selector")->GetComponent<SelectClickProbe>()->clicks, 1);
    EXPECT_FALSE(selector->busy());
}

TEST_F(GarageTest, OneShortShowsThePopupAndSpendsNothing) {
    before = [](engine::PreferenceStore& p) { p.SetInt(Wallet::KEY_CASH, 11999); };
    Load();
    panel()->SetActive(true);
    Click("Next");
    log.Clear();
    Click("Select");

    EXPECT_TRUE(popup()->ActiveSelf());
    EXPECT_EQ(TextOf("Message"), "Uang Tidak Cukup");
    EXPECT_EQ(GarageLines(LogLevel::Warning),
              std::vector<std::string>{"[Garage] Not enough cash. Need $12000, have $11999"});
    const auto played = Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip->name(), "refused");

    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 11999);
    EXPECT_FALSE(OwnedTrucksStore::IsOwned("boxer"));
    EXPECT_FALSE(prefs().HasKey(SelectedTruckStore::KEY_ID));
    EXPECT_EQ(selector->committedIndex(), 0);
    EXPECT_TRUE(selector->inSelectionMode());
    EXPECT_TRUE(panel()->ActiveSelf());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"boxer", "$12,000", "Buy"}));
    EXPECT_FALSE(selector->busy());

    // It hides itself after 1.5 seconds of game time.
    test->StepSeconds(1.4f, kDt);
    EXPECT_TRUE(popup()->ActiveSelf());
    test->StepSeconds(0.15f, kDt);
    EXPECT_FALSE(popup()->ActiveSelf());
}

TEST_F(GarageTest, AnEarlierPendingHideClosesALaterPopupEarly) {
    Load();
    selector->ShowInsufficientPopup();
    test->StepSeconds(1.0f, kDt);
    selector->ShowInsufficientPopup();
    test->StepSeconds(0.55f, kDt);
    EXPECT_FALSE(popup()->ActiveSelf());
}

TEST_F(GarageTest, ThePopupWaitsWhileTheGameIsFrozen) {
    Load();
    selector->ShowInsufficientPopup();
    engine::Time::SetTimeScale(0);
    test->StepSeconds(3.0f, kDt);
    EXPECT_TRUE(popup()->ActiveSelf());
}

TEST_F(GarageTest, SelectingAnOwnedTruckCommitsItWithoutSpending) {
    before = [](engine::PreferenceStore& p) {
        p.SetInt(Wallet::KEY_CASH, 700);
        p.SetString(OwnedTrucksStore::KEY, "pickup,boxer");
    };
    Load();
    panel()->SetActive(true);
    Click("Next");
    EXPECT_EQ(TextOf("Label"), "Select");
    log.Clear();
    Click("Select");
    EXPECT_EQ(GarageLines(LogLevel::Info),
              (std::vector<std::string>{
                  "[Garage] SelectOrBuy @ idx=1, id=boxer, owned=True, active=False",
                  "[Garage] SELECT -> boxer"}));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[SelectedTruckStore] Saved -> ID='boxer', INDEX=1"));
    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 700);
    EXPECT_EQ(selector->committedIndex(), 1);
    EXPECT_FALSE(panel()->ActiveSelf());
    EXPECT_TRUE(Played().empty());

    // Again, outside selection mode: the committed truck, already active.
    log.Clear();
    selector->SelectOrBuy();
    EXPECT_EQ(
        GarageLines(LogLevel::Info),
        (std::vector<std::string>{"[Garage] SelectOrBuy @ idx=1, id=boxer, owned=True, active=True",
                                  "[Garage] SELECTED (already active) -> boxer"}));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[SelectedTruckStore] Saved -> ID='boxer', INDEX=1"));
}

TEST_F(GarageTest, OutsideSelectionModeNextShowsAnotherTruckButSelectActsOnTheCommittedOne) {
    Load();
    // Moves the preview index and the model to 1, but the committed index stays 0, and outside
    // selection mode SelectOrBuy reads the committed one.
    selector->Next();
    EXPECT_EQ(model(), "GarageBoxer (Clone)");
    log.Clear();
    selector->SelectOrBuy();
    EXPECT_TRUE(log.Has(LogLevel::Info,
                        "[Garage] SelectOrBuy @ idx=0, id=pickup, owned=True, active=True"));
    // 50000 would have covered the boxer shown on screen, so acting on the shown truck would leave
    // 38000 here.
    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 50000);
    // Committing shows the committed truck again, which also brings model and index back together.
    EXPECT_EQ(model(), "GaragePickup (Clone)");
}

TEST_F(GarageTest, HidingThePanelWithoutSelectingShowsTheCommittedTruckAgain) {
    Load();
    panel()->SetActive(true);
    Click("Next");
    Click("Next");
    // The preview went 0, 1, 2. Hiding the panel closes the selection without commit, which puts
    // the preview index back to the committed 0 and shows that truck.
    panel()->SetActive(false);
    EXPECT_FALSE(selector->inSelectionMode());
    EXPECT_EQ(selector->previewIndex(), 0);
    EXPECT_EQ(model(), "GaragePickup (Clone)");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Pikap Kecil", "Owned", "Selected"}));
}

TEST_F(GarageTest, HidingThePanelWithCommitOnDisableKeepsThePreviewIndexButStoresNothing) {
    Load();
    // Makes the panel close the selection with commit set when it is hidden. That only spares the
    // preview index; storing a selection is left to SelectOrBuy.
    panel()->GetComponent<SelectionContainerSync>()->commitOnDisable = true;
    panel()->SetActive(true);
    Click("Next");
    panel()->SetActive(false);
    // The committed truck is shown again; only the preview index is left where it was.
    EXPECT_FALSE(selector->inSelectionMode());
    EXPECT_EQ(selector->previewIndex(), 1);
    EXPECT_EQ(selector->committedIndex(), 0);
    EXPECT_EQ(model(), "GaragePickup (Clone)");
    EXPECT_FALSE(prefs().HasKey(SelectedTruckStore::KEY_ID));
}

TEST_F(GarageTest, ThePanelsCloseButtonsCloseTheSelectionAndHideThePanel) {
    Load();
    auto* sync = panel()->GetComponent<SelectionContainerSync>();
    for (bool commit : {false, true}) {
        panel()->SetActive(true);
        Click("Next");
        commit ? sync->CloseWithCommit() : sync->CloseWithoutCommit();
        EXPECT_FALSE(panel()->ActiveSelf());
        EXPECT_FALSE(selector->inSelectionMode());
        EXPECT_EQ(model(), "GaragePickup (Clone)");
    }
    // Without a selector they only hide the panel.
    sync->selector = nullptr;
    panel()->SetActive(true);
    EXPECT_FALSE(selector->inSelectionMode());
    sync->CloseWithoutCommit();
    EXPECT_FALSE(panel()->ActiveSelf());
}

TEST_F(GarageTest, TheSelectionSurvivesARestartThroughThePreferenceFile) {
    engine::testing::TempFolder data;
    // The folder is temporary and belongs to this test, so no earlier run's progress is read.
    const std::filesystem::path file = data.path() / "prefs.json";
    Open(file);
    before = [](engine::PreferenceStore& p) { p.SetInt(Wallet::KEY_CASH, 20000); };
    Load();
    panel()->SetActive(true);
    Click("Next");
    Click("Select");
    ASSERT_EQ(selector->committedIndex(), 1);

    // A new process: a new engine on the same file and an owned set read afresh.
    test.reset();
    // The static set outlives the engine; without this the second run would see the boxer as owned
    // without reading it from the file.
    OwnedTrucksStore::Invalidate();
    Open(file);
    // Otherwise Load would write 20000 again and hide whether the 20000 - 12000 = 8000 left over
    // was saved.
    before = [](engine::PreferenceStore&) {};
    Load();
    EXPECT_EQ(prefs().GetInt(Wallet::KEY_CASH, -1), 8000);
    EXPECT_EQ(TextOf("Cash"), "$8,000");
    EXPECT_EQ(selector->committedIndex(), 1);
    EXPECT_EQ(model(), "GarageBoxer (Clone)");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"boxer", "Owned", "Selected"}));

    // And the driving scene drives it.
    ASSERT_TRUE(test->LoadScene("Driving"));
    test->Step();
    EXPECT_NE(Find("Boxer (Clone)"), nullptr);
    EXPECT_EQ(Find("Pickup (Clone)"), nullptr);
}

TEST_F(GarageTest, AStoredSelectionThatIsNotOwnedShowsTheFirstOwnedTruckWithoutStoringIt) {
    // The selection names the boxer, but no owned list is stored, so the defaults grant only the
    // pickup and the first owned row is 0.
    before = [](engine::PreferenceStore& p) {
        p.SetString(SelectedTruckStore::KEY_ID, "boxer");
        p.SetInt(SelectedTruckStore::KEY_INDEX, 1);
    };
    Load();
    EXPECT_EQ(selector->committedIndex(), 0);
    EXPECT_EQ(model(), "GaragePickup (Clone)");
    EXPECT_EQ(TextOf("Label"), "Selected");
    // The fallback changes only what is shown; the stored id stays.
    EXPECT_EQ(prefs().GetString(SelectedTruckStore::KEY_ID, ""), "boxer");
}

TEST_F(GarageTest, AStaleSelectedIdFallsBackToTheStoredIndex) {
    before = [](engine::PreferenceStore& p) {
        // The boxer has to be owned, or the ownership check would replace index 1 with the first
        // owned row and hide the index fallback.
        p.SetString(OwnedTrucksStore::KEY, "pickup,boxer");
        p.SetString(SelectedTruckStore::KEY_ID, "retired_truck");
        p.SetInt(SelectedTruckStore::KEY_INDEX, 1);
    };
    Load();
    EXPECT_TRUE(log.Has(LogLevel::Info, "[SelectedTruckStore] Load: fallback stored INDEX 1"));
    EXPECT_EQ(selector->committedIndex(), 1);
    EXPECT_EQ(model(), "GarageBoxer (Clone)");
}

// Re-enters the shop from inside a commit, as a listener on the main menu might.
class ReentryProbe : public engine::Component {
  public:
    engine::Ref<GarageTruckSelector> selector;
    // Does nothing while selector is unset, which covers the time between adding the component and
    // assigning the field.
    void OnEnable() override {
        if (selector)
            selector->SelectOrBuy();
    }
};

TEST_F(GarageTest, ASelectOrBuyStartedInsideAnotherIsIgnored) {
    Load();
    GameObject* menu = Find("MainMenu");
    // Must be off before the probe is added: the probe should first be enabled by the commit, when
    // its selector is set.
    menu->SetActive(false);
    menu->AddComponent<ReentryProbe>()->selector = selector;
    log.Clear();
    // The commit activates the menu, the menu enables the probe, and the probe calls SelectOrBuy
    // while the outer call is still busy. The inner call only logs a warning.
    selector->SelectOrBuy();
    EXPECT_EQ(GarageLines(LogLevel::Warning),
              std::vector<std::string>{"[Garage] SelectOrBuy ignored (busy)"});
    EXPECT_FALSE(selector->busy());
    // The next one goes through.
    menu->SetActive(false);
    log.Clear();
    selector->SelectOrBuy();
    EXPECT_EQ(GarageLines(LogLevel::Warning).size(), 1u);  // the probe's re-entry again
    EXPECT_TRUE(log.HasContaining(LogLevel::Info, "[Garage] SELECTED (already active) -> pickup"));
}

TEST_F(GarageTest, WithoutAPopupTheRefusalIsAWarning) {
    // A stored 0 is respected; only a player without a stored amount gets the starting cash.
    before = [](engine::PreferenceStore& p) { p.SetInt(Wallet::KEY_CASH, 0); };
    Load();
    selector->insufficientPopup = nullptr;
    panel()->SetActive(true);
    Click("Next");
    log.Clear();
    Click("Select");
    // The order matters in this list: the popup's replacement warning comes first, then the
    // refusal with its amounts.
    EXPECT_EQ(GarageLines(LogLevel::Warning),
              (std::vector<std::string>{"[Garage] Uang Tidak Cukup (popup tidak di-assign).",
                                        "[Garage] Not enough cash. Need $12000, have $0"}));
}

TEST_F(GarageTest, WithoutASourceTheSoundPlaysAtTheMainCamera) {
    before = [](engine::PreferenceStore& p) { p.SetInt(Wallet::KEY_CASH, 0); };
    Load();
    Find("Garage Camera")->transform()->SetPosition({4, 2, 9});
    selector->sfxSource = nullptr;
    panel()->SetActive(true);
    Click("Next");
    Click("Select");
    const auto played = Played();
    ASSERT_EQ(played.size(), 1u);
    ASSERT_NE(played[0].source.get(), nullptr);
    EXPECT_NE(played[0].source.get(), Find("Selector")->GetComponent<engine::AudioSource>());
    EXPECT_NEAR(glm::distance(played[0].source->transform()->position(), Vector3(4, 2, 9)), 0,
                1e-5);
}

TEST_F(GarageTest, WithoutASpawnPointOnlyTheLabelsFollowTheBrowsing) {
    Load();
    selector->spawnPoint = nullptr;
    log.Clear();
    // Two steps, to index 2: the labels follow each time, while the missing spawn point is
    // reported just once.
    selector->Next();
    selector->Next();
    EXPECT_EQ(selector->current(), nullptr);
    EXPECT_EQ(TextOf("Name"), "Hauler Panjang");
    // The old model is removed although no new one takes its place, so the camera rig and photo
    // mode must be handed nothing rather than keep the old truck.
    EXPECT_EQ(Find("Garage Camera")->GetComponent<CameraModesController>()->playerRoot.get(),
              nullptr);
    EXPECT_EQ(Find("PhotoMode")->GetComponent<PhotoModeManager>()->playerTruck.get(), nullptr);
    EXPECT_EQ(GarageLines(LogLevel::Warning),
              std::vector<std::string>{
                  "[Garage] spawnPoint tidak di-assign; model truk tidak ditampilkan."});
}

TEST_F(GarageTest, LeavingTheGarageWhileBrowsingLeavesNoModelBehind) {
    Load();
    // Leaving with the panel open is the case that matters: hiding the panel normally shows a
    // fresh model of the committed truck, which must not happen while the scene is going away.
    panel()->SetActive(true);
    Click("Next");
    log.Clear();
    ASSERT_TRUE(test->LoadScene("Empty"));
    test->Step();
    for (GameObject* go : test->world().LiveObjects())
        EXPECT_FALSE(go->name().ends_with("(Clone)")) << go->name();
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(GarageTest, TheShownModelReadsAsNoneOnceDestroyed) {
    Load();
    engine::Destroy(selector->current());
    EXPECT_EQ(selector->current(), nullptr);
    // Browsing relies on the index, not on the model, so it goes from 0 to 1 even with no model to
    // replace.
    selector->Next();
    EXPECT_EQ(model(), "GarageBoxer (Clone)");
}

TEST_F(GarageTest, AnEmptyCatalogueDoesNothing) {
    Load();
    // Swapped in after a normal load, so a model is already on show and any change to it would be
    // noticed.
    selector->database = test->assets().Load<TruckDatabase>("data/Empty.json");
    const std::string shown = model();
    selector->Next();
    selector->OpenSelection();
    selector->SelectOrBuy();
    EXPECT_EQ(model(), shown);
    EXPECT_FALSE(selector->inSelectionMode());
}

}  // namespace
}  // namespace game
