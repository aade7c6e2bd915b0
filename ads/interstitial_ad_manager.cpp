#include "ads/interstitial_ad_manager.h"

#include <memory>
#include <string>

#include "platform/ads/ad_service.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/named_lookup.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

using engine::AdError;
using engine::AdService;
using engine::AdValue;
using engine::InterstitialAd;
namespace Log = engine::Log;

engine::Ref<InterstitialAdManager> InterstitialAdManager::Instance;

void InterstitialAdManager::Fields(engine::TypeBuilder<InterstitialAdManager>& t) {
    t.Field("androidAdUnitId", &InterstitialAdManager::androidAdUnitId);
    t.Field("iosAdUnitId", &InterstitialAdManager::iosAdUnitId);
    t.Field("dontDestroyOnLoad", &InterstitialAdManager::dontDestroyOnLoad);
    t.Field("preloadOnStart", &InterstitialAdManager::preloadOnStart);
    t.Method("LoadInterstitial", &InterstitialAdManager::LoadInterstitial);
    t.Method("ShowInterstitial", &InterstitialAdManager::ShowInterstitial);
    t.Method("OnButtonShowInterstitial", &InterstitialAdManager::OnButtonShowInterstitial);
}

ENGINE_REGISTER_COMPONENT(InterstitialAdManager);
// Instance is read at the time of the lookup, so a destroyed manager gives null here.
ENGINE_REGISTER_STATIC_PROPERTY("InterstitialAdManager", "Instance",
                                [] { return InterstitialAdManager::Instance.get(); });

void InterstitialAdManager::Awake() {
    // A duplicate leaves before it touches Instance or makes its object persistent. A destroyed
    // predecessor reads as none, so a new manager passes this check and takes over.
    if (Instance && Instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = this;
    if (dontDestroyOnLoad)
        engine::DontDestroyOnLoad(gameObject());
}

void InterstitialAdManager::Start() {
    StartRoutine(StartUp());
}

engine::Routine InterstitialAdManager::StartUp() {
    AdService* service = AdService::Current();
    if (!service)
        co_return;
    // Set before anything is requested: the load and event callbacks change this component's
    // fields without a lock.
    service->SetRaiseEventsOnMainThread(true);
    // Shared between the coroutine and the completion, so the flag stays valid if the coroutine
    // ends before the service answers.
    auto initialized = std::make_shared<bool>(false);
    service->Initialize([initialized] { *initialized = true; });
    while (!*initialized)
        co_await engine::NextFrame();
    if (preloadOnStart)
        LoadInterstitial();
}

void InterstitialAdManager::OnDestroy() {
    // Only a loaded advert is handled here. One still loading is destroyed by its own completion,
    // which finds the manager gone.
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
}

std::string InterstitialAdManager::GetAdUnitId() const {
    if (!androidAdUnitId.empty())
        return androidAdUnitId;
    AdService* service = AdService::Current();
    return service ? service->TestInterstitialUnitId() : std::string();
}

void InterstitialAdManager::LoadInterstitial() {
    if (isLoading)
        return;
    // An advert can still be held here, even one on screen; destroying that one makes it report
    // its close, which reaches AdGone.
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
    // Set before the request so that a completion arriving within the call would still leave it
    // false at the end.
    isLoading = true;
    // The load can outlive this component. The Ref then reads as null, where a captured this would
    // dangle.
    engine::Ref<InterstitialAdManager> self(this);
    InterstitialAd::Load(
        GetAdUnitId(), engine::AdRequest{},
        [self](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
            InterstitialAdManager* manager = self.get();
            if (!manager) {
                // Nobody owns it any more.
                if (ad)
                    ad->Destroy();
                return;
            }
            // Cleared on failure too; otherwise the guard at the top would block all further
            // loads. There is no timed retry: the next request to show starts one.
            manager->isLoading = false;
            if (error || !ad) {
                Log::Warning(engine::Format("[Interstitial] Gagal load: {0}",
                                            error ? error->message : std::string("no advert")));
                return;
            }
            manager->interstitialAd = ad;
            manager->RegisterEvents(ad);
            Log::Info("[Interstitial] Berhasil load.");
        });
}

bool InterstitialAdManager::Ready() const {
    return interstitialAd && interstitialAd->CanShowAd();
}

void InterstitialAdManager::ShowInterstitial() {
    if (Ready()) {
        interstitialAd->Show();
        return;
    }
    Log::Info("[Interstitial] Belum siap. Melakukan load sekarang.");
    if (!isLoading)
        LoadInterstitial();
}

void InterstitialAdManager::OnButtonShowInterstitial() {
    ShowInterstitial();
}

void InterstitialAdManager::TryShow(std::function<void()> onClosed) {
    if (Ready()) {
        // Stored before Show, so a close or failure finds it however early it is reported.
        _pendingAfterClose = std::move(onClosed);
        interstitialAd->Show();
        return;
    }
    // Runs before the load is requested, so the caller goes on without waiting for it. The flag is
    // read afterwards because the continuation may itself have started a load.
    if (onClosed)
        onClosed();
    if (!isLoading)
        LoadInterstitial();
}

void InterstitialAdManager::RegisterEvents(const std::shared_ptr<InterstitialAd>& ad) {
    // The listeners are kept by the advert itself, so a shared pointer in them would form a cycle
    // and keep it alive. An advert already freed locks to null, which CleanupAndPreload accepts.
    std::weak_ptr<InterstitialAd> weak = ad;
    ad->onOpened.AddListener([] { Log::Info("[Interstitial] Opened."); }, this);
    ad->onClosed.AddListener(
        [this, weak] {
            Log::Info("[Interstitial] Closed. Destroy & preload lagi.");
            AdGone(weak.lock());
        },
        this);
    ad->onFailedToShow.AddListener(
        [this, weak](AdError error) {
            Log::Warning(engine::Format("[Interstitial] Failed to show: {0}", error.message));
            AdGone(weak.lock());
        },
        this);
    ad->onImpressionRecorded.AddListener([] { Log::Info("[Interstitial] Impression recorded."); },
                                         this);
    ad->onClicked.AddListener([] { Log::Info("[Interstitial] Clicked."); }, this);
    ad->onPaid.AddListener(
        [](AdValue value) {
            Log::Info(engine::Format("[Interstitial] Paid event: {0} {1} (precision {2})",
                                     value.value_micros, value.currency_code,
                                     engine::AdPrecisionName(value.precision)));
        },
        this);
}

void InterstitialAdManager::AdGone(const std::shared_ptr<InterstitialAd>& ad) {
    CleanupAndPreload(ad);
    // Taken out of the member before it runs, so it runs once, and a continuation that calls
    // TryShow again can store a new one without losing it. A moved-from function has no specified
    // content, hence the explicit null.
    auto pending = std::move(_pendingAfterClose);
    _pendingAfterClose = nullptr;
    if (pending)
        pending();
}

void InterstitialAdManager::CleanupAndPreload(const std::shared_ptr<InterstitialAd>& ad) {
    if (ad) {
        ad->Destroy();
        if (interstitialAd == ad)
            interstitialAd.reset();
    }
    // Does nothing while a load is in flight, as when that load's start was what destroyed the
    // advert.
    LoadInterstitial();
}

}  // namespace game
