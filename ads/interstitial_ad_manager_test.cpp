#include "ads/interstitial_ad_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/ads_test_support.h"
#include "platform/ads/interstitial_panel.h"
#include "platform/core/log.h"
#include "platform/data/named_lookup.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogLevel;

class InterstitialAdManagerTest : public engine::ads_test::AdsTest, public ::testing::Test {
  protected:
    InterstitialAdManager* MakeManager(const std::string& name = "Ads", bool preload = true,
                                       std::string unit = "") {
        engine::GameObject* go = test.world().CreateObject(name);
        // Awake waits until the object is active, so the fields are set on an inactive object
        // first and are in place before any of the manager's code runs.
        go->SetActive(false);
        auto* m = go->AddComponent<InterstitialAdManager>();
        m->preloadOnStart = preload;
        m->androidAdUnitId = std::move(unit);
        go->SetActive(true);
        return m;
    }

    // Start-up through the initialisation and the first load.
    InterstitialAdManager* Ready() {
        InterstitialAdManager* m = MakeManager();
        Pump(3);
        // Tests that use this start with one load already counted, the preload.
        EXPECT_TRUE(m->interstitialAd && m->interstitialAd->CanShowAd());
        return m;
    }

    size_t Loads() { return network().LoadRequests().size(); }

    LogCapture log;
};

TEST_F(InterstitialAdManagerTest, StartUpRaisesEventsOnTheMainThreadInitialisesThenPreloads) {
    InterstitialAdManager* m = MakeManager();
    EXPECT_EQ(InterstitialAdManager::Instance.get(), m);
    test.Step();
    EXPECT_TRUE(service().RaiseEventsOnMainThread());
    EXPECT_EQ(service().InitializeRequests(), 1);
    EXPECT_EQ(Loads(), 0u) << "no load before the initialisation completes";
    Pump(3);
    EXPECT_EQ(network().LoadRequests(),
              std::vector<std::string>{engine::LocalAdNetwork::kTestInterstitialUnitId});
    EXPECT_FALSE(m->isLoading);
    ASSERT_TRUE(m->interstitialAd);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Berhasil load."));
}

TEST_F(InterstitialAdManagerTest, WithoutPreloadNothingLoadsUntilAskedAndItsOwnUnitIsUsed) {
    InterstitialAdManager* m = MakeManager("Ads", false, "prod-unit-7");
    Pump(3);
    EXPECT_EQ(Loads(), 0u);
    EXPECT_EQ(m->GetAdUnitId(), "prod-unit-7");
    m->ShowInterstitial();
    EXPECT_EQ(network().LoadRequests(), std::vector<std::string>{"prod-unit-7"});
}

TEST_F(InterstitialAdManagerTest, ShowWhileALoadIsInFlightLogsAndStartsNoSecondLoad) {
    InterstitialAdManager* m = MakeManager("Ads", false);
    Pump(2);
    m->LoadInterstitial();
    // No pump since the request, so the answer cannot have been handed over yet.
    ASSERT_TRUE(m->isLoading);
    m->ShowInterstitial();
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Belum siap. Melakukan load sekarang."));
    EXPECT_EQ(Loads(), 1u);
}

TEST_F(InterstitialAdManagerTest, AShownAdvertLogsItsEventsAndAfterCloseTheNextIsLoading) {
    settings().paid = {1234, "IDR", engine::AdPrecision::Precise};
    InterstitialAdManager* m = Ready();
    auto first = m->interstitialAd;
    m->ShowInterstitial();
    ASSERT_TRUE(network().panel());
    test.Step();
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Opened."));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Impression recorded."));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Paid event: 1234 IDR (precision Precise)"));
    network().ClickShown();
    test.Step();
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Clicked."));
    network().CloseShown();
    test.Step();
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Closed. Destroy & preload lagi."));
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_FALSE(m->interstitialAd);
    EXPECT_TRUE(m->isLoading);
    EXPECT_EQ(Loads(), 2u);
    Pump();
    ASSERT_TRUE(m->interstitialAd);
    EXPECT_NE(m->interstitialAd, first);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(InterstitialAdManagerTest, TryShowWithNothingReadyContinuesWithinTheCallBeforeTheLoad) {
    InterstitialAdManager* m = MakeManager("Ads", false);
    Pump(2);
    int runs = 0;
    // A start value the load count will not have, so a 0 below must have been written by the
    // continuation.
    size_t loads_when_run = 99;
    m->TryShow([&] {
        ++runs;
        loads_when_run = Loads();
    });
    EXPECT_EQ(runs, 1);
    // Zero loads inside the continuation and one after the call fix the order: first continue,
    // then load.
    EXPECT_EQ(loads_when_run, 0u);
    EXPECT_EQ(Loads(), 1u);
    // Also covers an empty function, which must not be called.
    m->TryShow(nullptr);  // none given: only the load (already in flight)
    EXPECT_EQ(Loads(), 1u);
}

