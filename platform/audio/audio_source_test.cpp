#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/audio_test_fixture.h"
#include "platform/core/log.h"
#include "platform/scene/time.h"

namespace engine {
namespace {

class AudioSourceTest : public AudioTest {};

TEST_F(AudioSourceTest, ARunTimeSourceStartsWithTheUsualDefaults) {
    AudioSource* s = MakeSource("Plain");
    EXPECT_FALSE(s->clip);
    EXPECT_FALSE(s->loop);
    EXPECT_FLOAT_EQ(s->volume, 1);
    EXPECT_FLOAT_EQ(s->pitch, 1);
    EXPECT_FLOAT_EQ(s->spatialBlend, 0);
    EXPECT_TRUE(s->playOnAwake);
    EXPECT_FLOAT_EQ(s->minDistance, 1);
    EXPECT_FLOAT_EQ(s->maxDistance, 500);
    EXPECT_FLOAT_EQ(s->dopplerLevel, 1);
    EXPECT_FALSE(s->mute);
    EXPECT_FALSE(s->ignoreListenerPause);
    EXPECT_FALSE(s->outputAudioMixerGroup);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, PlayRunsTheClipOnceInRealTimeAndStopEndsIt) {
    Time::SetTimeScale(0);  // sound goes on at time scale 0
    AudioSource* s = MakeSource("Once");
    s->clip = tone.get();
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    VoiceInfo v = OnlyVoice(s);
    EXPECT_EQ(v.clip.get(), tone.get());
    EXPECT_FALSE(v.looping);
    EXPECT_FALSE(v.one_shot);
    EXPECT_FLOAT_EQ(v.gain, 1);
    EXPECT_FLOAT_EQ(v.pitch, 1);

    test.Step(15, 0.02f);  // 0.3 s
    EXPECT_NEAR(s->time(), 0.3f, 1e-3);
    EXPECT_TRUE(s->IsPlaying());
    test.Step(15, 0.02f);  // past the end at 0.5 s
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(VoicesOf(s).empty());

    s->Play();
    test.Step(5, 0.02f);
    s->Play();  // from the start again, one voice
    EXPECT_NEAR(s->time(), 0.0f, 1e-6);
    EXPECT_EQ(VoicesOf(s).size(), 1u);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(VoicesOf(s).empty());
}

TEST_F(AudioSourceTest, ALoopingClipWrapsWithoutAGapOrAJump) {
    auto loop_clip = MakeSine("loop", 480, 0.1f);  // 48 whole cycles in 4800 frames
    AudioSource* s = MakeSource("Loop");
    s->clip = loop_clip.get();
    s->loop = true;
    s->Play();
    std::vector<float> out(2 * 3 * 4800 + 2 * 77);
    audio.Render(out.data(), out.size() / 2);
    double worst = 0;
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const double expected =
            std::sin(2 * 3.14159265358979 * 480 * static_cast<double>(i) / 48000);
        worst = std::max(worst, std::fabs(out[2 * i] - expected));
        worst = std::max(worst, std::fabs(out[2 * i + 1] - expected));
    }
    EXPECT_LT(worst, 1e-3);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(s->time(), 77.0 / 48000, 1e-6);
    EXPECT_TRUE(OnlyVoice(s).looping);
}

TEST_F(AudioSourceTest, PitchChangesTheSpeedAndRatesAreConverted) {
    struct Case {
        float pitch;
        int clip_rate;
        float expected_seconds;  // after 0.1 s of output
    };
    // Pitch is limited to 0..3, so 7 plays at 3 and covers 0.3 s, while -1 becomes 0 and stands
    // still. NaN falls back to 1. The clip's rate must not matter: at 22050 Hz, 4800 output frames
    // advance 2205 clip frames, which is again 0.1 s.
    for (const Case& c :
         {Case{1, 48000, 0.1f}, Case{2, 48000, 0.2f}, Case{0.5f, 48000, 0.05f},
          Case{1, 22050, 0.1f}, Case{2, 44100, 0.2f}, Case{7, 48000, 0.3f},
          Case{std::numeric_limits<float>::quiet_NaN(), 48000, 0.1f}, Case{-1, 48000, 0.0f}}) {
        auto clip = MakeSine("c", 100, 1.0f, c.clip_rate);
        AudioSource* s = MakeSource("Pitch");
        s->clip = clip.get();
        s->pitch = c.pitch;
        s->Play();
        std::vector<float> out(2 * 4800);
        audio.Render(out.data(), 4800);
        EXPECT_NEAR(s->time(), c.expected_seconds, 1e-4) << c.pitch << " at " << c.clip_rate;
        s->Stop();
    }
    // Twice the pitch gives twice the frequency: count rising zero crossings.
    auto clip = MakeSine("c", 100, 1.0f);
    AudioSource* s = MakeSource("Octave");
    s->clip = clip.get();
    s->pitch = 2;
    s->Play();
    std::vector<float> out(2 * 4800);
    audio.Render(out.data(), 4800);
    int crossings = 0;
    for (size_t i = 1; i < 4800; ++i)
        crossings += out[2 * (i - 1)] < 0 && out[2 * i] >= 0;
    // 20 cycles start in 0.1 s; the one at 0 is no crossing.
    EXPECT_EQ(crossings, 19);
}

TEST_F(AudioSourceTest, OneShotsOverlapWithoutTouchingClipOrLoop) {
    auto hit = MakeSine("hit", 200, 0.2f);
    AudioSource* s = MakeSource("Shots");
    s->clip = tone.get();
    s->loop = true;
    s->volume = 0.8f;
    s->Play();
    s->PlayOneShot(hit.get(), 0.5f);
    // Puts 0.06 s between the two one-shots, so they can be told apart by time and end at
    // different steps.
    test.Step(3, 0.02f);
    s->PlayOneShot(hit.get(), 0.25f);
    EXPECT_EQ(s->clip.get(), tone.get());
    EXPECT_TRUE(s->loop);
    // Voices are listed in the order they started: the clip, then the two shots. Their gains are
    // volume times scale, 0.8 * 0.5 = 0.4 and 0.8 * 0.25 = 0.2.
    auto voices = VoicesOf(s);
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_FALSE(voices[0].one_shot);
    EXPECT_TRUE(voices[0].looping);
    EXPECT_FLOAT_EQ(voices[0].gain, 0.8f);
    EXPECT_TRUE(voices[1].one_shot);
    EXPECT_FALSE(voices[1].looping);
    EXPECT_FLOAT_EQ(voices[1].gain, 0.4f);
    EXPECT_NEAR(voices[1].time, 0.06, 1e-4);
    EXPECT_FLOAT_EQ(voices[2].gain, 0.2f);
    EXPECT_NEAR(voices[2].time, 0.0, 1e-6);
    ASSERT_GE(audio.played().size(), 3u);
    EXPECT_TRUE(audio.played().back().one_shot);
    EXPECT_FLOAT_EQ(audio.played().back().volume_scale, 0.25f);

    // The old clip voice is replaced by a new one, so the count stays at 3.
    s->Play();  // restarts the clip; the one-shots go on
    EXPECT_EQ(VoicesOf(s).size(), 3u);
    // After 0.16 s more the first 0.2 s shot would be at 0.22 s and the second is at 0.16 s.
    test.Step(8, 0.02f);  // the first one-shot has ended, the second has not
    EXPECT_EQ(VoicesOf(s).size(), 2u);
    s->Stop();  // stops the one-shots too
    EXPECT_TRUE(VoicesOf(s).empty());
}

TEST_F(AudioSourceTest, PauseHoldsEveryVoiceWhereItIs) {
    auto hit = MakeSine("hit", 200, 0.4f);
    AudioSource* s = MakeSource("Held");
    s->clip = tone.get();
    s->Play();
    s->PlayOneShot(hit.get());
    test.Step(5, 0.02f);
    s->Pause();
    EXPECT_FALSE(s->IsPlaying());
    test.Step(10, 0.02f);
    for (const VoiceInfo& v : VoicesOf(s)) {
        EXPECT_TRUE(v.paused);
        EXPECT_FLOAT_EQ(v.gain, 0);
        EXPECT_NEAR(v.time, 0.1, 1e-4);
    }
    s->UnPause();
    EXPECT_TRUE(s->IsPlaying());
    test.Step(5, 0.02f);
    EXPECT_NEAR(s->time(), 0.2f, 1e-4);
}

TEST_F(AudioSourceTest, PositionalGainFallsOffWithDistance) {
    struct Case {
        float distance;
        float blend;
        float gain;
    };
    // minDistance 5, maxDistance 80: 1 up to 5, then 5 / d, held at 5 / 80 beyond 80.
    for (const Case& c : {Case{0, 1, 1}, Case{3, 1, 1}, Case{5, 1, 1}, Case{10, 1, 0.5f},
                          Case{40, 1, 0.125f}, Case{80, 1, 0.0625f}, Case{500, 1, 0.0625f},
                          Case{10, 0, 1}, Case{10, 0.5f, 0.75f}, Case{500, 0.5f, 0.53125f}}) {
        AudioSource* s = MakeSource("Far", {0, 0, c.distance});
        s->clip = tone.get();
        s->loop = true;
        s->spatialBlend = c.blend;
        s->minDistance = 5;
        s->maxDistance = 80;
        s->Play();
        EXPECT_NEAR(OnlyVoice(s).gain, c.gain, 1e-5) << c.distance << " blend " << c.blend;
        s->Stop();
    }
    // The distance is to the listener's object, wherever it is.
    listener_object->transform()->SetPosition({0, 0, 20});
    AudioSource* s = MakeSource("Near", {0, 0, 10});
    s->clip = tone.get();
    s->spatialBlend = 1;
    s->minDistance = 5;
    s->Play();
    EXPECT_NEAR(OnlyVoice(s).gain, 0.5f, 1e-5);
}

TEST_F(AudioSourceTest, PositionalSourcesPanToTheirSide) {
    struct Case {
        Vector3 position;
        float yaw;  // of the listener
        float pan;
    };
    for (const Case& c : {Case{{5, 0, 0}, 0, 1}, Case{{-5, 0, 0}, 0, -1}, Case{{0, 0, 5}, 0, 0},
                          Case{{5, 0, 0}, 180, -1}, Case{{3, 0, 3}, 0, 0.70710678f}}) {
        listener_object->transform()->SetRotation(math::Euler(0, c.yaw, 0));
        AudioSource* s = MakeSource("Side", c.position);
        s->clip = tone.get();
        s->spatialBlend = 1;
        s->Play();
        EXPECT_NEAR(OnlyVoice(s).pan, c.pan, 1e-4) << c.position.x << "," << c.position.z;
        s->Stop();
    }
}

TEST_F(AudioSourceTest, DopplerFollowsTheClosingSpeedScaledByTheLevel) {
    struct Case {
        float speed;  // m/s along +z, from z = -1000 toward the listener at the origin
        float level;
        float pitch;
    };
    const float c343 = AudioSystem::kSpeedOfSound;
    for (const Case& c :
         {Case{34.3f, 1, c343 / (c343 - 34.3f)}, Case{-34.3f, 1, c343 / (c343 + 34.3f)},
          Case{34.3f, 0, 1}, Case{34.3f, 0.1f, c343 / (c343 - 3.43f)}, Case{2000, 1, 2}}) {
        AudioSource* s = MakeSource("Mover", {0, 0, -1000});
        s->clip = tone.get();
        s->loop = true;
        s->spatialBlend = 1;
        s->dopplerLevel = c.level;
        s->Play();
        for (int i = 0; i < 3; ++i) {
            s->transform()->SetPosition(s->transform()->position() +
                                        Vector3(0, 0, c.speed * 0.02f));
            test.Step(1, 0.02f);
        }
        EXPECT_NEAR(OnlyVoice(s).pitch, c.pitch, 1e-3) << c.speed << " level " << c.level;
        s->gameObject()->SetActive(false);
    }
}

TEST_F(AudioSourceTest, DestroyingOrDisablingASourceStopsIt) {
    AudioSource* a = MakeSource("Gone");
    a->clip = tone.get();
    a->loop = true;
    a->Play();
    a->PlayOneShot(tone.get());
    Destroy(a->gameObject());
    EXPECT_EQ(audio.VoiceCount(), 0u);
    test.Step();

    AudioSource* b = MakeSource("Off");
    b->clip = tone.get();
    b->Play();
    b->SetEnabled(false);
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(audio.VoiceCount(), 0u);
    LogCapture log;
    Log::SetTerminalOutput(false);
    b->Play();
    b->PlayOneShot(tone.get());
    b->PlayOneShot(nullptr);
    Log::SetTerminalOutput(true);
    EXPECT_EQ(audio.VoiceCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);

    // Enabling plays the clip when playOnAwake is set.
    b->SetEnabled(true);
    EXPECT_TRUE(b->IsPlaying());
    b->gameObject()->SetActive(false);
    EXPECT_FALSE(b->IsPlaying());
    b->playOnAwake = false;
    b->gameObject()->SetActive(true);
    EXPECT_FALSE(b->IsPlaying());
}

TEST_F(AudioSourceTest, MuteAndBadValuesSilenceButTimeGoesOn) {
    AudioSource* s = MakeSource("Quiet");
    s->clip = tone.get();
    s->loop = true;
    s->mute = true;
    s->Play();
    test.Step(5, 0.02f);
    EXPECT_FLOAT_EQ(OnlyVoice(s).gain, 0);
    EXPECT_NEAR(s->time(), 0.1f, 1e-4);
    s->mute = false;
    struct Case {
        float volume;
        float gain;
    };
    for (const Case& c : {Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{-1, 0}, Case{3, 1},
                          Case{0.25f, 0.25f}}) {
        s->volume = c.volume;
        EXPECT_FLOAT_EQ(OnlyVoice(s).gain, c.gain) << c.volume;
    }
    s->SetTime(0.3f);
    EXPECT_NEAR(s->time(), 0.3f, 1e-4);
    s->SetTime(99);
    EXPECT_LT(s->time(), 0.5f);
}

TEST_F(AudioSourceTest, PlayClipAtPointRemovesItsObjectWhenTheClipEndsInRealTime) {
    Time::SetTimeScale(0);
    AudioSource::PlayClipAtPoint(tone.get(), {3, 0, 4}, 0.5f);
    GameObject* temp = test.world().FindByName("One shot audio");
    ASSERT_TRUE(temp);
    Ref<GameObject> ref(temp);
    auto* s = temp->GetComponent<AudioSource>();
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->spatialBlend, 1);
    EXPECT_EQ(temp->transform()->position(), Vector3(3, 0, 4));
    VoiceInfo v = OnlyVoice(s);
    EXPECT_FLOAT_EQ(v.gain, 0.5f * (1.0f / 5.0f));
    test.Step(24, 0.02f);  // 0.48 s
    EXPECT_TRUE(ref);
    test.Step(2, 0.02f);  // 0.52 s: the 0.5 s clip has ended
    EXPECT_FALSE(ref);

    LogCapture log;
    Log::SetTerminalOutput(false);
    AudioSource::PlayClipAtPoint(nullptr, {0, 0, 0});
    Log::SetTerminalOutput(true);
    EXPECT_FALSE(test.world().FindByName("One shot audio"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace engine
