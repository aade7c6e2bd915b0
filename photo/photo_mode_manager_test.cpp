#include "photo/photo_mode_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "photo/photo_test_scene.h"
#include "platform/audio/audio_listener.h"
#include "platform/scene/time.h"
#include "platform/ui/slider.h"

namespace game {
namespace {

using engine::AudioListener;
using engine::GameObject;
using engine::Time;
using engine::Vector2;

class ManagerTest : public photo_test::PhotoTest {
  protected:
    ManagerTest() {
        gameUi = world().CreateObject("GameUi", canvas->transform());
        photoUi = world().CreateObject("PhotoUi", canvas->transform());
        photoUi->SetActive(false);
        rig = MakePhotoCamera(false);
        mixer = test.assets().Load<engine::AudioMixer>("test/audio/Mixer.json");
        // 9600 mono samples at 48000 Hz last 0.2 s, so the 0.3 s steps in the shutter tests run
        // past the end of the sound.
        clip = engine::AudioClip::Create("shot", 1, 48000, std::vector<float>(9600, 0.1f));
    }

    // A manager whose fields are set before its first frame.
    PhotoModeManager* Make(const std::function<void(PhotoModeManager&)>& setup = {}) {
        auto* m = world().CreateObject("PhotoMode")->AddComponent<PhotoModeManager>();
        m->photoCam = rig;
        m->playerTruck = truck->transform();
        // The null entry makes nearly every test also check that an empty slot in the list is
        // skipped.
        m->showOnPhotoMode = {photoUi, nullptr};
        m->hideOnPhotoMode = {gameUi};
        // Runs after the defaults and before the frame, so a test can override any field, even set
        // the camera to null, in time for start-up to see it.
        if (setup)
            setup(*m);
        Frame();
        return m;
    }
    void UseSnapshots(PhotoModeManager& m) {
        m.masterMixer = mixer;
        m.normalSnapshot = mixer->FindSnapshot("Normal");
        m.photoModeSnapshot = mixer->FindSnapshot("Photo");
    }
    float MasterDb() {
        float db = 0;
        EXPECT_TRUE(mixer->GetFloat("MasterVolume", db));
        return db;
    }

