#include "photo/photo_mode_manager.h"

#include <cmath>
#include <limits>
#include <memory>

#include "photo/media_store_saver.h"
#include "photo/photo_capture.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/device/android_permission.h"
#include "platform/input/input.h"
#include "platform/input/screen.h"
#include "platform/render/png_encode_operation.h"
#include "platform/render/png_encoder.h"
#include "platform/scene/engine.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace game {

using engine::AudioListener;
namespace Log = engine::Log;

namespace {

constexpr const char* kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

// The first term is a fraction of `v` itself, so it never lets a nonzero value through; what
// decides is 8 times the smallest float, about 1.1e-44. 0 passes, 0.001 doesn't (its bound is
// 1e-9).
bool ApproximatelyZero(float v) {
    return std::fabs(v) <
           std::max(0.000001f * std::fabs(v), 8 * std::numeric_limits<float>::denorm_min());
}

// One step of taking the picture; a failure is a failed render, logged, and false.
template <class Step>
bool CaptureStep(Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        Log::Warning(std::string("[PhotoMode] Render capture failed: ") + e.what());
        return false;
    }
}

void SetUpSlider(engine::Slider& slider, float min, float max) {
    slider.SetMinValue(min);
    slider.SetMaxValue(max);
    slider.SetWholeNumbers(false);
}

}  // namespace

void PhotoModeManager::Fields(engine::TypeBuilder<PhotoModeManager>& t) {
    using C = PhotoModeManager;
    t.Field("rootCanvas", &C::rootCanvas);
    t.Field("photoCam", &C::photoCam);
    t.Field("playerTruck", &C::playerTruck);
    t.Field("showOnPhotoMode", &C::showOnPhotoMode);
    t.Field("hideOnPhotoMode", &C::hideOnPhotoMode);
    t.Field("zoomSlider01", &C::zoomSlider01);
    t.Field("fovSlider", &C::fovSlider);
    t.Field("heightSlider01", &C::heightSlider01);
    t.Field("xSlider01", &C::xSlider01);
    t.Field("shotButton", &C::shotButton);
    t.Field("exitButton", &C::exitButton);
    t.Field("toggleKey", &C::toggleKey);
    t.Field("startInPhotoMode", &C::startInPhotoMode);
    t.Field("superSize", &C::superSize);
    t.Field("androidAlbumName", &C::androidAlbumName);
    t.Field("pauseAllAudio", &C::pauseAllAudio);
    t.Field("muteAllAudio", &C::muteAllAudio);
    t.Field("masterMixer", &C::masterMixer);
    t.Field("masterVolumeParam", &C::masterVolumeParam);
    t.Field("photoModeVolumeDb", &C::photoModeVolumeDb);
    t.Field("audioTransitionSeconds", &C::audioTransitionSeconds);
    t.Field("normalSnapshot", &C::normalSnapshot);
    t.Field("photoModeSnapshot", &C::photoModeSnapshot);
    t.Field("shotSfx", &C::shotSfx);
    t.Field("shotSfxVolume", &C::shotSfxVolume);
    t.Field("playShotSfxEvenIfMuted", &C::playShotSfxEvenIfMuted);
    t.Field("temporarilyUnmuteForSfx", &C::temporarilyUnmuteForSfx);
    t.Field("temporaryUnmuteDb", &C::temporaryUnmuteDb);
    t.Field("onEnterPhotoMode", &C::onEnterPhotoMode);
    t.Field("onExitPhotoMode", &C::onExitPhotoMode);
    t.Field("onShot", &C::onShot);
    t.Method("SetPlayerTruck", &C::SetPlayerTruck);
    t.Method("EnterPhotoMode", &C::EnterPhotoMode);
    t.Method("ExitPhotoMode", &C::ExitPhotoMode);
    t.Method("TogglePhotoMode", &C::TogglePhotoMode);
}

ENGINE_REGISTER_COMPONENT(PhotoModeManager);

void PhotoModeManager::Start() {
    if (photoCam && playerTruck)
        photoCam->target = playerTruck;
    // The only call with true: it adds the sliders' listeners, and a second one would add them
    // again.
    RefreshSliders(true);
    if (shotButton)
        shotButton->onClick.AddListener(this, &PhotoModeManager::OnShot);
    if (exitButton)
        exitButton->onClick.AddListener(this, &PhotoModeManager::ExitPhotoMode);
    // Saved before the call at the end, which with photo mode off may write these values back to
    // the listener.
    _prevListenerPause = AudioListener::pause();
    _prevListenerVolume = AudioListener::volume();
    if (masterMixer) {
        float db = 0;
        _hadMixerParam = masterMixer->GetFloat(masterVolumeParam, db);
        if (_hadMixerParam)
            _prevMixerVolDb = db;
    }
    EnsureShotAudioSource();
    ApplyPhotoModeState(startInPhotoMode, false);
}

