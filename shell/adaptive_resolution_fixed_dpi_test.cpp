#include "shell/adaptive_resolution_fixed_dpi.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "shell/quality_test_levels.h"

namespace game {
namespace {

using engine::GameObject;

class AdaptiveResolutionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        quality_ = &testing::UseTestLevels(te_);
        quality_->SetLevel(2, true);  // factor 1
    }
    AdaptiveResolutionFixedDPI* Scaler() {
        return GameObject::Create("Scaler")->AddComponent<AdaptiveResolutionFixedDPI>();
    }
    // The factor after each change, running frames of the given length for `seconds`.
    std::vector<float> Changes(float frame_seconds, float seconds) {
        // Compares exactly, since an untouched factor keeps its very bits; two changes within one
        // frame show up as a single entry.
        std::vector<float> changes;
        float last = quality_->factor();
        for (float t = 0; t < seconds; t += frame_seconds) {
            te_.Step(1, frame_seconds);
            if (quality_->factor() != last)
                changes.push_back(last = quality_->factor());
        }
        return changes;
    }

    engine::TestEngine te_;
    engine::QualitySettings* quality_ = nullptr;
};

TEST_F(AdaptiveResolutionTest, SlowFramesLowerTheFactorStepByStepToItsMinimum) {
    Scaler();
    float elapsed = 0;
    // The ten-second cap ends the loop if the factor never falls, so a broken scaler fails the
    // test and doesn't hang it.
    while (quality_->factor() > 0.7f + 1e-4f && elapsed < 10) {
        te_.Step(1, 0.025f);
        elapsed += 0.025f;
    }
    EXPECT_NEAR(quality_->factor(), 0.7f, 1e-4f);
    EXPECT_NEAR(elapsed, 3.0f, 0.1f);  // six evaluations, half a second apart
    // Four more evaluations of slow frames must not push the factor below the minimum.
    te_.StepSeconds(2, 0.025f);
    EXPECT_NEAR(quality_->factor(), 0.7f, 1e-4f);
}

TEST_F(AdaptiveResolutionTest, EachEvaluationMovesTheFactorOneStep) {
    Scaler();
    // 1.6 seconds hold three full intervals, so 1 goes to 0.95, 0.90 and 0.85.
    const std::vector<float> down = Changes(0.025f, 1.6f);
    ASSERT_EQ(down.size(), 3u);
    EXPECT_NEAR(down[0], 0.95f, 1e-4f);
    EXPECT_NEAR(down[2], 0.85f, 1e-4f);
    // 8 ms lies under the 13.33 ms limit, so the factor climbs back from 0.85 and stops at 1.
    const std::vector<float> up = Changes(0.008f, 3.0f);
    ASSERT_FALSE(up.empty());
    EXPECT_NEAR(up.front(), 0.9f, 1e-4f);
    EXPECT_NEAR(up.back(), 1.0f, 1e-4f);  // the maximum
}

TEST_F(AdaptiveResolutionTest, FramesWithinTheBandLeaveTheFactorAlone) {
    quality_->SetFactor(0.85f);
    Scaler();
    EXPECT_TRUE(Changes(1.0f / 60, 3).empty());  // 16.7 ms: between 13.33 and 18.33
    EXPECT_NEAR(quality_->factor(), 0.85f, 1e-6f);
}

TEST_F(AdaptiveResolutionTest, TheAverageWeighsTheLastFrameByTheSmoothing) {
    struct Case {
        float smoothing;
        float factor_after;
    } cases[] = {{0, 0.85f}, {0.1f, 0.8f}};
    for (const Case& c : cases) {
        quality_->SetFactor(0.8f);
        auto* scaler = Scaler();
        scaler->evaluateInterval = 0.1f;
        scaler->emaSmoothing = c.smoothing;
        te_.Step(2, 0.045f);  // slow, not yet evaluated
        te_.Step(1, 0.012f);  // one fast frame ends the interval
        EXPECT_NEAR(quality_->factor(), c.factor_after, 1e-4f) << "smoothing " << c.smoothing;
        engine::Destroy(scaler->gameObject());
        te_.Step();
        quality_->SetFactor(0.8f);
    }
}

TEST_F(AdaptiveResolutionTest, ItRunsOnRealTimeWhileTheGameIsFrozen) {
    engine::Time::SetTimeScale(0);
    Scaler();
    EXPECT_FALSE(Changes(0.025f, 1.1f).empty());
}

TEST_F(AdaptiveResolutionTest, ItSetsTheTargetFrameRateOnlyWhenNoneIsSet) {
    EXPECT_LE(engine::Time::TargetFrameRate(), 0);
    Scaler();
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);

    engine::TestEngine other;
    engine::Time::SetTargetFrameRate(30);
    GameObject::Create("Scaler")->AddComponent<AdaptiveResolutionFixedDPI>();
    EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
}

TEST_F(AdaptiveResolutionTest, ASecondScalerDestroysItselfSoTheFactorStepsOnce) {
    AdaptiveResolutionFixedDPI* first = Scaler();
    AdaptiveResolutionFixedDPI* second = Scaler();
    EXPECT_EQ(AdaptiveResolutionFixedDPI::Instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<AdaptiveResolutionFixedDPI>().size(), 1u);
    (void)second;
    const std::vector<float> down = Changes(0.025f, 0.55f);
    ASSERT_EQ(down.size(), 1u);
    // Two live scalers would both step in the same frame and still leave one entry, but at 0.90;
    // the value tells them apart, not the count.
    EXPECT_NEAR(down[0], 0.95f, 1e-4f);
}

TEST_F(AdaptiveResolutionTest, LoadingItsSceneAgainKeepsOneSurvivingScaler) {
    engine::TestEngine game(
        {.assets_root = engine::TestEngine::DefaultAssetsRoot() / "test" / "quality",
         .project_file = "project.json"});
    // The scaler of the first load survives the later ones, and each further copy removes itself.
    // Counting the transforms as well proves that the copy's object is gone and not just its
    // component.
    for (int load = 0; load < 3; ++load) {
        ASSERT_TRUE(game.LoadScene("ScalerScene"));
        game.Step();
    }
    EXPECT_EQ(engine::FindObjectsOfType<AdaptiveResolutionFixedDPI>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<engine::Transform>().size(), 2u);  // scaler and "Other"
}

}  // namespace
}  // namespace game