    GameObject* gameUi = nullptr;
    GameObject* photoUi = nullptr;
    OrbitPhotoCamera* rig = nullptr;
    engine::Ref<engine::AudioMixer> mixer;
    std::unique_ptr<engine::AudioClip> clip;
};

TEST_F(ManagerTest, ARoundTripPutsTimeInterfacesCameraAndSoundBackAsTheyWere) {
    int entered = 0, exited = 0;
    PhotoModeManager* m = Make([&](PhotoModeManager& p) {
        p.onEnterPhotoMode.AddListener([&] { ++entered; });
        p.onExitPhotoMode.AddListener([&] { ++exited; });
    });
    EXPECT_EQ(rig->target, truck->transform());
    AudioListener::SetVolume(0.7f);
    for (float scale : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(scale);
        Time::SetTimeScale(scale);
        m->ExitPhotoMode();  // off: nothing
        m->EnterPhotoMode();
        m->EnterPhotoMode();  // on: the stored time scale stays
        EXPECT_TRUE(m->isPhotoMode());
        EXPECT_EQ(Time::TimeScale(), 0);
        EXPECT_TRUE(photoUi->ActiveSelf());
        EXPECT_FALSE(gameUi->ActiveSelf());
        EXPECT_TRUE(rig->gameObject()->ActiveSelf());
        EXPECT_TRUE(AudioListener::pause());
        EXPECT_EQ(AudioListener::volume(), 0);
        Frame(3);
        m->TogglePhotoMode();
        EXPECT_FALSE(m->isPhotoMode());
        EXPECT_EQ(Time::TimeScale(), scale);
        EXPECT_FALSE(photoUi->ActiveSelf());
        EXPECT_TRUE(gameUi->ActiveSelf());
        EXPECT_FALSE(rig->gameObject()->ActiveSelf());
        EXPECT_FALSE(AudioListener::pause());
        EXPECT_FLOAT_EQ(AudioListener::volume(), 0.7f);
    }
    EXPECT_EQ(entered, 3);
    EXPECT_EQ(exited, 3);
    // The toggle key.
    input.TapKey(engine::KeyCode::P);
    Frame();
    EXPECT_TRUE(m->isPhotoMode());
    input.TapKey(engine::KeyCode::P);
    Frame();
    EXPECT_FALSE(m->isPhotoMode());
}

TEST_F(ManagerTest, StartingInPhotoModeLeavesTheTimeScaleAndRaisesNoEvent) {
    int entered = 0;
    Time::SetTimeScale(0.5f);
    PhotoModeManager* m = Make([&](PhotoModeManager& p) {
        p.startInPhotoMode = true;
        p.onEnterPhotoMode.AddListener([&] { ++entered; });
    });
    EXPECT_TRUE(m->isPhotoMode());
    EXPECT_TRUE(photoUi->ActiveSelf());
    EXPECT_TRUE(rig->gameObject()->ActiveSelf());
    EXPECT_EQ(AudioListener::volume(), 0);
    EXPECT_EQ(Time::TimeScale(), 0.5f);
    EXPECT_EQ(entered, 0);
    m->ExitPhotoMode();
    EXPECT_EQ(Time::TimeScale(), 1);
}

TEST_F(ManagerTest, TheFirstAudioWayThatAppliesIsTheOnlyOneUsed) {
    // Snapshots: the listener is never touched.
    PhotoModeManager* m = Make([&](PhotoModeManager& p) { UseSnapshots(p); });
    m->EnterPhotoMode();
    // Ten frames of 1/60 s are about 0.17 s, longer than the default 0.05 s snapshot transition.
    Frame(10);
    EXPECT_FLOAT_EQ(MasterDb(), -80);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(AudioListener::volume(), 1);
    m->ExitPhotoMode();
    Frame(10);
    EXPECT_FLOAT_EQ(MasterDb(), 0);
    engine::Destroy(m->gameObject());

    // The exposed parameter, back to the value read at set-up.
    mixer->SetFloat("MasterVolume", -3);
    m = Make([&](PhotoModeManager& p) { p.masterMixer = mixer; });
    EXPECT_TRUE(m->hadMixerParam());
    m->EnterPhotoMode();
    EXPECT_FLOAT_EQ(MasterDb(), -80);
    EXPECT_EQ(AudioListener::volume(), 1);
    m->ExitPhotoMode();
    EXPECT_FLOAT_EQ(MasterDb(), -3);
    engine::Destroy(m->gameObject());

    // A mixer without the parameter and a snapshot missing: the listener.
    m = Make([&](PhotoModeManager& p) {
        p.masterMixer = mixer;
        p.masterVolumeParam = "Missing";
        // One snapshot alone does not count as the snapshot way, and the parameter name fails too,
        // which leaves the listener. With pausing off, only its volume changes.
        p.normalSnapshot = mixer->FindSnapshot("Normal");
        p.pauseAllAudio = false;
    });
    EXPECT_FALSE(m->hadMixerParam());
    m->EnterPhotoMode();
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(AudioListener::volume(), 0);
    // Still the -3 left by the previous section, which shows that the mixer was not written.
    EXPECT_FLOAT_EQ(MasterDb(), -3);
    m->ExitPhotoMode();
    EXPECT_EQ(AudioListener::volume(), 1);
}

TEST_F(ManagerTest, ANegativeTransitionSwitchesTheSnapshotAtOnce) {
    PhotoModeManager* m = Make([&](PhotoModeManager& p) {
        UseSnapshots(p);
        p.audioTransitionSeconds = -1;
    });
    m->EnterPhotoMode();
    // Checked without stepping a frame, so the level must have been reached inside the call
    // itself.
    EXPECT_FLOAT_EQ(MasterDb(), -80);
}

TEST_F(ManagerTest, AManagerDestroyedInPhotoModeGivesBackTimeAndSound) {
    for (bool mixerWay : {false, true}) {
        SCOPED_TRACE(mixerWay);
        Time::SetTimeScale(0.8f);
        PhotoModeManager* m = Make([&](PhotoModeManager& p) {
            if (mixerWay)
                p.masterMixer = mixer;
        });
        m->EnterPhotoMode();
        engine::Destroy(m->gameObject());
        Frame();
        EXPECT_FLOAT_EQ(Time::TimeScale(), 0.8f);
        EXPECT_FALSE(AudioListener::pause());
        EXPECT_EQ(AudioListener::volume(), 1);
        EXPECT_FLOAT_EQ(MasterDb(), 0);
    }
}

TEST_F(ManagerTest, SlidersShowTheCameraAndDriveIt) {
    auto slider = [&](const char* name) {
        return MakeControl({500, 500}, {300, 40}, name)->AddComponent<engine::Slider>();
    };
    engine::Slider* zoom = slider("Zoom");
    engine::Slider* fov = slider("Fov");
    engine::Slider* height = slider("Height");
    engine::Slider* side = slider("Side");
    rig->distance = 16;
    rig->heightOffset = 5;
    rig->GetComponent<engine::Camera>()->fieldOfView = 90;
    rig->cam = rig->GetComponent<engine::Camera>();
    int changes = 0;
    zoom->onValueChanged.AddListener([&](float) { ++changes; });
    PhotoModeManager* m = Make([&](PhotoModeManager& p) {
        p.zoomSlider01 = zoom;
        p.fovSlider = fov;
        p.heightSlider01 = height;
        p.xSlider01 = side;
    });
    EXPECT_FLOAT_EQ(zoom->value(), 0.5f);
    EXPECT_FLOAT_EQ(fov->MinValue(), 20);
    EXPECT_FLOAT_EQ(fov->value(), 80);  // the slider keeps to its range
    EXPECT_FLOAT_EQ(height->value(), 1);
    EXPECT_FLOAT_EQ(side->value(), 0.5f);
    EXPECT_EQ(changes, 0);

    m->EnterPhotoMode();
    zoom->SetValue(1);
    fov->SetValue(30);
    EXPECT_FLOAT_EQ(rig->targetDistance(), 2);
    EXPECT_FLOAT_EQ(rig->cam->fieldOfView, 30);
    Frame(120);
    m->ExitPhotoMode();
    rig->minDistance = rig->maxDistance = 4;
    rig->minHeight = rig->maxHeight = 1;
    m->EnterPhotoMode();  // refreshed without their events
    EXPECT_FLOAT_EQ(zoom->value(), 1);
    EXPECT_FLOAT_EQ(height->value(), 0);
    EXPECT_EQ(changes, 1);
}

TEST_F(ManagerTest, WithoutAPhotoCameraPhotoModeStillFreezesSwapsAndSilences) {
    PhotoModeManager* m = Make([&](PhotoModeManager& p) { p.photoCam = nullptr; });
    m->EnterPhotoMode();
    EXPECT_EQ(Time::TimeScale(), 0);
    EXPECT_TRUE(photoUi->ActiveSelf());
    EXPECT_EQ(AudioListener::volume(), 0);
    EXPECT_FALSE(rig->gameObject()->ActiveSelf());
}

TEST_F(ManagerTest, TheShutterSoundLiftsTheListenerSilenceForItsLength) {
    PhotoModeManager* m = Make([&](PhotoModeManager& p) { p.shotSfx = clip.get(); });
    ASSERT_TRUE(m->shotSource());
    EXPECT_EQ(m->shotSource()->gameObject()->name(), "_PhotoModeSFX");
    EXPECT_TRUE(m->shotSource()->ignoreListenerPause);
    AudioListener::SetVolume(0.6f);
    m->EnterPhotoMode();
    m->OnShot();
    EXPECT_TRUE(m->unmuteRunning());
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_TRUE(m->shotSource()->IsPlaying());
    // A second press during the wait starts nothing new: the volume is not 0.
    Frame(3);
    m->OnShot();
    test.StepSeconds(0.3f);
    EXPECT_FALSE(m->unmuteRunning());
    EXPECT_EQ(AudioListener::volume(), 0);
    // Leaving during the wait: the routine's end gives back the volume from before.
    m->OnShot();
    m->ExitPhotoMode();
    test.StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.6f);
    // Outside photo mode, and without a clip, nothing is lifted.
    m->OnShot();
    EXPECT_FALSE(m->unmuteRunning());
    m->shotSfx = nullptr;
    m->EnterPhotoMode();
    m->OnShot();
    EXPECT_FALSE(m->unmuteRunning());
    EXPECT_EQ(AudioListener::volume(), 0);
}

TEST_F(ManagerTest, AShutterPressInSnapshotModeNeverLeavesTheGameSilent) {
    PhotoModeManager* m = Make([&](PhotoModeManager& p) {
        UseSnapshots(p);
        p.shotSfx = clip.get();
    });
    m->EnterPhotoMode();
    // Lets the fade to -80 finish, so that the -6 read after the press comes from the lift and not
    // from a fade still under way.
    Frame(10);
    m->OnShot();
    EXPECT_FLOAT_EQ(MasterDb(), -6);
    test.StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(MasterDb(), -80);
    m->OnShot();
    m->ExitPhotoMode();  // during the lift
    // Long enough for the rest of the 0.2 s lift and the transition back. A lift that ended by
    // restoring -80 after the exit would leave the game silent, and this check would catch it.
    test.StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(MasterDb(), 0);
}

}  // namespace
}  // namespace game
