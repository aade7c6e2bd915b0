#include "platform/audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/audio_test_fixture.h"
#include "platform/core/log.h"
#include "platform/data/template.h"
#include "platform/data/type_registry.h"
#include "platform/scene/time.h"

namespace engine {
namespace {

class AudioMixerTest : public AudioTest {
  protected:
    Ref<AudioMixer> mixer = test.assets().Load<AudioMixer>("test/audio/Mixer.json");

    // The starting value lies far outside -80..20 dB, so a read that left it alone could not pass
    // for a real one.
    float Get(const char* name) {
        float db = 12345;
        EXPECT_TRUE(mixer->GetFloat(name, db)) << name;
        return db;
    }
};

TEST_F(AudioMixerTest, GroupsAreFoundByPartOfTheirPath) {
    ASSERT_TRUE(mixer);
    struct Case {
        const char* search;
        std::vector<std::string> paths;
    };
    // The results must come parents first. "ter/SFX/" starts inside one name and crosses into the
    // next, and its last slash leaves out "Master/SFX" itself.
    for (const Case& c :
         {Case{"Master", {"Master", "Master/SFX", "Master/SFX/Engine", "Master/Music"}},
          Case{"SFX", {"Master/SFX", "Master/SFX/Engine"}}, Case{"usi", {"Master/Music"}},
          Case{"Drums", {}}, Case{"ter/SFX/", {"Master/SFX/Engine"}}}) {
        std::vector<std::string> found;
        for (const auto& g : mixer->FindMatchingGroups(c.search))
            found.push_back(g->path());
        EXPECT_EQ(found, c.paths) << c.search;
    }
    Ref<AudioMixerGroup> engine_group = mixer->FindGroup("Engine");
    ASSERT_TRUE(engine_group);
    EXPECT_EQ(engine_group->parent()->path(), "Master/SFX");
    EXPECT_EQ(engine_group->audioMixer(), mixer.get());
}

TEST_F(AudioMixerTest, ExposedParametersAreSetAndReadInDecibels) {
    EXPECT_FLOAT_EQ(Get("MasterVolume"), 0);
    EXPECT_FLOAT_EQ(Get("SfxVolume"), -6);  // the group's own volume
    struct Case {
        float set;
        float read;
    };
    // Values past either end stop at -80 or 20. The last case leaves 3 behind, which the refused
    // NaN below must not change.
    for (const Case& c :
         {Case{-6, -6}, Case{-80, -80}, Case{-200, -80}, Case{35, 20}, Case{3, 3}}) {
        EXPECT_TRUE(mixer->SetFloat("MasterVolume", c.set)) << c.set;
        EXPECT_FLOAT_EQ(Get("MasterVolume"), c.read) << c.set;
    }
    // A failed read must leave the caller's variable as it was.
    float untouched = 7;
    EXPECT_FALSE(mixer->SetFloat("Nope", -3));
    EXPECT_FALSE(mixer->GetFloat("Nope", untouched));
    EXPECT_FLOAT_EQ(untouched, 7);
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(mixer->SetFloat("MasterVolume", std::numeric_limits<float>::quiet_NaN()));
    Log::SetTerminalOutput(true);
    EXPECT_FLOAT_EQ(Get("MasterVolume"), 3);
}

TEST_F(AudioMixerTest, RoutedSourcesTakeTheGainOfTheirGroupAndItsParents) {
    AudioSource* s = MakeSource("Engine");
    s->clip = tone.get();
    s->outputAudioMixerGroup = mixer->FindGroup("Engine");
    s->Play();
    // Engine 0 dB under SFX -6 dB under Master 0 dB.
    EXPECT_NEAR(OnlyVoice(s).gain, std::pow(10.0f, -6.0f / 20), 1e-5);
    mixer->SetFloat("MasterVolume", -6);
    // The two -6 dB steps add up to -12 dB.
    EXPECT_NEAR(OnlyVoice(s).gain, std::pow(10.0f, -12.0f / 20), 1e-5);
    mixer->SetFloat("MasterVolume", -80);
    // A parent at -80 dB silences everything below it, whatever the lower groups are set to.
    EXPECT_FLOAT_EQ(OnlyVoice(s).gain, 0);
    s->outputAudioMixerGroup = nullptr;
    // A source without a group plays at its own gain.
    EXPECT_FLOAT_EQ(OnlyVoice(s).gain, 1);
}

TEST_F(AudioMixerTest, SnapshotTransitionsRunInRealTimeAtTimeScaleZero) {
    Ref<AudioMixerSnapshot> photo = mixer->FindSnapshot("Photo");
    Ref<AudioMixerSnapshot> normal = mixer->FindSnapshot("Normal");
    ASSERT_TRUE(photo && normal);
    EXPECT_FALSE(mixer->FindSnapshot("Loud"));
    Time::SetTimeScale(0);

    photo->TransitionTo(1.0f);
    EXPECT_NEAR(Get("MasterVolume"), 0, 1e-3);
    test.Step(25, 0.02f);  // half way
    EXPECT_NEAR(Get("MasterVolume"), -40, 0.01);
    EXPECT_NEAR(Get("SfxVolume"), -13, 0.01);
    test.Step(25, 0.02f);
    EXPECT_NEAR(Get("MasterVolume"), -80, 1e-3);
    EXPECT_NEAR(Get("SfxVolume"), -20, 1e-3);

    // Normal defines only MasterVolume: SfxVolume stays where Photo left it.
    normal->TransitionTo(0.5f);
    test.Step(25, 0.02f);
    EXPECT_NEAR(Get("MasterVolume"), 0, 1e-3);
    EXPECT_NEAR(Get("SfxVolume"), -20, 1e-3);

    // A transition takes over from wherever another one has got to.
    photo->TransitionTo(1.0f);
    test.Step(25, 0.02f);
    normal->TransitionTo(1.0f);
    EXPECT_NEAR(Get("MasterVolume"), -40, 0.01);
    test.Step(25, 0.02f);
    EXPECT_NEAR(Get("MasterVolume"), -20, 0.01);

    // Setting a parameter ends the transition that drives it.
    mixer->SetFloat("MasterVolume", -3);
    test.Step(10, 0.02f);
    EXPECT_NEAR(Get("MasterVolume"), -3, 1e-3);

    // Zero or negative seconds switch at once.
    for (float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        normal->TransitionTo(1.0f);
        photo->TransitionTo(seconds);
        EXPECT_FLOAT_EQ(Get("MasterVolume"), -80) << seconds;
        normal->TransitionTo(seconds);
        EXPECT_FLOAT_EQ(Get("MasterVolume"), 0) << seconds;
    }
}

TEST_F(AudioMixerTest, AFaultyMixerFileLogsEachFaultAndKeepsTheRest) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    Ref<AudioMixer> bad = test.assets().Load<AudioMixer>("test/audio/BadMixer.json");
    Log::SetTerminalOutput(true);
    ASSERT_TRUE(bad);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "group name 'A/B'"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "'Lost' names no group"));
    // The first parameter of that name is kept and the repeat dropped, which is why it can still
    // be read below.
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "'MasterVolume' is unnamed or listed twice"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "unknown parameter 'Unknown'"));
    float db = 0;
    EXPECT_FALSE(bad->GetFloat("Lost", db));
    ASSERT_TRUE(bad->GetFloat("MasterVolume", db));
    EXPECT_FLOAT_EQ(db, -80);  // clamped
    // Quiet lost its unknown parameter but still sets the known one; the negative time applies -30
    // at once.
    bad->FindSnapshot("Quiet")->TransitionTo(-1);
    ASSERT_TRUE(bad->GetFloat("MasterVolume", db));
    EXPECT_FLOAT_EQ(db, -30);
}