TEST_F(InterstitialAdManagerTest, TryShowContinuesOnceTheAdvertHasClosed) {
    InterstitialAdManager* m = Ready();
    int runs = 0;
    m->TryShow([&] { ++runs; });
    // Several frames pass with the advert open, so a continuation tied to frames instead of the
    // close would show up.
    test.Step(5);
    EXPECT_EQ(runs, 0) << "not while the advert is on screen";
    network().CloseShown();
    test.Step();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(m->isLoading) << "the next load was asked before the continuation ran";
    // Further frames must not run it again: AdGone emptied the member before calling it.
    test.Step(3);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(m->_pendingAfterClose);
}

TEST_F(InterstitialAdManagerTest, TryShowWhenTheShowFailsWarnsLoadsAgainAndContinuesOnce) {
    InterstitialAdManager* m = Ready();
    settings().show_fails = true;
    settings().show_error = "layar dipakai";
    int runs = 0;
    m->TryShow([&] {
        ++runs;
        // The preload is the first and the replacement for the failed advert the second, requested
        // before the continuation runs.
        EXPECT_EQ(Loads(), 2u);
    });
    // The failure is reported in a later step, not from inside Show, so the continuation is still
    // waiting.
    EXPECT_EQ(runs, 0);
    test.Step();
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[Interstitial] Failed to show: layar dipakai"));
    EXPECT_EQ(runs, 1);
    test.Step(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(InterstitialAdManagerTest, AnAdvertFailingOnScreenStillContinues) {
    InterstitialAdManager* m = Ready();
    int runs = 0;
    m->TryShow([&] { ++runs; });
    test.Step();
    // Unlike the test above, the show succeeds first and the advert fails while open; both end in
    // onFailedToShow and so in AdGone.
    network().FailShown("putus");
    test.Step();
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[Interstitial] Failed to show: putus"));
    EXPECT_EQ(runs, 1);
}

TEST_F(InterstitialAdManagerTest, AShowRequestWhileAnAdvertIsOnScreenClosesItAndContinuesOnce) {
    // The game has no input under the advert, but code may still ask: the load it starts
    // destroys the shown advert, which then reports its close.
    InterstitialAdManager* m = Ready();
    int runs = 0;
    m->TryShow([&] { ++runs; });
    test.Step();
    // The advert on screen does not count as ready, so this goes to LoadInterstitial, which
    // destroys it and sets isLoading.
    m->ShowInterstitial();
    EXPECT_FALSE(network().panel());
    EXPECT_TRUE(m->isLoading);
    test.Step();
    EXPECT_EQ(runs, 1);
    // The preload and the load from the show request. The close report adds no third, because it
    // finds a load in flight.
    EXPECT_EQ(Loads(), 2u);
    test.Step(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(InterstitialAdManagerTest, NoFillIsAWarningWithoutTimedRetryTheNextShowLoadsAgain) {
    settings().fill = false;
    settings().no_fill_error = "No fill.";
    InterstitialAdManager* m = MakeManager();
    Pump(3);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[Interstitial] Gagal load: No fill."));
    EXPECT_FALSE(m->isLoading);
    EXPECT_FALSE(m->interstitialAd);
    Pump(5, 30);
    // Still only the preload: a failed load clears isLoading but schedules nothing.
    EXPECT_EQ(Loads(), 1u);
    settings().fill = true;
    m->ShowInterstitial();
    EXPECT_EQ(Loads(), 2u);
    Pump();
    EXPECT_TRUE(m->interstitialAd);
}

TEST_F(InterstitialAdManagerTest, ASecondManagerDestroysItselfAndTheFirstStays) {
    InterstitialAdManager* first = MakeManager("First");
    InterstitialAdManager* second = MakeManager("Second");
    EXPECT_FALSE(engine::Ref<InterstitialAdManager>(second));
    EXPECT_EQ(InterstitialAdManager::Instance.get(), first);
    Pump(3);
    EXPECT_EQ(service().InitializeRequests(), 1);
}

TEST_F(InterstitialAdManagerTest, ADestroyedManagerCountsAsNoneAndTheNextTakesOver) {
    InterstitialAdManager* first = Ready();
    auto ad = first->interstitialAd;
    engine::Destroy(first->gameObject());
    EXPECT_TRUE(ad->IsDestroyed()) << "its advert goes with it";
    EXPECT_FALSE(InterstitialAdManager::Instance);
    InterstitialAdManager* next = MakeManager("Next");
    EXPECT_EQ(InterstitialAdManager::Instance.get(), next);
}

TEST_F(InterstitialAdManagerTest, AnAdvertArrivingForADestroyedManagerIsDestroyed) {
    InterstitialAdManager* m = MakeManager("Ads", false);
    Pump(2);
    m->LoadInterstitial();
    // The load is in flight and no advert is held, so OnDestroy has nothing to release and the
    // cleanup falls to the load's completion.
    engine::Destroy(m->gameObject());
    // The completion finds no manager (ASan would see a dangling one) and logs nothing.
    Pump();
    EXPECT_FALSE(log.HasContaining(LogLevel::Info, "[Interstitial]"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(InterstitialAdManagerTest, TheManagerIsKeptAcrossSceneLoadsUnlessToldNot) {
    InterstitialAdManager* kept = MakeManager("Kept");
    test.world().ReplaceActiveScene("Next", -1);
    EXPECT_TRUE(engine::Ref<InterstitialAdManager>(kept));

    // The kept manager must go first, or the next one would destroy itself as a duplicate.
    engine::Destroy(kept->gameObject());
    engine::GameObject* go = test.world().CreateObject("SceneOnly");
    // Built by hand because MakeManager does not set dontDestroyOnLoad, and Awake reads it on
    // activation.
    go->SetActive(false);
    auto* local = go->AddComponent<InterstitialAdManager>();
    local->dontDestroyOnLoad = false;
    go->SetActive(true);
    test.world().ReplaceActiveScene("Other", -1);
    EXPECT_FALSE(engine::Ref<InterstitialAdManager>(local));
}

TEST_F(InterstitialAdManagerTest, ReachableByNameWithoutALink) {
    EXPECT_FALSE(engine::NamedLookup::Call("InterstitialAdManager", "Instance", "ShowInterstitial"))
        << "no manager: nothing happens";
    InterstitialAdManager* m = Ready();
    EXPECT_EQ(engine::NamedLookup::FindInstance("InterstitialAdManager", "Instance"), m);
    EXPECT_TRUE(engine::NamedLookup::Call("InterstitialAdManager", "Instance", "ShowInterstitial"));
    EXPECT_TRUE(network().panel());
    // With a live manager, an unknown method or type still gives false instead of failing.
    EXPECT_FALSE(engine::NamedLookup::Call("InterstitialAdManager", "Instance", "NoSuchMethod"));
    EXPECT_FALSE(engine::NamedLookup::Call("NoSuchType", "Instance", "ShowInterstitial"));
}

TEST_F(InterstitialAdManagerTest, ByNameTheFirstActiveManagerServesWhenInstanceIsNone) {
    InterstitialAdManager* m = MakeManager("Ads", false);
    // Clears the static while the component lives on, so the property gives nothing and the lookup
    // has to find the manager in the scene.
    InterstitialAdManager::Instance = nullptr;
    EXPECT_EQ(engine::NamedLookup::StaticProperty("InterstitialAdManager", "Instance"), nullptr);
    EXPECT_EQ(engine::NamedLookup::FindInstance("InterstitialAdManager", "Instance"), m);
    EXPECT_TRUE(engine::NamedLookup::Call("InterstitialAdManager", "Instance", "ShowInterstitial"));
    // Nothing was preloaded, so this message is the sign that the call by name reached
    // ShowInterstitial.
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Interstitial] Belum siap. Melakukan load sekarang."));
}

}  // namespace
}  // namespace game
