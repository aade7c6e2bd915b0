#include "shell/loading_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "shell/shell_test_support.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using shell_test::kDt;

// Frames a full fade takes at 1/60 s.
const int kFadeFrames = static_cast<int>(std::ceil(0.35f / kDt));

// Fixture for the tests that have the overlay's template. Its helpers read the overlay between
// frames, so a check sees the state a finished frame left behind.
class LoadingScreenTest : public shell_test::ShellTest {
  protected:
    // The bar's value after each frame until the scene changes to `scene`.
    std::vector<float> BarUntilScene(const std::string& scene) {
        std::vector<float> bar;
        // The limit of 600 frames, 10 s at 1/60 s, ends the loop when the scene never comes. The
        // caller's check of the scene then fails instead of the test hanging.
        while (bar.size() < 600 && Scene() != scene) {
            Frame();
            // Read after the frame, so the last entry belongs to the frame in which the scene
            // changed.
            bar.push_back(Bar());
        }
        return bar;
    }
    // Both parts are needed: at the start of a fade-in the opacity is still 0 while input is
    // already blocked, and that does not count as hidden.
    bool Hidden() { return Alpha() == 0 && !Blocking(); }
};

TEST_F(LoadingScreenTest, TheFirstLoadMakesTheOverlayAndLoadsByNameBehindIt) {
    EXPECT_EQ(Overlay(), nullptr);
    LoadingScreen::LoadSceneAsync("Beta");
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(Overlay()->gameObject()->name(), "LoadingScreen (Clone)");
    EXPECT_TRUE(Blocking()) << "input blocked from the start of the fade";
    const int fade_in = FramesUntil([&] { return Alpha() == 1; });
    EXPECT_NEAR(fade_in, kFadeFrames, 1);
    EXPECT_EQ(Scene(), "Alpha") << "the old scene stays until the bar is full";
    // Recording starts once the fade-in is over, so index 0 is the first frame after full opacity.
    std::vector<float> bar = BarUntilScene("Beta");
    EXPECT_EQ(Scene(), "Beta");
    EXPECT_NE(world().FindByName("BetaMarker"), nullptr);
    EXPECT_EQ(world().FindByName("AlphaMarker"), nullptr);
    // One frame of fade-out takes about 1/21, or 0.05, off the opacity, so 0.9 leaves room for a
    // single step and little more.
    EXPECT_GT(Alpha(), 0.9f) << "the new scene's first frame is covered, the fade-out begun";
    // Filled at 1.5 a second: at least 2/3 s, then 0.1 s held at full before activation.
    const auto first_full =
        std::find_if(bar.begin(), bar.end(), [](float v) { return v >= 0.999f; }) - bar.begin();
    // The index plus one is a count of frames: 2/3 s at 1/60 s gives about 40. If the bar never
    // filled, the index equals the size and the next check fails with -1.
    EXPECT_GE(first_full + 1, static_cast<long>(std::floor((2.0f / 3.0f) / kDt)));
    // Entries after the first full one are the hold: 0.1 s is about 6 frames.
    EXPECT_GE(static_cast<long>(bar.size()) - first_full - 1, static_cast<long>(0.1f / kDt));
    const int fade_out = FramesUntil([&] { return Hidden(); });
    EXPECT_NEAR(fade_out, kFadeFrames, 1);
    EXPECT_EQ(Bar(), 1);
    EXPECT_FALSE(Overlay()->loading());
    EXPECT_EQ(engine::FindObjectsOfType<LoadingScreen>(true).size(), 1u);
}

