#include "shell/quality_dropdown.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "shell/quality_bootstrap.h"
#include "shell/quality_test_levels.h"

namespace game {
namespace {

using engine::Dropdown;
using engine::GameObject;
using engine::Prefs;
using engine::TextDropdown;

class QualityDropdownTest : public ::testing::Test {
  protected:
    void SetUp() override { quality_ = &testing::UseTestLevels(te_); }

    // An inactive object with the dropdown kinds asked for; the component wakes on activation.
    GameObject* Control(bool text, bool basic) {
        GameObject* go = GameObject::Create("Quality");
        // Kept inactive while it is built, so that Awake runs with the dropdowns already present
        // and after the test has stored its level.
        go->SetActive(false);
        if (text)
            go->AddComponent<TextDropdown>()->AddOptions({"from the scene"});
        if (basic)
            go->AddComponent<Dropdown>()->AddOptions({"from the scene"});
        go->AddComponent<QualityDropdown>();
        return go;
    }
    static Dropdown* Basic(GameObject* go) {
        for (Dropdown* d : go->GetComponents<Dropdown>())
            if (!dynamic_cast<TextDropdown*>(d))
                return d;
        return nullptr;
    }

    // Holds the engine whose quality settings quality_ points to, so the pointer is valid only as
    // long as this member.
    engine::TestEngine te_;
    engine::QualitySettings* quality_ = nullptr;
};

TEST_F(QualityDropdownTest, TheTextDropdownIsFilledAndShowsTheSavedLevel) {
    Prefs::SetInt(QualityDropdown::PREF_KEY, 2);
    GameObject* go = Control(true, true);
    go->SetActive(true);
    auto* text = go->GetComponent<TextDropdown>();
    ASSERT_EQ(text->options().size(), 4u);
    EXPECT_EQ(text->options()[1].text, "Sedang");
    EXPECT_EQ(text->value(), 2);
    EXPECT_EQ(quality_->current(), 2);
    EXPECT_EQ(quality_->AntiAliasing(), 2);
    // The toolkit's dropdown beside it is left as the scene made it.
    ASSERT_EQ(Basic(go)->options().size(), 1u);
    EXPECT_EQ(Basic(go)->options()[0].text, "from the scene");
}

TEST_F(QualityDropdownTest, APickIsAppliedAndSavedAtOnce) {
    GameObject* go = Control(true, false);
    go->SetActive(true);
    EXPECT_FALSE(Prefs::HasKey(QualityDropdown::PREF_KEY));
    go->GetComponent<TextDropdown>()->SetValue(0);
    EXPECT_EQ(quality_->current(), 0);
    EXPECT_EQ(Prefs::GetInt(QualityDropdown::PREF_KEY, -1), 0);
}

TEST_F(QualityDropdownTest, OnlyTheToolkitDropdownIsFilledWhenItIsTheOnlyOne) {
    GameObject* go = Control(false, true);
    go->SetActive(true);
    Dropdown* basic = Basic(go);
    ASSERT_EQ(basic->options().size(), 4u);
    EXPECT_EQ(basic->value(), 1);
    basic->SetValue(3);
    EXPECT_EQ(quality_->current(), 3);
    EXPECT_EQ(Prefs::GetInt(QualityDropdown::PREF_KEY, -1), 3);
}

TEST_F(QualityDropdownTest, WithNeitherDropdownTheSavedLevelIsStillApplied) {
    Prefs::SetInt(QualityDropdown::PREF_KEY, 9);
    engine::LogCapture log;
    GameObject* go = Control(false, false);
    go->SetActive(true);
    // The stored 9 is clamped to 3, the last of the four levels, and applied although there is no
    // dropdown to show it.
    EXPECT_EQ(quality_->current(), 3);
    EXPECT_EQ(Prefs::GetInt(QualityDropdown::PREF_KEY), 9);  // nothing written
    // Awake asks for the saved level once, so the clamping is logged once.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
}

TEST_F(QualityDropdownTest, ApplyQualityStoresNothingAndRefreshShowsTheCurrentLevel) {
    GameObject* go = Control(true, true);
    go->SetActive(true);
    auto* component = go->GetComponent<QualityDropdown>();
    int raised = 0;
    // Added after activation, so it counts only events raised by the two calls below, and there
    // should be none.
    go->GetComponent<TextDropdown>()->onValueChanged.AddListener([&](int) { ++raised; });
    component->ApplyQuality(3);
    EXPECT_FALSE(Prefs::HasKey(QualityDropdown::PREF_KEY));
    component->RefreshFromCurrent();
    // The text dropdown was filled with four options, so it can show index 3.
    EXPECT_EQ(go->GetComponent<TextDropdown>()->value(), 3);
    EXPECT_EQ(Basic(go)->value(), 0);  // one option only: clamped to it
    EXPECT_EQ(raised, 0);
}

TEST_F(QualityDropdownTest, ADestroyedControlNoLongerSaves) {
    GameObject* go = Control(true, false);
    go->SetActive(true);
    auto* text = go->GetComponent<TextDropdown>();
    engine::Destroy(go->GetComponent<QualityDropdown>());
    text->SetValue(2);
    EXPECT_FALSE(Prefs::HasKey(QualityDropdown::PREF_KEY));
    EXPECT_EQ(quality_->current(), 1);
}

}  // namespace
}  // namespace game
