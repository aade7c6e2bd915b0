#include "ads/ads_initializer.h"

#include <gtest/gtest.h>

#include "ads/ads_scene_test_support.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

using engine::LogLevel;

class AdsInitializerTest : public ads_test::AdsSceneTest {};

TEST_F(AdsInitializerTest, TheFirstStartsTheServiceOnceAndStaysAcrossLoads) {
    engine::LogCapture log;
    // Completions through the main-thread queue, so the worker can't log before the check below.
    service().SetRaiseEventsOnMainThread(true);
    auto* first = engine::GameObject::Create("Ads")->AddComponent<AdsInitializer>();
    EXPECT_TRUE(AdsInitializer::initialized) << "set without waiting for the completion";
    EXPECT_EQ(service().InitializeRequests(), 1);
    EXPECT_TRUE(log.entries().empty());
    Pump(3);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Ads] LocalAds initialized"));
    ASSERT_TRUE(test.LoadScene("Beta"));
    EXPECT_NE(engine::Ref<AdsInitializer>(first).get(), nullptr);
}

TEST_F(AdsInitializerTest, ALaterCopyIsInertAndDiesWithItsScene) {
    engine::GameObject::Create("Ads")->AddComponent<AdsInitializer>();
    ASSERT_TRUE(test.LoadScene("Shop"));  // holds a copy
    Pump(3);
    EXPECT_EQ(service().InitializeRequests(), 3) << "this one, the manager's and the banner's";
    ASSERT_TRUE(test.LoadScene("Beta"));
    EXPECT_EQ(world().FindAll<AdsInitializer>(true).size(), 1u);
}

}  // namespace
}  // namespace game