TEST_F(LoadingScreenTest, LoadsByIndexWithTheBarFillingInRealTimeAtTimeScaleZero) {
    engine::Time::SetTimeScale(0);
    LoadingScreen::LoadSceneAsync(1);
    FramesUntil([&] { return Alpha() == 1; });
    std::vector<float> bar = BarUntilScene("Beta");
    ASSERT_EQ(Scene(), "Beta");
    // Each frame the bar gains 1.5 x the real frame time until it is full.
    for (size_t i = 1; i < bar.size() && bar[i] < 0.999f; ++i)
        EXPECT_NEAR(bar[i] - bar[i - 1], 1.5f * kDt, 1e-4f) << "frame " << i;
    FramesUntil([&] { return Hidden(); });
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(engine::Time::TimeScale(), 0);
}

TEST_F(LoadingScreenTest, TheBarFollowsAPreparationSpreadOverFrames) {
    test.engine().scenes().SetPreparationFrames(90);  // 1.5 s: slower than the bar
    LoadingScreen::LoadSceneAsync("Beta");
    FramesUntil([&] { return Alpha() == 1; });
    Frame(30);
    EXPECT_NEAR(Bar(), 30.0f / 90.0f, 0.02f) << "the engine's progress / 0.9";
    EXPECT_EQ(BarUntilScene("Beta").back(), 1);
}

TEST_F(LoadingScreenTest, WhileALoadIsPendingFurtherCallsAreIgnoredWithAWarning) {
    LoadingScreen::LoadSceneAsync("Beta");
    // About ten frames of filling bring the bar to roughly 0.25, far enough from full that the
    // load is still pending during the four calls below.
    Frame(kFadeFrames + 10);  // fading done, bar filling
    const float bar = Bar();
    LogCapture log;
    LoadingScreen::LoadSceneAsync("Alpha");
    LoadingScreen::LoadSceneAsync(0);
    LoadingScreen::ShowOverlay();
    LoadingScreen::HideOverlay();
    // One warning for each of the four calls, by name, by index, show and hide.
    EXPECT_EQ(log.Count(LogLevel::Warning), 4u);
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[LoadingScreen] Scene 'Beta' masih dimuat; permintaan memuat scene "
                        "'Alpha' diabaikan."));
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[LoadingScreen] Scene 'Beta' masih dimuat; HideOverlay diabaikan."));
    Frame();
    EXPECT_GT(Bar(), bar) << "the load goes on";
    // A hide that had been served would have begun to lower the opacity in that frame.
    EXPECT_EQ(Alpha(), 1);
    BarUntilScene("Beta");
    EXPECT_EQ(Scene(), "Beta");
    Frame(kFadeFrames + 2);
    EXPECT_TRUE(Hidden());
    // Once it has ended, the next request is served.
    LoadingScreen::LoadSceneAsync("Alpha");
    EXPECT_EQ(BarUntilScene("Alpha").empty(), false);
    EXPECT_EQ(Scene(), "Alpha");
}

TEST_F(LoadingScreenTest, ALoadDuringTheFadeOutOfTheLastTakesOver) {
    LoadingScreen::LoadSceneAsync("Beta");
    BarUntilScene("Beta");
    // Some five frames into the fade-out the opacity is near 0.75. The assertion below makes sure
    // the fade-out really has begun.
    Frame(5);
    const float alpha = Alpha();
    ASSERT_LT(alpha, 1);
    LogCapture log;
    LoadingScreen::LoadSceneAsync("Alpha");
    // No warning, because the load counts as ended at activation and not at the end of its
    // fade-out.
    EXPECT_TRUE(log.entries().empty());
    EXPECT_GE(Alpha(), alpha) << "fading in again from where it was";
    BarUntilScene("Alpha");
    EXPECT_EQ(Scene(), "Alpha");
}

