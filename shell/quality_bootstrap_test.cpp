// The saved quality level across starts of the game: the real application on a small project,
// twice on the same data folder.
#include "shell/quality_bootstrap.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/app/application.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"
#include "platform/prefs/prefs.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/world.h"
#include "shell/quality_dropdown.h"

namespace game {

// Listed first in the test scene: records the level in force when the scene's first component
// wakes.
class QualityProbe : public engine::Component {
  public:
    static inline int level_at_scene_start = -1;
    static inline int anti_aliasing_at_scene_start = 0;
    void Awake() override {
        level_at_scene_start = engine::QualitySettings::Current()->current();
        anti_aliasing_at_scene_start = engine::QualitySettings::Current()->AntiAliasing();
    }
    static void Fields(engine::TypeBuilder<QualityProbe>&) {}
};
ENGINE_REGISTER_COMPONENT(QualityProbe);

namespace {

namespace fs = std::filesystem;

// Each test gets its own data folder, and every StartGame within one test shares it, which is how
// preferences carry over from one start to the next.
class QualityBootstrapTest : public ::testing::Test {
  protected:
    // Starts the game on the test project, runs two frames and returns it.
    std::unique_ptr<engine::Application> StartGame() {
        engine::ApplicationOptions options;
        options.assets_root = engine::TestEngine::DefaultAssetsRoot() / "test" / "quality";
        options.data_folder = data_.path();
        options.max_frames = 2;
        auto app = std::make_unique<engine::Application>(options);
        // The static outlives each application, so without this reset a level recorded by an
        // earlier start could pass for this one's.
        QualityProbe::level_at_scene_start = -1;
        EXPECT_TRUE(app->Start());
        EXPECT_EQ(app->Run(), 0);
        return app;
    }
    // Null when the scene has no QualityDropdown or its text dropdown is unset.
    engine::TextDropdown* Dropdown() {
        auto* q = engine::FindFirstObjectOfType<QualityDropdown>();
        return q ? q->textDropdown.get() : nullptr;
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // following StartGame reads it.
    void WritePrefs(const std::string& json) { std::ofstream(data_.path() / "prefs.json") << json; }

    engine::testing::TempFolder data_;
    engine::LogCapture log_;
};

TEST_F(QualityBootstrapTest, FirstRunKeepsTheProjectDefaultAndShowsIt) {
    auto app = StartGame();
    EXPECT_EQ(QualityProbe::level_at_scene_start, 1);
    ASSERT_NE(Dropdown(), nullptr);
    ASSERT_EQ(Dropdown()->options().size(), 4u);
    EXPECT_EQ(Dropdown()->options()[0].text, "Rendah");
    EXPECT_EQ(Dropdown()->options()[3].text, "Sangat Tinggi");
    EXPECT_EQ(Dropdown()->value(), 1);
    // The dropdown's Awake shows the level without raising the change event, so a start without a
    // pick stores nothing.
    EXPECT_FALSE(engine::Prefs::HasKey(QualityBootstrap::PREF_KEY));
    EXPECT_TRUE(log_.Lines(engine::LogLevel::Error).empty());
    EXPECT_TRUE(log_.Lines(engine::LogLevel::Warning).empty());
}

TEST_F(QualityBootstrapTest, APickedLevelIsSavedAndAppliedBeforeTheFirstSceneNextStart) {
    {
        auto app = StartGame();
        ASSERT_NE(Dropdown(), nullptr);
        Dropdown()->SetValue(3);  // the player's pick
        EXPECT_EQ(engine::QualitySettings::Current()->current(), 3);
        EXPECT_EQ(engine::QualitySettings::Current()->AntiAliasing(), 4);
    }
    auto app = StartGame();
    EXPECT_EQ(QualityProbe::level_at_scene_start, 3);
    EXPECT_EQ(QualityProbe::anti_aliasing_at_scene_start, 4);
    EXPECT_EQ(Dropdown()->value(), 3);
    EXPECT_TRUE(log_.Lines(engine::LogLevel::Error).empty());
}

// The project has four levels, so the stored 7 is clamped to 3, the last index.
TEST_F(QualityBootstrapTest, AStoredLevelBeyondTheLevelsIsClampedAndNotWritten) {
    WritePrefs(R"({"version": 1, "entries": {"qualityIndex": {"int": 7}}})");
    auto app = StartGame();
    EXPECT_EQ(QualityProbe::level_at_scene_start, 3);
    EXPECT_EQ(Dropdown()->value(), 3);
    // Neither the startup hook nor the dropdown's Awake writes the preference, so the 7 is still
    // there.
    EXPECT_EQ(engine::Prefs::GetInt(QualityBootstrap::PREF_KEY), 7);
}

TEST_F(QualityBootstrapTest, WithoutQualitySettingsNothingHappens) {
    // No engine: no levels to set.
    QualityBootstrap::ApplySavedQualityEarly();
    // SavedLevel returns before it touches the preferences, so it needs no running engine.
    EXPECT_EQ(QualityBootstrap::SavedLevel(), -1);
}

}  // namespace
}  // namespace game