void PhotoModeManager::SetPlayerTruck(engine::GameObject* truck) {
    playerTruck = truck ? truck->transform() : nullptr;
    if (photoCam && playerTruck)
        photoCam->target = playerTruck;
}

// The camera's read-backs give the sliders' values: the fraction of each within its limits.
void PhotoModeManager::RefreshSliders(bool setRanges) {
    if (!photoCam)
        return;
    OrbitPhotoCamera& c = *photoCam;
    // SetValueWithoutNotify moves the handle only; a notification would send the read-back value
    // to the camera as if the player had dragged.
    if (zoomSlider01) {
        if (setRanges) {
            SetUpSlider(*zoomSlider01, 0, 1);
            zoomSlider01->onValueChanged.AddListener(photoCam.get(), &OrbitPhotoCamera::SetZoom01);
        }
        zoomSlider01->SetValueWithoutNotify(c.GetZoom01());
    }
    // This slider carries the field of view itself, between minFov and maxFov, not a fraction.
    if (fovSlider && c.cam) {
        if (setRanges) {
            SetUpSlider(*fovSlider, c.minFov, c.maxFov);
            fovSlider->onValueChanged.AddListener(photoCam.get(), &OrbitPhotoCamera::SetFOV);
        }
        fovSlider->SetValueWithoutNotify(c.cam->fieldOfView);
    }
    if (heightSlider01) {
        if (setRanges) {
            SetUpSlider(*heightSlider01, 0, 1);
            heightSlider01->onValueChanged.AddListener(photoCam.get(),
                                                       &OrbitPhotoCamera::SetHeight01);
        }
        heightSlider01->SetValueWithoutNotify(c.GetHeight01());
    }
    if (xSlider01) {
        if (setRanges) {
            SetUpSlider(*xSlider01, 0, 1);
            xSlider01->onValueChanged.AddListener(photoCam.get(), &OrbitPhotoCamera::SetX01);
        }
        xSlider01->SetValueWithoutNotify(c.GetX01());
    }
}

void PhotoModeManager::Update() {
    if (engine::Input::GetKeyDown(toggleKey))
        TogglePhotoMode();
}

void PhotoModeManager::OnDestroy() {
    // Leaving the scene from photo mode must not leave the next one frozen and silent.
    if (!_isPhotoMode)
        return;
    _isPhotoMode = false;
    engine::Time::SetTimeScale(_prevTimeScale);
    ApplyAudioState(false);
}

void PhotoModeManager::EnterPhotoMode() {
    if (_isPhotoMode)
        return;
    _prevTimeScale = engine::Time::TimeScale();
    ApplyPhotoModeState(true, true);
    RefreshSliders(false);
    onEnterPhotoMode.Invoke();
}

void PhotoModeManager::ExitPhotoMode() {
    if (!_isPhotoMode)
        return;
    ApplyPhotoModeState(false, true);
    onExitPhotoMode.Invoke();
}

void PhotoModeManager::TogglePhotoMode() {
    if (_isPhotoMode)
        ExitPhotoMode();
    else
        EnterPhotoMode();
}

void PhotoModeManager::ApplyPhotoModeState(bool enable, bool affectTimeScale) {
    _isPhotoMode = enable;
    if (affectTimeScale)
        engine::Time::SetTimeScale(enable ? 0 : _prevTimeScale);
    SetObjectsActive(showOnPhotoMode, enable);
    SetObjectsActive(hideOnPhotoMode, !enable);
    if (photoCam)
        photoCam->gameObject()->SetActive(enable);
    ApplyAudioState(enable);
}

