#include "platform/ads/ad_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ads/ads_test_support.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/interstitial_ad.h"

namespace engine {
namespace {

using ads_test::AdsTest;

class AdServiceTest : public AdsTest, public ::testing::Test {};

// What a load's completion left behind: its two arguments, the thread it ran on and how often it
// ran. A count of 0 means it hasn't run, and anything above 1 would be a repeated answer.
struct Loaded {
    std::shared_ptr<InterstitialAd> ad;
    std::optional<AdError> error;
    std::thread::id thread;
    int calls = 0;
};

// Starts a load and returns at once, usually before the completion has run. The callback holds its
// own shared_ptr to the record, so a late completion still writes to live memory even if the test
// has let go of it.
std::shared_ptr<Loaded> Load(const std::string& unit) {
    auto out = std::make_shared<Loaded>();
    InterstitialAd::Load(unit, AdRequest{},
                         [out](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
                             out->ad = std::move(ad);
                             out->error = std::move(error);
                             out->thread = std::this_thread::get_id();
                             ++out->calls;
                         });
    return out;
}

TEST_F(AdServiceTest, InitialisationAskedFromThreePlacesStartsOnceAndAnswersEachOnTheMainThread) {
    service().SetRaiseEventsOnMainThread(true);
    std::vector<std::thread::id> answers;
    for (int i = 0; i < 3; ++i)
        service().Initialize([&] { answers.push_back(std::this_thread::get_id()); });
    EXPECT_TRUE(answers.empty()) << "the completion comes later than the call";
    Pump();
    ASSERT_EQ(answers.size(), 3u);
    for (auto id : answers)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(network().starts(), 1);
    EXPECT_TRUE(service().initialized());
    // One more, after the start: answered too, never at once.
    service().Initialize([&] { answers.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(answers.size(), 3u);
    Pump();
    EXPECT_EQ(answers.size(), 4u);
    EXPECT_EQ(network().starts(), 1);
    EXPECT_EQ(service().InitializeRequests(), 4);
}

TEST_F(AdServiceTest, LoadCompletesOnTheMainThreadInAFrameAfterTheWorkersLatency) {
    service().SetRaiseEventsOnMainThread(true);
    auto loaded = Load("unit-a");
    network().WaitIdle();
    EXPECT_EQ(loaded->calls, 0) << "handed over, not run, until the frame drains the queue";
    test.Step();
    ASSERT_EQ(loaded->calls, 1);
    EXPECT_EQ(loaded->thread, std::this_thread::get_id());
    ASSERT_TRUE(loaded->ad);
    EXPECT_FALSE(loaded->error);
    EXPECT_EQ(loaded->ad->UnitId(), "unit-a");
    EXPECT_TRUE(loaded->ad->CanShowAd());
    EXPECT_EQ(network().LoadRequests(), std::vector<std::string>{"unit-a"});
}

// The option is left at its default here and no frame is stepped, so waiting for the worker is
// enough for the completion to have run, on a thread other than the test's.
TEST_F(AdServiceTest, WithoutTheMainThreadOptionTheCompletionRunsOnTheWorker) {
    auto loaded = Load("unit-a");
    network().WaitIdle();
    ASSERT_EQ(loaded->calls, 1);
    EXPECT_NE(loaded->thread, std::this_thread::get_id());
}

// An unfilled load still completes exactly once. The advert is null and the network's text arrives
// unchanged in the error, so callers can tell the outcomes apart by either argument.
TEST_F(AdServiceTest, NoFillCompletesWithTheErrorTextAndNoAdvert) {
    service().SetRaiseEventsOnMainThread(true);
    settings().fill = false;
    settings().no_fill_error = "tidak ada iklan";
    auto loaded = Load("unit-a");
    Pump();
    ASSERT_EQ(loaded->calls, 1);
    EXPECT_FALSE(loaded->ad);
    ASSERT_TRUE(loaded->error);
    EXPECT_EQ(loaded->error->message, "tidak ada iklan");
}

TEST_F(AdServiceTest, BannerLoadsShowsItselfHidesAndIsGoneOnceDestroyed) {
    service().SetRaiseEventsOnMainThread(true);
    auto banner = BannerView::Create(service().TestBannerUnitId());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->size(), AdSize::Standard());
    EXPECT_EQ(banner->position(), AdPosition::Top);
    int loaded = 0;
    banner->onLoaded.AddListener([&] { ++loaded; });
    banner->LoadAd(AdRequest{});
    EXPECT_FALSE(banner->IsVisible());
    Pump();
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(banner->IsVisible());
    banner->Hide();
    EXPECT_FALSE(banner->IsVisible());
    banner->Show();
    EXPECT_TRUE(banner->IsVisible());
    ASSERT_EQ(service().LiveBanners().size(), 1u);
    banner->Destroy();
    EXPECT_TRUE(service().LiveBanners().empty());
    EXPECT_FALSE(banner->IsVisible());
}

TEST_F(AdServiceTest, ABannerDestroyedBeforeItsLoadCompletesStaysGone) {
    service().SetRaiseEventsOnMainThread(true);
    auto banner = BannerView::Create("unit-b");
    int loaded = 0;
    banner->onLoaded.AddListener([&] { ++loaded; });
    banner->LoadAd(AdRequest{});
    banner->Destroy();
    Pump();
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(banner->IsVisible());
}

// With no current service, Load calls back before it returns, which is why the callback may
// capture locals by reference and no pump is needed.
TEST(AdServiceWithoutEngine, LoadAnswersWithAnErrorAndBannersAreNone) {
    std::optional<AdError> error;
    bool called = false;
    InterstitialAd::Load("unit", AdRequest{},
                         [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
                             called = true;
                             EXPECT_FALSE(ad);
                             error = e;
                         });
    EXPECT_TRUE(called);
    EXPECT_TRUE(error);
    EXPECT_FALSE(BannerView::Create("unit"));
}

// The engine goes out of scope without stepping a frame, so a completion queued for the main
// thread has no frame to run in. The record is shared with the callback because it is read after
// the engine is gone.
TEST(AdServiceShutdown, AnEngineGoneWithALoadInFlightDropsItsCompletion) {
    auto loaded = std::make_shared<Loaded>();
    {
        TestEngine test;
        AdService::Current()->SetRaiseEventsOnMainThread(true);
        LocalAdNetwork::Current()->settings().load_latency_ms = 0;
        InterstitialAd::Load(
            "unit", AdRequest{},
            [loaded](std::shared_ptr<InterstitialAd>, std::optional<AdError>) { ++loaded->calls; });
    }
    EXPECT_EQ(loaded->calls, 0);
}

}  // namespace
}  // namespace engine