TEST_F(AudioMixerTest, SceneDataNamesSnapshotsAndGroupsInsideTheMixer) {
    struct {
        Ref<AudioMixerSnapshot> snapshot;
        Ref<AudioMixerGroup> group;
    } holder;
    ReadContext ctx("scene", "object 'Photo'");
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_TRUE(FieldCodec<Ref<AudioMixerSnapshot>>::Read(
        Json::parse(R"({"mixer": {"asset": "test/audio/Mixer.json"}, "snapshot": "Photo"})"),
        holder.snapshot, ctx));
    // The reference must lead to the very snapshot object that the mixer itself returns, not to a
    // copy.
    EXPECT_EQ(holder.snapshot, mixer->FindSnapshot("Photo"));
    EXPECT_TRUE(FieldCodec<Ref<AudioMixerGroup>>::Read(
        Json::parse(R"({"mixer": {"asset": "test/audio/Mixer.json"}, "group": "Master"})"),
        holder.group, ctx));
    EXPECT_EQ(holder.group, mixer->FindGroup("Master"));
    // An explicit null is valid data and clears a reference that was set before.
    EXPECT_TRUE(FieldCodec<Ref<AudioMixerSnapshot>>::Read(Json(nullptr), holder.snapshot, ctx));
    EXPECT_FALSE(holder.snapshot);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // In turn: not an object, no mixer named, and a snapshot name that is not a string. Each must
    // log one error, three in all.
    for (const char* bad : {R"("Photo")", R"({"snapshot": "Photo"})",
                            R"({"mixer": {"asset": "test/audio/Mixer.json"}, "snapshot": 3})"}) {
        EXPECT_FALSE(
            FieldCodec<Ref<AudioMixerSnapshot>>::Read(Json::parse(bad), holder.snapshot, ctx))
            << bad;
    }
    Log::SetTerminalOutput(true);
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
}

}  // namespace
}  // namespace engine
