#include "platform/audio/audio_listener.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/audio/audio_test_fixture.h"
#include "platform/core/log.h"
#include "platform/scene/time.h"

namespace engine {
namespace {

class AudioListenerTest : public AudioTest {};

TEST_F(AudioListenerTest, PauseHoldsAllButTheSourcesThatIgnoreIt) {
    AudioSource* music = MakeSource("Music");
    music->clip = tone.get();
    music->loop = true;
    music->Play();
    AudioSource* shutter = MakeSource("Shutter");
    shutter->clip = tone.get();
    shutter->loop = true;
    shutter->ignoreListenerPause = true;
    shutter->Play();
    test.Step(5, 0.02f);

    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
    test.Step(10, 0.02f);
    const VoiceInfo held = OnlyVoice(music);
    EXPECT_TRUE(held.paused);
    EXPECT_FLOAT_EQ(held.gain, 0);
    EXPECT_NEAR(held.time, 0.1, 1e-4);
    EXPECT_TRUE(music->IsPlaying());  // held, not stopped
    const VoiceInfo free = OnlyVoice(shutter);
    EXPECT_FALSE(free.paused);
    EXPECT_FLOAT_EQ(free.gain, 1);
    EXPECT_NEAR(free.time, 0.3, 1e-4);

    // Played while paused: waits at its start.
    AudioSource* late = MakeSource("Late");
    late->clip = tone.get();
    late->Play();
    test.Step(5, 0.02f);
    EXPECT_NEAR(OnlyVoice(late).time, 0.0, 1e-9);

    AudioListener::SetPause(false);
    test.Step(5, 0.02f);
    EXPECT_FALSE(OnlyVoice(music).paused);
    EXPECT_NEAR(OnlyVoice(music).time, 0.2, 1e-4);
    EXPECT_NEAR(OnlyVoice(late).time, 0.1, 1e-4);
}

TEST_F(AudioListenerTest, VolumeScalesEverySourceIncludingThoseIgnoringThePause) {
    AudioSource* a = MakeSource("A");
    a->clip = tone.get();
    a->volume = 0.5f;
    a->Play();
    AudioSource* b = MakeSource("B");
    b->clip = tone.get();
    b->ignoreListenerPause = true;
    b->Play();
    struct Case {
        float set;
        float volume;
    };
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0, 0}, Case{2, 1}, Case{-1, 0}, Case{1, 1}}) {
        AudioListener::SetVolume(c.set);
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.volume) << c.set;
        EXPECT_FLOAT_EQ(OnlyVoice(a).gain, 0.5f * c.volume) << c.set;
        EXPECT_FLOAT_EQ(OnlyVoice(b).gain, c.volume) << c.set;
    }
    AudioListener::SetVolume(0.25f);
    LogCapture log;
    Log::SetTerminalOutput(false);
    AudioListener::SetVolume(std::numeric_limits<float>::quiet_NaN());
    Log::SetTerminalOutput(true);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(AudioListenerTest, TheTimeScaleDoesNotPauseSound) {
    AudioSource* s = MakeSource("Engine");
    s->clip = tone.get();
    s->loop = true;
    s->Play();
    Time::SetTimeScale(0);
    test.Step(10, 0.02f);
    EXPECT_NEAR(s->time(), 0.2f, 1e-4);
    EXPECT_FALSE(OnlyVoice(s).paused);
}

TEST_F(AudioListenerTest, TheFirstEnabledListenerHearsAndASecondIsWarnedAbout) {
    EXPECT_EQ(audio.listener(), listener);
    GameObject* other = GameObject::Create("Other ears");
    other->transform()->SetPosition({0, 0, 100});
    LogCapture log;
    Log::SetTerminalOutput(false);
    AudioListener* second = other->AddComponent<AudioListener>();
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "another listener"));
    EXPECT_EQ(audio.listener(), listener);

    AudioSource* s = MakeSource("Far", {0, 0, 100});
    s->clip = tone.get();
    s->spatialBlend = 1;
    s->minDistance = 10;
    s->Play();
    EXPECT_NEAR(OnlyVoice(s).gain, 0.1f, 1e-5);
    listener_object->SetActive(false);
    EXPECT_EQ(audio.listener(), second);
    EXPECT_NEAR(OnlyVoice(s).gain, 1.0f, 1e-5);
    Destroy(other);
    EXPECT_EQ(audio.listener(), nullptr);  // the origin hears
    EXPECT_NEAR(OnlyVoice(s).gain, 0.1f, 1e-5);
}

TEST(AudioListenerStatics, WithoutAnEngineTheyReadDefaultsAndIgnoreWrites) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    AudioListener::SetPause(true);
    AudioListener::SetVolume(0.5f);
    Log::SetTerminalOutput(true);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
}

TEST(AudioListenerStatics, EachEngineStartsUnpausedAtFullVolume) {
    {
        TestEngine first;
        AudioListener::SetPause(true);
        AudioListener::SetVolume(0);
    }
    TestEngine second;
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
}

}  // namespace
}  // namespace engine
