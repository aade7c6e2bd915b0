#include "driving/steer_ui_selector.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "driving/controls_test_support.h"
#include "driving/keyboard_car_input.h"
#include "driving/mobile_car_input.h"
#include "driving/steer_control_dropdown.h"
#include "driving/steer_control_settings.h"
#include "platform/data/type_registry.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/text.h"

namespace game {

// Receives the settings dropdown's value changes through a scene-data listener.
class ModeChoiceProbe : public engine::Component {
  public:
    // Static, so the record outlives the probe object when a scene is reloaded. It also outlives a
    // test, which is why SetUp clears it.
    static std::vector<int>& Seen() {
        static std::vector<int> seen;
        return seen;
    }
    void Chosen(int index) { Seen().push_back(index); }
    static void Fields(engine::TypeBuilder<ModeChoiceProbe>& t) {
        t.Method("Chosen", &ModeChoiceProbe::Chosen);
    }
};
ENGINE_REGISTER_COMPONENT(ModeChoiceProbe);

namespace {

using engine::Vector2;

constexpr const char* kKey = "STEER_CONTROL_MODE";
// Screen points to tap: the closed dropdown, then its two items, which can be hit only while the
// list is open.
constexpr Vector2 kDropdown{960, 800}, kWheelItem{960, 750}, kButtonsItem{960, 710};

class SteerModeTest : public controls_test::ControlsSceneTest {
  protected:
    void SetUp() override {
        ControlsSceneTest::SetUp();
        ModeChoiceProbe::Seen().clear();
    }
    engine::PreferenceStore& prefs() { return test.engine().prefs(); }
    engine::Dropdown* dropdown() { return FindComponent<engine::Dropdown>("Mode"); }
    std::string caption() { return FindComponent<engine::Text>("Caption")->text; }
    bool wheelShown() { return Find("WheelPanel")->ActiveSelf(); }
    bool buttonsShown() { return Find("ButtonsPanel")->ActiveSelf(); }
    bool keyboardOn() { return FindComponent<KeyboardCarInput>("Input")->enabled(); }
    bool buttonHandlersOn() { return FindComponent<MobileCarInput>("Input")->enabled(); }
    void Choose(Vector2 item) {
        Tap(kDropdown);
        ASSERT_TRUE(dropdown()->IsExpanded());
        Tap(item);
        ASSERT_FALSE(dropdown()->IsExpanded());
    }
};

TEST_F(SteerModeTest, FirstRunShowsTheWheelAndWritesNothing) {
    Load("SteerMode");
    ASSERT_EQ(dropdown()->options().size(), 2u);
    EXPECT_EQ(dropdown()->options()[0].text, "Steering Wheel");
    EXPECT_EQ(dropdown()->options()[1].text, "Buttons");
    EXPECT_EQ(dropdown()->value(), 0);
    EXPECT_EQ(caption(), "Steering Wheel");
    EXPECT_TRUE(wheelShown());
    EXPECT_FALSE(buttonsShown());
    EXPECT_TRUE(keyboardOn());
    EXPECT_FALSE(buttonHandlersOn());
    EXPECT_FALSE(prefs().HasKey(kKey));
    EXPECT_EQ(prefs().SaveCount(), 0);
    EXPECT_TRUE(ModeChoiceProbe::Seen().empty());
}

TEST_F(SteerModeTest, TheModeChosenInTheDropdownShowsItsPanelAtTheNextSceneStart) {
    Load("SteerMode");
    Choose(kButtonsItem);
    EXPECT_EQ(prefs().GetInt(kKey, -9), 1);
    EXPECT_EQ(prefs().SaveCount(), 1) << "saved at once";
    EXPECT_EQ(caption(), "Buttons");
    EXPECT_EQ(ModeChoiceProbe::Seen(), std::vector<int>{1});
    EXPECT_TRUE(wheelShown()) << "the started selector keeps its panels";
    EXPECT_FALSE(buttonsShown());

    Load("SteerMode");
    EXPECT_FALSE(wheelShown());
    EXPECT_TRUE(buttonsShown());
    EXPECT_FALSE(keyboardOn());
    EXPECT_TRUE(buttonHandlersOn());
    EXPECT_EQ(caption(), "Buttons");
    EXPECT_EQ(prefs().SaveCount(), 1) << "opening the scene rewrites nothing";

    Choose(kWheelItem);
    EXPECT_EQ(prefs().GetInt(kKey, -9), 0);
    Load("SteerMode");
    EXPECT_TRUE(wheelShown());
    EXPECT_FALSE(buttonsShown());
}

TEST_F(SteerModeTest, StoredValuesAndWhatTheSceneShows) {
    const struct {
        std::optional<int> stored;
        bool wheel;
        int shown;
    } cases[] = {
        {std::nullopt, true, 0}, {0, true, 0}, {1, false, 1}, {2, false, 1}, {-1, false, 1},
    };
    for (const auto& c : cases) {
        prefs().DeleteAll();
        if (c.stored)
            prefs().SetInt(kKey, *c.stored);
        const int saves = prefs().SaveCount();
        Load("SteerMode");
        const int stored = c.stored.value_or(-99);
        EXPECT_EQ(wheelShown(), c.wheel) << stored;
        EXPECT_EQ(buttonsShown(), !c.wheel) << stored;
        EXPECT_EQ(keyboardOn(), c.wheel) << stored;
        EXPECT_EQ(buttonHandlersOn(), !c.wheel) << stored;
        EXPECT_EQ(dropdown()->value(), c.shown) << stored;
        EXPECT_EQ(caption(), c.shown ? "Buttons" : "Steering Wheel") << stored;
        EXPECT_EQ(prefs().GetInt(kKey, -99), stored) << "left as it was";
        EXPECT_EQ(prefs().SaveCount(), saves) << stored;
        EXPECT_TRUE(ModeChoiceProbe::Seen().empty()) << stored;
    }
}

TEST_F(SteerModeTest, TheSettingIsTheStoredNumberUnchecked) {
    EXPECT_EQ(SteerControlSettings::Mode(), SteerControlMode::SteeringWheel);
    SteerControlSettings::SetMode(SteerControlMode::Buttons);
    EXPECT_EQ(prefs().GetInt(kKey, -1), 1);
    EXPECT_EQ(prefs().SaveCount(), 1);
    prefs().SetInt(kKey, 7);
    EXPECT_EQ(static_cast<int>(SteerControlSettings::Mode()), 7);
}

using SteerUISelectorTest = controls_test::ControlsTest;

TEST_F(SteerUISelectorTest, MissingRootsAndEntriesAreSkipped) {
    auto* selector = world().CreateObject("Selector")->AddComponent<SteerUISelector>();
    auto* keys = world().CreateObject("Keys")->AddComponent<KeyboardCarInput>();
    auto* gone = world().CreateObject("Gone")->AddComponent<MobileCarInput>();
    selector->buttonsSpecificComponents = {nullptr, gone, keys};
    engine::Destroy(gone);
    engine::GameObject* panel = world().CreateObject("Panel");
    selector->steeringWheelUIRoot = panel;
    Frame();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(keys->enabled());
    selector->ApplyMode(1);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_TRUE(keys->enabled());
    selector->ApplyMode(SteerControlMode::SteeringWheel);
    EXPECT_TRUE(panel->ActiveSelf());
}

TEST_F(SteerUISelectorTest, TheDropdownSettingNeedsADropdownAndAddsOneWhenMissing) {
    engine::LogCapture log;
    engine::Log::SetTerminalOutput(false);
    auto* go = MakeRect("Mode", canvas, {0, 0}, {300, 60});
    go->AddComponent<SteerControlDropdown>();
    engine::Log::SetTerminalOutput(true);
    auto* dropdown = go->GetComponent<engine::Dropdown>();
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->options().size(), 2u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    dropdown->SetValue(1);
    EXPECT_EQ(SteerControlSettings::Mode(), SteerControlMode::Buttons);
    engine::Destroy(go->GetComponent<SteerControlDropdown>());
    dropdown->SetValue(0);
    EXPECT_EQ(SteerControlSettings::Mode(), SteerControlMode::Buttons)
        << "the listener left with the setting";
}

}  // namespace
}  // namespace game