void PhotoModeManager::ApplyAudioState(bool enable) {
    if (masterMixer && normalSnapshot && photoModeSnapshot) {
        (enable ? photoModeSnapshot : normalSnapshot)
            ->TransitionTo(std::max(0.0f, audioTransitionSeconds));
        return;
    }
    if (masterMixer && _hadMixerParam) {
        masterMixer->SetFloat(masterVolumeParam, enable ? photoModeVolumeDb : _prevMixerVolDb);
        return;
    }
    if (pauseAllAudio) {
        if (enable) {
            _prevListenerPause = AudioListener::pause();
            AudioListener::SetPause(true);
        } else {
            AudioListener::SetPause(_prevListenerPause);
        }
    }
    if (muteAllAudio) {
        if (enable) {
            _prevListenerVolume = AudioListener::volume();
            AudioListener::SetVolume(0);
        } else {
            AudioListener::SetVolume(_prevListenerVolume);
        }
    }
}

void PhotoModeManager::SetObjectsActive(const std::vector<engine::Ref<engine::GameObject>>& list,
                                        bool active) {
    for (const auto& object : list)
        if (object)
            object->SetActive(active);
}

// ---- shutter ----

void PhotoModeManager::OnShot() {
    PlayShotSfx();
    // A second capture would find the interface already hidden and never bring it back.
    if (!_capturing)
        StartRoutine(CaptureRoutine());
}

// Called from Start and before each sound, and builds the source once. It is 2D and ignores the
// listener's pause, or pauseAllAudio would silence the shutter as well.
void PhotoModeManager::EnsureShotAudioSource() {
    if (_shotAS)
        return;
    engine::GameObject* holder =
        engine::World::Current()->CreateObject("_PhotoModeSFX", transform());
    _shotASObj = holder;
    engine::AudioSource* source = holder->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->loop = false;
    source->spatialBlend = 0;
    source->ignoreListenerPause = true;
    source->volume = shotSfxVolume;
    if (masterMixer) {
        const auto groups = masterMixer->FindMatchingGroups("Master");
        if (!groups.empty())
            source->outputAudioMixerGroup = groups.front();
    }
    _shotAS = source;
}

void PhotoModeManager::PlayShotSfx() {
    if (!shotSfx)
        return;
    EnsureShotAudioSource();
    _shotAS->clip = shotSfx;
    _shotAS->volume = shotSfxVolume;
    // Raises the level for the length of the sound: the mixer's parameter if it has one, else the
    // listener's volume if that is 0. Both need photo mode, where the level is lowered.
    if (playShotSfxEvenIfMuted && temporarilyUnmuteForSfx) {
        if (masterMixer && _hadMixerParam && _isPhotoMode) {
            // An earlier unmute still waiting would silence this sound before its end.
            StopRoutine(_unmuteCo);
            _unmuteCo = StartRoutine(TemporaryUnmuteMixerForSfx(shotSfx->length()));
        } else if (muteAllAudio && ApproximatelyZero(AudioListener::volume()) && _isPhotoMode) {
            StopRoutine(_unmuteCo);
            _unmuteCo = StartRoutine(TemporaryUnmuteListenerForSfx(shotSfx->length()));
        }
    }
    _shotAS->Play();
}

engine::Routine PhotoModeManager::TemporaryUnmuteMixerForSfx(float duration) {
    const float silent = photoModeVolumeDb;
    if (masterMixer)
        masterMixer->SetFloat(masterVolumeParam, temporaryUnmuteDb);
    // Real seconds, because photo mode sets the time scale to 0 and a scaled wait would not end. A
    // clip of 0.5 s gives 0.52 s.
    co_await engine::WaitForSecondsRealtime(std::max(0.01f, duration + 0.02f));
    // If photo mode ended during the wait, the level is ApplyAudioState's to set, so it is left
    // alone.
    if (_isPhotoMode && masterMixer)
        masterMixer->SetFloat(masterVolumeParam, silent);
    _unmuteCo = {};
}

engine::Routine PhotoModeManager::TemporaryUnmuteListenerForSfx(float duration) {
    AudioListener::SetVolume(1);
    co_await engine::WaitForSecondsRealtime(std::max(0.01f, duration + 0.02f));
    AudioListener::SetVolume(_isPhotoMode ? 0 : _prevListenerVolume);
    _unmuteCo = {};
}

// ---- capture ----

engine::Routine PhotoModeManager::EnsureLegacyStoragePermissionIfNeeded() {
    if (MediaStoreSaver::GetAndroidApiLevel() >= 29) {
        Log::Info("[PhotoMode] SDK >= 29, no runtime storage permission needed.");
        co_return;
    }
    if (engine::AndroidPermission::HasUserAuthorizedPermission(kWriteExternalStorage)) {
        Log::Info("[PhotoMode] Legacy WRITE_EXTERNAL_STORAGE already granted.");
        co_return;
    }
    Log::Info("[PhotoMode] Requesting WRITE_EXTERNAL_STORAGE permission...");
    engine::AndroidPermission::RequestUserPermission(kWriteExternalStorage);
    // Two frames pass and the answer isn't read here: a refusal shows up later as a failed save.
    co_await engine::NextFrame();
    co_await engine::NextFrame();
}