TEST_F(LoadingScreenTest, AnUnknownOrUnreadableSceneIsLoggedAndTheOverlayFadesOut) {
    // Listed in the build, but its file is not there.
    test.project().scenes.push_back("Missing");
    for (const std::string scene : {"Nowhere", "#9", "Missing"}) {
        SCOPED_TRACE(scene);
        LogCapture log;
        if (scene == "#9")
            LoadingScreen::LoadSceneAsync(9);
        else
            LoadingScreen::LoadSceneAsync(scene);
        Overlay()->pauseAudioWhileLoading = true;
        FramesUntil([&] { return !Overlay()->loading(); });
        EXPECT_GT(Alpha(), 0.9f);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_FALSE(Overlay()->loading());
        EXPECT_FALSE(engine::AudioListener::pause());
        FramesUntil([&] { return Hidden(); });
        EXPECT_TRUE(Hidden()) << "the game is not left behind the overlay";
        EXPECT_EQ(Scene(), "Alpha");
    }
    LoadingScreen::LoadSceneAsync("Beta");
    BarUntilScene("Beta");
    EXPECT_EQ(Scene(), "Beta");
}

TEST_F(LoadingScreenTest, TheAudioPauseCoversTheLoadOnly) {
    // Makes the overlay first, so that the audio option can be set before the load starts.
    LoadingScreen::ShowOverlay();
    Overlay()->pauseAudioWhileLoading = true;
    LoadingScreen::LoadSceneAsync("Beta");
    std::vector<bool> paused;
    std::string scene_when_resumed;
    int frames = 0;
    while (frames++ < 600 && !Hidden()) {
        const bool was = engine::AudioListener::pause();
        Frame();
        paused.push_back(engine::AudioListener::pause());
        // A change from paused to running within one frame marks the resume, and the scene is read
        // after that same frame.
        if (was && !paused.back())
            scene_when_resumed = Scene();
        // Partial opacity with Beta active can only be the fade-out, since the fade-in runs over
        // the old scene.
        if (Alpha() < 1 && Scene() == "Beta") {
            EXPECT_FALSE(paused.back()) << "resumed before the fade-out";
        }
    }
    EXPECT_FALSE(paused.front()) << "not during the fade-in";
    EXPECT_EQ(scene_when_resumed, "Beta");
    EXPECT_FALSE(engine::AudioListener::pause());
}

TEST_F(LoadingScreenTest, AStoppedLoadClearsItsAudioPauseAndLetsItsSceneGo) {
    LoadingScreen::LoadSceneAsync("Beta");
    Overlay()->pauseAudioWhileLoading = true;
    // Past the fade-in, with the bar just starting, so the audio is paused and the scene is not
    // yet activated.
    Frame(kFadeFrames + 5);
    ASSERT_TRUE(engine::AudioListener::pause());
    engine::Destroy(Overlay()->gameObject());
    // Checked without a frame in between: destroying the overlay must itself lift the pause.
    EXPECT_FALSE(engine::AudioListener::pause()) << "the game is not left silent";
    Frame(3);
    EXPECT_EQ(Scene(), "Beta") << "its operation no longer holds the engine's loads";
    LoadingScreen::LoadSceneAsync("Alpha");
    ASSERT_NE(Overlay(), nullptr) << "made again";
    BarUntilScene("Alpha");
    EXPECT_EQ(Scene(), "Alpha");
}

TEST_F(LoadingScreenTest, ShowThenLoadGoesOnFromTheCurrentOpacityForAWholeFade) {
    LoadingScreen::ShowOverlay();
    // Half of the 21 frames brings the opacity to about 0.48, and the two assertions below keep
    // the test from passing on a fade that is hardly begun or nearly done.
    Frame(kFadeFrames / 2);
    const float half = Alpha();
    ASSERT_GT(half, 0.3f);
    ASSERT_LT(half, 0.7f);
    LoadingScreen::LoadSceneAsync("Beta");
    EXPECT_GE(Alpha(), half);
    const int frames = FramesUntil([&] { return Alpha() == 1; });
    EXPECT_NEAR(frames, kFadeFrames, 1) << "a fade from half way takes as long as a whole one";
    BarUntilScene("Beta");
    EXPECT_EQ(Scene(), "Beta");
}

