#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "photo/orbit_photo_camera.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/input/key_code.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/slider.h"

namespace game {

// Puts the game into photo mode and takes it back out: the time scale goes to 0, the photo
// interface replaces the game's, the world's sound is silenced (mixer snapshots, else an exposed
// mixer parameter, else the listener) and the orbit photo camera comes on around the truck.
// The shutter plays its sound, lifting the silence for its length, and takes a photo: the
// interface is hidden, the photo camera renders at superSize times the screen, and the PNG goes
// into the phone's picture gallery (the desktop media store puts it in the pictures folder).
//
// Beyond the plain steps: a manager destroyed in photo mode gives back the time scale and the
// sound; a shutter press while a photo is being taken takes no second one; a photo larger than
// the largest render target, or than memory allows, fails as a failed render; the photo camera's
// picture is drawn in tiles over several frames while the game stands still, from the camera's
// pose and view at the shutter (the tiles left all at once when the game is about to move on),
// so no frame draws the whole photo; the PNG is encoded on worker threads while frames go on.
class PhotoModeManager : public engine::Component {
  public:
    engine::Ref<engine::Canvas> rootCanvas;
    engine::Ref<OrbitPhotoCamera> photoCam;
    engine::Ref<engine::Transform> playerTruck;

    std::vector<engine::Ref<engine::GameObject>> showOnPhotoMode;
    std::vector<engine::Ref<engine::GameObject>> hideOnPhotoMode;

    engine::Ref<engine::Slider> zoomSlider01;
    engine::Ref<engine::Slider> fovSlider;
    engine::Ref<engine::Slider> heightSlider01;
    engine::Ref<engine::Slider> xSlider01;
    engine::Ref<engine::Button> shotButton;
    engine::Ref<engine::Button> exitButton;

    engine::KeyCode toggleKey = engine::KeyCode::P;
    bool startInPhotoMode = false;
    int superSize = 1;

    std::string androidAlbumName = "YourGameName";

    bool pauseAllAudio = true;
    bool muteAllAudio = true;
    engine::Ref<engine::AudioMixer> masterMixer;
    std::string masterVolumeParam = "MasterVolume";
    float photoModeVolumeDb = -80;
    float audioTransitionSeconds = 0.05f;
    engine::Ref<engine::AudioMixerSnapshot> normalSnapshot;
    engine::Ref<engine::AudioMixerSnapshot> photoModeSnapshot;

    engine::Ref<engine::AudioClip> shotSfx;
    float shotSfxVolume = 1;
    bool playShotSfxEvenIfMuted = true;
    bool temporarilyUnmuteForSfx = true;
    float temporaryUnmuteDb = -6;

    engine::Event<> onEnterPhotoMode;
    engine::Event<> onExitPhotoMode;
    engine::Event<> onShot;

    static constexpr const char* kDefaultAlbum = "YourGameName";

    // What a spawner does when it places the truck: the truck to photograph, and the photo
    // camera's target when there is a photo camera. For scene bindings (the driving interface's
    // onTruckBound).
    void SetPlayerTruck(engine::GameObject* truck);

    void EnterPhotoMode();
    void ExitPhotoMode();
    void TogglePhotoMode();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Run-time state, for tests.
    bool isPhotoMode() const { return _isPhotoMode; }
    float prevTimeScale() const { return _prevTimeScale; }
    bool hadMixerParam() const { return _hadMixerParam; }
    float prevMixerVolDb() const { return _prevMixerVolDb; }
    float prevListenerVolume() const { return _prevListenerVolume; }
    engine::AudioSource* shotSource() const { return _shotAS.get(); }
    bool unmuteRunning() const { return _unmuteCo.running(); }
    bool capturing() const { return _capturing; }
    // The shutter button's click: the sound, then one capture (none while one runs).
    void OnShot();

    static void Fields(engine::TypeBuilder<PhotoModeManager>& t);

  private:
    void ApplyPhotoModeState(bool enable, bool affectTimeScale);
    void ApplyAudioState(bool enable);
    static void SetObjectsActive(const std::vector<engine::Ref<engine::GameObject>>& list,
                                 bool active);
    void RefreshSliders(bool setRanges);

    void PlayShotSfx();
    void EnsureShotAudioSource();
    engine::Routine TemporaryUnmuteMixerForSfx(float duration);
    engine::Routine TemporaryUnmuteListenerForSfx(float duration);
    engine::Routine CaptureRoutine();
    engine::Routine EnsureLegacyStoragePermissionIfNeeded();
    void RestoreUI(bool canvasWasEnabled);

    bool _isPhotoMode = false;
    float _prevTimeScale = 1;
    bool _prevListenerPause = false;
    float _prevListenerVolume = 1;
    float _prevMixerVolDb = 0;
    bool _hadMixerParam = false;
    engine::Ref<engine::AudioSource> _shotAS;
    engine::Ref<engine::GameObject> _shotASObj;
    engine::RoutineHandle _unmuteCo;
    bool _capturing = false;
};

}  // namespace game