void PhotoModeManager::RestoreUI(bool canvasWasEnabled) {
    if (rootCanvas) {
        rootCanvas->SetEnabled(canvasWasEnabled);
        return;
    }
    SetObjectsActive(showOnPhotoMode, _isPhotoMode);
    SetObjectsActive(hideOnPhotoMode, !_isPhotoMode);
}

engine::Routine PhotoModeManager::CaptureRoutine() {
    _capturing = true;
    // Also when the routine is stopped half way (its object deactivated).
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{_capturing};

    bool canvasWasEnabled = false;
    if (rootCanvas) {
        canvasWasEnabled = rootCanvas->enabled();
        rootCanvas->SetEnabled(false);
    } else {
        SetObjectsActive(showOnPhotoMode, false);
        SetObjectsActive(hideOnPhotoMode, false);
    }
    co_await engine::WaitForEndOfFrame();
    Log::Info("[PhotoMode] Start save. persistentDataPath=" +
              engine::Engine::Current().DataFolder().string());
    Log::Info("[PhotoMode] Runtime platform Android. Will try MediaStore...");
    co_await EnsureLegacyStoragePermissionIfNeeded();

    const int w = engine::Screen::width(), h = engine::Screen::height();
    const int ss = std::max(1, superSize);
    // The photo camera's picture is drawn a tile of half the screen a frame, from the pose and
    // view it has now, while the game stands still; a game that would move on before the next
    // frame gets the tiles left drawn at once. Their pixels come back from the driver in later
    // frames and are put together as they come.
    std::unique_ptr<TiledCapture> tiles;
    std::shared_ptr<engine::PixelReadOperation> read;
    CaptureStep([&] {
        if (photoCam && photoCam->cam)
            tiles = std::make_unique<TiledCapture>(*photoCam->cam, w, h, ss);
        else
            read = PhotoCapture::StartFromScreen(w, h);
    });
    while (tiles) {
        if (!CaptureStep([&] {
                tiles->DrawNext(engine::Time::TimeScale() != 0);
                tiles->Gather();
            }))
            tiles.reset();
        else if (!tiles->drawn())
            co_await engine::WaitForEndOfFrame();
        else
            break;
    }
    const std::time_t taken = std::time(nullptr);
    PhotoPicture picture;
    if (tiles) {
        bool ok = true;
        for (size_t i = 0; ok && i < tiles->reads().size(); ++i) {
            co_await engine::WaitFor(tiles->reads()[i]);
            ok = CaptureStep([&] { tiles->Gather(); });
        }
        if (ok)
            CaptureStep([&] { picture = tiles->Picture(); });
    } else if (read) {
        co_await engine::WaitFor(read);
        CaptureStep([&] { picture = PhotoCapture::Picture(*read); });
    }

    // The encoding runs on two encode workers; frames go on meanwhile, the driver keeping the
    // other cores to draw them.
    std::vector<uint8_t> png;
    if (!picture.empty()) {
        const std::shared_ptr<engine::PngEncodeOperation> encode =
            engine::PngEncoder::Current()->EncodeAsync(picture.width, picture.height, 3,
                                                       std::move(picture.rgb), {}, 2);
        co_await engine::WaitFor(encode);
        if (encode->ok())
            png = std::move(encode->png());
        else
            Log::Warning("[PhotoMode] Render capture failed: " + encode->error());
    }
    if (png.empty()) {
        Log::Warning("[PhotoMode] No image bytes to save.");
        RestoreUI(canvasWasEnabled);
        co_return;
    }

    const std::string name = MediaStoreSaver::DisplayName(taken);
    const std::string album = MediaStoreSaver::AlbumOrDefault(androidAlbumName);
    if (MediaStoreSaver::SaveToAndroidMediaStore(png, name, album)) {
        RestoreUI(canvasWasEnabled);
        Log::Info("[PhotoMode] Shot saved: " + name);
        onShot.Invoke();
    } else {
        Log::Error(
            "[PhotoMode] MediaStore FAILED. Not saving to persistentDataPath to avoid "
            "confusion.");
        RestoreUI(canvasWasEnabled);
    }
}

}  // namespace game