TEST_F(LoadingScreenTest, ShowAndHideFadeTheOverlayAndTheLatestCallWins) {
    LoadingScreen::ShowOverlay();
    FramesUntil([&] { return Alpha() == 1; });
    EXPECT_TRUE(Blocking());
    EXPECT_EQ(Bar(), 0);
    LoadingScreen::HideOverlay();
    Frame(3);
    const float partial = Alpha();
    EXPECT_LT(partial, 1);
    EXPECT_TRUE(Blocking()) << "blocking until a fade to 0 ends";
    LoadingScreen::ShowOverlay();
    // A short rise is enough to tell the directions apart: had the hide gone on, the opacity would
    // be below the saved value.
    Frame(2);
    EXPECT_GT(Alpha(), partial);
    LoadingScreen::HideOverlay();
    FramesUntil([&] { return Hidden(); });
    EXPECT_TRUE(Hidden());
}

TEST_F(LoadingScreenTest, PicturesReplaceTheImagesUntilOthersArePassed) {
    engine::Sprite* picture = engine::Sprite::Create({}, {0, 0, 4, 4});
    LoadingScreen::ShowOverlay(picture, nullptr);
    EXPECT_EQ(Overlay()->background->sprite.get(), picture);
    EXPECT_FALSE(Overlay()->logo->sprite);
    LoadingScreen::LoadSceneAsync("Beta");
    EXPECT_EQ(Overlay()->background->sprite.get(), picture) << "a call without pictures keeps them";
    // The sprite was made by this test, which also has to destroy it.
    picture->Destroy();
}

TEST_F(LoadingScreenTest, HideWithoutAnOverlayDoesNothing) {
    LogCapture log;
    LoadingScreen::HideOverlay();
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(LoadingScreenTest, AnOverlayPlacedInASceneServesAndASecondOneDestroysItself) {
    ASSERT_TRUE(test.LoadScene("WithOverlay"));
    LoadingScreen* placed = Overlay();
    ASSERT_NE(placed, nullptr);
    // Without a canvas group there is no opacity to wait for, so the loop below watches the scene
    // instead.
    EXPECT_FALSE(placed->canvasGroup) << "none on its object";
    // Without a fader or a bar the load still runs.
    LoadingScreen::LoadSceneAsync("Alpha");
    for (int i = 0; i < 120 && Scene() != "Alpha"; ++i)
        Frame();
    EXPECT_EQ(Scene(), "Alpha");
    EXPECT_EQ(Overlay(), placed) << "kept across the load";
    // Loading the scene again brings in a second overlay, which must give way to the one kept from
    // before.
    ASSERT_TRUE(test.LoadScene("WithOverlay"));
    EXPECT_EQ(Overlay(), placed);
    EXPECT_EQ(world().FindAll<LoadingScreen>(true).size(), 1u);
}

// Uses no fixture, since the project it needs is one without the template.
TEST(LoadingScreenWithoutTemplate, EveryCallLogsAndDoesNothingElse) {
    engine::testing::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "scenes");
    std::ofstream(folder.path() / "project.json") << R"({"scenes": ["One", "Two"]})";
    std::ofstream(folder.path() / "scenes/One.json") << R"({"objects": []})";
    std::ofstream(folder.path() / "scenes/Two.json") << R"({"objects": []})";
    engine::TestEngine test{{folder.path(), "project.json"}};
    ASSERT_TRUE(test.LoadScene("One"));
    LogCapture log;
    LoadingScreen::LoadSceneAsync("Two");
    LoadingScreen::ShowOverlay();
    // Two seconds are more than fade, bar and hold take together, so a load that had started would
    // show as a change of scene.
    test.Step(120, kDt);
    EXPECT_EQ(log.Lines(LogLevel::Error),
              std::vector<std::string>(
                  2,
                  "[LoadingScreen] Prefab 'Resources/LoadingScreen' tidak ditemukan. Buat "
                  "prefab LoadingScreen dan letakkan di folder Resources."));
    EXPECT_EQ(LoadingScreen::Instance(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name, "One");
}

}  // namespace
}  // namespace game
