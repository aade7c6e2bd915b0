// The quality dropdown of the garage menu, used with a finger: the level picked is applied at
// once, saved in the preference file and in force before the first scene of the next start.
#include <gtest/gtest.h>

#include <optional>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/prefs/prefs.h"
#include "platform/render/quality_settings.h"
#include "platform/ui/text.h"
#include "scenes_test/screen_taps.h"
#include "shell/quality_bootstrap.h"
#include "shell/quality_dropdown.h"

namespace game {
namespace {

class GarageQuality : public ::testing::Test {
  protected:
    // One run of the game up to its garage. A test may call it again for a restart, as the
    // preference file outlives the engine.
    void Start() {
        test.emplace(engine::TestEngineOptions{
            .assets_root = {}, .project_file = "project.json", .prefs_file = prefs_file});
        input = &engine::ScriptedInputSource::Install(test->engine());
        input->SetScreen(1280, 720, 96);
        // Comes after the engine is made, which supplies the preferences, and before the scene
        // loads, so the garage opens with the saved level in force.
        QualityBootstrap::ApplySavedQualityEarly();
        ASSERT_TRUE(test->LoadScene("Garage"));
        test->Step(3);
    }
    engine::QualitySettings& quality() {
        return test->engine().GetService<engine::QualitySettings>();
    }
    // Looked up afresh on every call, since a pointer kept from one run would dangle after the
    // engine is reset.
    engine::TextDropdown* Dropdown() {
        auto* control = test->world().FindFirst<QualityDropdown>(false);
        return control ? control->textDropdown.get() : nullptr;
    }

    // Declared before prefs_file, whose path is built from it, and before the engine, so the
    // folder is removed only after the engine is gone.
    engine::testing::TempFolder data;
    std::filesystem::path prefs_file = data.path() / "prefs.json";
    std::optional<engine::TestEngine> test;
    engine::ScriptedInputSource* input = nullptr;
    engine::LogCapture log;
};

TEST_F(GarageQuality, APickStaysAcrossRestarts) {
    Start();
    ASSERT_NE(Dropdown(), nullptr);
    ASSERT_EQ(Dropdown()->options().size(), 4u);
    EXPECT_EQ(Dropdown()->captionText->text, "Sedang");
    scene_test::Tap(*test, *input, scene_test::ScreenCentre(test->world(), "Quality"));
    ASSERT_TRUE(Dropdown()->IsExpanded());
    scene_test::Tap(*test, *input,
                    scene_test::ScreenCentre(test->world(), "Item 3: Sangat Tinggi"));
    EXPECT_EQ(Dropdown()->captionText->text, "Sangat Tinggi");
    EXPECT_EQ(quality().current(), 3);
    EXPECT_EQ(quality().AntiAliasing(), 4);

    test.reset();
    Start();
    EXPECT_EQ(quality().current(), 3);
    EXPECT_EQ(Dropdown()->captionText->text, "Sangat Tinggi");
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

}  // namespace
}  // namespace game
