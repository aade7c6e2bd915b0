#pragma once

#include <string>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace game {

// Covers the screen with a panel while there is no internet connection. It checks when enabled
// and then again `checkInterval` real seconds after each check has ended: a deep check asks
// `deepCheckUrl` over HTTP (online when it answers below 400 within the time-out), a shallow one
// trusts the reachability flag alone. It never touches the time scale or the sound, so the game
// runs on under the panel.
//
// $TRUCKGAME_CONNECTIVITY_URL, read at creation, overrides the scene's address, or with "off"
// turns the deep check off (so machines without internet, and tests, stay off the network).
class OfflineBlocker : public engine::Component {
  public:
    static constexpr const char* kDefaultDeepCheckUrl =
        "https://connectivitycheck.gstatic.com/generate_204";

    engine::Ref<engine::GameObject> offlinePanel;
    engine::Ref<engine::Text> statusText;
    engine::Ref<engine::Button> retryButton;
    engine::Ref<engine::Button> openSettingsButton;
    float checkInterval = 2;
    bool useDeepCheck = true;
    std::string deepCheckUrl = kDefaultDeepCheckUrl;
    int deepCheckTimeoutSec = 3;
    bool verboseLog = false;

    // Restarts the check loop, so that a check starts at once. A deep check that the old loop
    // started goes on and applies its own result when it ends.
    void ForceRecheckNow();
    // Opens the phone's wireless settings; a failure is a warning with verboseLog, else silent.
    void OpenNetworkSettings();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Run-time state, for tests.
    bool deepOnline() const { return _deepOnline; }
    bool loopRunning() const { return _loop.running(); }

    static void Fields(engine::TypeBuilder<OfflineBlocker>& t);

  private:
    engine::Routine CheckLoop();
    engine::Routine UpdatePanel();
    engine::Routine CheckDeepRoutine();
    bool CheckShallow();
    void SetPanelVisible(bool visible);
    engine::GameObject* CreateFallbackPanel();
    void SetStatus(const char* text);

    engine::RoutineHandle _loop;
    bool _deepOnline = false;
};

}  // namespace game
