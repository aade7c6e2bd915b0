#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/wav_codec.h"
#include "platform/core/log.h"
#include "platform/data/template.h"
#include "platform/data/testing.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

// A scratch assets folder with a few WAV files, removed afterwards.
class ScratchAssets {
  public:
    // The process id keeps test runs going on at the same time out of each other's folders. Two of
    // these alive in one process would share a folder, and the first one destroyed would empty it
    // for both.
    ScratchAssets() {
        root_ = std::filesystem::temp_directory_path() /
                ("audio_clip_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "sounds");
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~ScratchAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a database reads it.
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

// A sine at half of full scale, as a 16-bit WAV file in memory. The phase advances with each
// interleaved sample, so in stereo the two channels differ slightly.
std::string Tone16(size_t frames, int channels, int rate) {
    std::vector<float> s(frames * channels);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
    return EncodeWavPcm16(s.data(), frames, channels, rate);
}

TEST(AudioClip, LoadsWavFilesThroughTheDatabaseAndRefusesBrokenOnes) {
    ScratchAssets dir;
    const std::string good = Tone16(4410, 2, 44100);
    dir.Write("sounds/good.wav", good);
    // The sample data alone is 4410 * 2 channels * 2 bytes = 17640 bytes, so cutting the file in
    // half leaves the header whole and breaks off inside the samples.
    dir.Write("sounds/truncated.wav", good.substr(0, good.size() / 2));
    dir.Write("sounds/text.wav", "this is not a sound");
    AssetDatabase db(dir.root());
    RegisterAudioLoaders(db);

    Ref<AudioClip> clip = db.Load<AudioClip>("sounds/good.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "good");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->samples(), 4410u);
    // 4410 frames at 44100 per second last 0.1 s; the length counts frames, not the 8820 single
    // samples.
    EXPECT_FLOAT_EQ(clip->length(), 0.1f);
    // Another spelling of the same path must give the very same clip, not a second copy.
    EXPECT_EQ(db.Load<AudioClip>("./sounds/good.wav"), clip);

    struct Case {
        const char* path;
        const char* fragment;
    };
    for (const Case& c :
         {Case{"sounds/truncated.wav", "truncated"}, Case{"sounds/text.wav", "not a RIFF/WAVE"},
          Case{"sounds/missing.wav", "missing.wav"}}) {
        // A fresh capture for each file, so an error from the previous one can't satisfy the
        // checks. Each error must give both the reason and the path that was asked for.
        LogCapture log;
        Log::SetTerminalOutput(false);
        EXPECT_FALSE(db.Load<AudioClip>(c.path)) << c.path;
        Log::SetTerminalOutput(true);
        EXPECT_TRUE(log.HasContaining(LogLevel::Error, c.fragment)) << c.path;
        EXPECT_TRUE(log.HasContaining(LogLevel::Error, c.path)) << c.path;
    }
}

TEST(AudioClip, CreateRefusesShapesItCannotPlay) {
    struct Case {
        int channels;
        int rate;
        size_t samples;
    };
    // Each case breaks one rule and keeps the others: six samples divide evenly by three channels,
    // so only the channel count can be at fault there. The last two are half a stereo frame left
    // over and no samples at all.
    for (const Case& c : {Case{0, 48000, 4}, Case{3, 48000, 6}, Case{1, 0, 4}, Case{1, -5, 4},
                          Case{2, 48000, 3}, Case{1, 48000, 0}}) {
        LogCapture log;
        Log::SetTerminalOutput(false);
        EXPECT_FALSE(AudioClip::Create("x", c.channels, c.rate, std::vector<float>(c.samples)))
            << c.channels << " " << c.rate << " " << c.samples;
        Log::SetTerminalOutput(true);
        // Exactly one error, because Create returns at the first check that fails.
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    }
}

// The synthesised sounds of the game load, and the engine loops wrap without a jump.
TEST(AudioClip, TheGameSoundsLoadAndTheEngineLoopsAreSeamless) {
    TestEngine test;
    test.engine().GetService<AudioSystem>();  // installs the WAV loader on the current database
    for (const char* name :
         {"engine_idle", "engine_low", "engine_high", "air_brake", "collision"}) {
        Ref<AudioClip> clip = test.assets().Load<AudioClip>(std::string("sounds/") + name + ".wav");
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->channels(), 1) << name;
        EXPECT_TRUE(clip->frequency() == 44100 || clip->frequency() == 48000) << name;
        EXPECT_GT(clip->length(), 0.2f) << name;
        EXPECT_LT(clip->length(), 3.0f) << name;
        const std::vector<float>& d = clip->data();
        // The peak is the loudest sample, the step the largest change between two neighbours.
        // Together they tell whether a sound is audible, stays within full scale and loops
        // smoothly.
        float peak = 0, step = 0;
        for (size_t i = 0; i < d.size(); ++i) {
            peak = std::max(peak, std::fabs(d[i]));
            if (i > 0)
                step = std::max(step, std::fabs(d[i] - d[i - 1]));
        }
        EXPECT_GT(peak, 0.3f) << name;
        EXPECT_LE(peak, 1.0f) << name;
        // True when the name starts with "engine", which picks the three loops and leaves out
        // air_brake and collision, which needn't wrap.
        if (std::string(name).rfind("engine", 0) == 0) {
            // At the wrap the last sample is followed by the first, so their difference is one
            // more step. It passes if it is no bigger than a step already found inside the sound.
            // Reading front and back is fine since Create refuses empty clips.
            EXPECT_LE(std::fabs(d.front() - d.back()), step) << name << " jumps at its loop point";
        }
    }
}

TEST(AudioClip, SceneDataReferencesAWavAssetWithoutSetUp) {
    TestEngine test;  // no audio service yet: the clip field installs the loader
    Template speaker("speaker", Json::parse(R"({
        "name": "Speaker",
        "components": [{"type": "AudioSource", "fields": {
            "clip": {"asset": "sounds/collision.wav"}, "loop": true, "volume": 0.5,
            "spatialBlend": 1, "minDistance": 5, "maxDistance": 80, "dopplerLevel": 0.1,
            "playOnAwake": false,
            "outputAudioMixerGroup": {"mixer": {"asset": "test/audio/Mixer.json"}, "group": "SFX"}
        }}]})"));
    GameObject* go = Instantiate(Ref<Template>(&speaker), {0, 0, 0}, math::Identity());
    ASSERT_TRUE(go);
    auto* source = go->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->clip);
    EXPECT_EQ(source->clip->name(), "collision");
    EXPECT_TRUE(source->loop);
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
    EXPECT_FLOAT_EQ(source->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(source->minDistance, 5.0f);
    EXPECT_FLOAT_EQ(source->maxDistance, 80.0f);
    EXPECT_FLOAT_EQ(source->dopplerLevel, 0.1f);
    EXPECT_FALSE(source->playOnAwake);
    EXPECT_FALSE(source->IsPlaying());
    ASSERT_TRUE(source->outputAudioMixerGroup);
    EXPECT_EQ(source->outputAudioMixerGroup->path(), "Master/SFX");
}

TEST(AudioClip, SceneDataWithAMissingClipOrGroupLogsAndLeavesNone) {
    TestEngine test;
    Template speaker("speaker", Json::parse(R"({
        "name": "Speaker",
        "components": [{"type": "AudioSource", "fields": {
            "clip": {"asset": "sounds/nothing_here.wav"},
            "outputAudioMixerGroup": {"mixer": {"asset": "test/audio/Mixer.json"}, "group": "Drums"}
        }}]})"));
    // The capture has to exist before Instantiate, as the errors are logged while the fields are
    // read.
    LogCapture log;
    Log::SetTerminalOutput(false);
    GameObject* go = Instantiate(Ref<Template>(&speaker), {0, 0, 0}, math::Identity());
    Log::SetTerminalOutput(true);
    // A reference that can't be resolved costs only that field: the object and its AudioSource are
    // still created, with both references empty and one error found for each.
    ASSERT_TRUE(go);
    auto* source = go->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->clip);
    EXPECT_FALSE(source->outputAudioMixerGroup);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "nothing_here.wav"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "no group 'Drums'"));
}

}  // namespace
}  // namespace engine
