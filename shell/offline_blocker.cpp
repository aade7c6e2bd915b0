#include "shell/offline_blocker.h"

#include <exception>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/device/java_object.h"
#include "platform/net/connectivity_check.h"
#include "platform/net/network_reachability.h"
#include "platform/net/web_request.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_builder.h"

namespace game {

namespace Log = engine::Log;
using engine::Reachability;

namespace {

constexpr const char* kNoNetwork =
    "Tidak ada koneksi jaringan.\nAktifkan Wi-Fi/data terlebih dahulu.";
constexpr const char* kNoInternet =
    "Tidak bisa terhubung ke internet.\nPeriksa jaringan Anda lalu coba lagi.";
constexpr const char* kShallowOffline =
    "Tidak ada koneksi internet.\nPeriksa Wi-Fi/data seluler Anda.";
constexpr const char* kFallbackText = "Tidak ada koneksi internet.\nPeriksa jaringan Anda.";

}  // namespace

void OfflineBlocker::Fields(engine::TypeBuilder<OfflineBlocker>& t) {
    using C = OfflineBlocker;
    t.Field("offlinePanel", &C::offlinePanel);
    t.Field("statusText", &C::statusText);
    t.Field("retryButton", &C::retryButton);
    t.Field("openSettingsButton", &C::openSettingsButton);
    t.Field("checkInterval", &C::checkInterval);
    t.Field("useDeepCheck", &C::useDeepCheck);
    t.Field("deepCheckUrl", &C::deepCheckUrl);
    t.Field("deepCheckTimeoutSec", &C::deepCheckTimeoutSec);
    t.Field("verboseLog", &C::verboseLog);
    t.Method("ForceRecheckNow", &C::ForceRecheckNow);
    t.Method("OpenNetworkSettings", &C::OpenNetworkSettings);
}

ENGINE_REGISTER_COMPONENT(OfflineBlocker);

// Must finish before the first check, which relies on the settings and panel prepared here.
void OfflineBlocker::Awake() {
    // The environment is read once and written over the fields. Later writes to the fields still
    // count, because each check reads them anew.
    const auto check = engine::ConnectivityCheck::FromEnvironment({useDeepCheck, deepCheckUrl});
    useDeepCheck = check.deep;
    deepCheckUrl = check.url;

    if (!offlinePanel) {
        Log::Warning(
            "[OfflineBlocker] offlinePanel belum diset. Script akan membuat panel minimal.");
        // Also points statusText at the new panel's label, replacing whatever was assigned.
        offlinePanel = CreateFallbackPanel();
    }
    // The last sibling is drawn on top, so the panel covers the other children of its parent.
    offlinePanel->transform()->SetAsLastSibling();
    if (retryButton)
        retryButton->onClick.AddListener(this, &OfflineBlocker::ForceRecheckNow);
    if (openSettingsButton)
        openSettingsButton->onClick.AddListener(this, &OfflineBlocker::OpenNetworkSettings);
}

void OfflineBlocker::OnEnable() {
    _loop = StartRoutine(CheckLoop());
}

// Stops the loop only. A check already started is a routine of its own, so it runs on and still
// applies its result.
void OfflineBlocker::OnDisable() {
    if (_loop)
        StopRoutine(_loop);
}

engine::GameObject* OfflineBlocker::CreateFallbackPanel() {
    using engine::UiBuilder::Child;
    using engine::UiBuilder::Place;
    engine::GameObject* panel = Child("OfflinePanel (Auto)", gameObject());
    // Anchors from 0 to 1 with no offset stretch the panel over its parent, whatever the parent's
    // size.
    Place(panel, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* image = panel->AddComponent<engine::Image>();
    image->color = {0, 0, 0, 0.6f};
    // The image catches touches, so controls beneath the panel do not receive them.
    image->raycastTarget = true;

    engine::GameObject* textObject = Child("Text", panel);
    Place(textObject, {0.1f, 0.1f}, {0.9f, 0.9f}, {0, 0}, {0, 0});
    auto* label = textObject->AddComponent<engine::Text>();
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->font = nullptr;  // the built-in font
    label->fontSize = 28;
    label->color = {1, 1, 1, 1};
    label->text = kFallbackText;

    statusText = label;
    // Hidden until a check has found the game offline.
    panel->SetActive(false);
    return panel;
}

// The pause is counted from the end of a check, not its start. With an interval of 2 s, a check
// that runs into its 3 s time-out puts 5 s between two starts. Real time keeps the loop going at
// time scale 0.
engine::Routine OfflineBlocker::CheckLoop() {
    for (;;) {
        const engine::RoutineHandle check = StartRoutine(UpdatePanel());
        co_await engine::WaitFor(check);
        co_await engine::WaitForSecondsRealtime(checkInterval);
    }
}

// Reads useDeepCheck on each round. During a deep check the panel keeps its previous state,
// because visibility is set only after the wait.
engine::Routine OfflineBlocker::UpdatePanel() {
    if (useDeepCheck) {
        const engine::RoutineHandle deep = StartRoutine(CheckDeepRoutine());
        co_await engine::WaitFor(deep);
        SetPanelVisible(!_deepOnline);
    } else {
        SetPanelVisible(!CheckShallow());
    }
}

engine::Routine OfflineBlocker::CheckDeepRoutine() {
    if (engine::NetworkReachability::Current() == Reachability::NotReachable) {
        if (verboseLog)
            Log::Info("[OfflineBlocker] Deep check skipped: NotReachable.");
        _deepOnline = false;
        SetStatus(kNoNetwork);
        co_return;
    }
    // Released when this routine ends or is dropped, which also ends a transfer in flight.
    engine::WebRequest request = engine::WebRequest::Get(deepCheckUrl);
    request.timeout = deepCheckTimeoutSec;
    co_await engine::WaitFor(request.SendWebRequest());
    _deepOnline = request.result() == engine::WebRequestResult::Success;
    if (verboseLog)
        Log::Info(engine::Format("[OfflineBlocker] Deep check result: {0}  code:{1}",
                                 _deepOnline ? "ONLINE" : "OFFLINE",
                                 static_cast<long long>(request.ResponseCode())));
    SetStatus(_deepOnline ? "" : kNoInternet);
}

// Judges by the reachability flag alone and needs no wait, so UpdatePanel can use the answer
// directly.
bool OfflineBlocker::CheckShallow() {
    const Reachability state = engine::NetworkReachability::Current();
    const bool online = state != Reachability::NotReachable;
    if (verboseLog)
        Log::Info(engine::Format("[OfflineBlocker] Shallow check: {0} ({1})",
                                 online ? "ONLINE" : "OFFLINE", engine::ReachabilityName(state)));
    SetStatus(online ? "" : kShallowOffline);
    return online;
}

void OfflineBlocker::SetPanelVisible(bool visible) {
    if (offlinePanel && offlinePanel->ActiveSelf() != visible)
        offlinePanel->SetActive(visible);
}

void OfflineBlocker::SetStatus(const char* text) {
    if (statusText)
        statusText->text = text;
}

void OfflineBlocker::ForceRecheckNow() {
    if (verboseLog)
        Log::Info("[OfflineBlocker] Force recheck.");
    // The old loop has to stop first, or two loops would go on checking side by side.
    if (_loop)
        StopRoutine(_loop);
    _loop = StartRoutine(CheckLoop());
}

void OfflineBlocker::OpenNetworkSettings() {
    try {
        // Handles are released as they go out of scope, on failure too.
        engine::JavaObject activity = engine::JavaObject::CurrentActivity();
        engine::JavaObject intent = engine::JavaObject::New(
            "android.content.Intent", {std::string("android.settings.WIRELESS_SETTINGS")});
        activity.Call("startActivity", {intent.arg()});
    } catch (const std::exception& e) {
        // The exception ends here, so a failed call does not escape into the button's click
        // handling.
        if (verboseLog)
            Log::Warning(std::string("[OfflineBlocker] Gagal buka pengaturan: ") + e.what());
    }
}

}  // namespace game
