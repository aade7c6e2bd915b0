#include "platform/audio/audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/audio/audio_test_fixture.h"
#include "platform/core/log.h"

namespace engine {
namespace {

TEST(SampleRing, HandsFramesOverInOrderAndFillsShortReadsWithSilence) {
    SampleRing ring(4);
    const float in[] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6};
    EXPECT_EQ(ring.Write(in, 3), 3u);
    EXPECT_EQ(ring.Write(in + 6, 3), 1u);  // room for one more
    EXPECT_EQ(ring.queued(), 4u);
    float out[10];
    EXPECT_EQ(ring.Read(out, 2), 2u);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, -1, 2, -2}));
    // Four frames were written and two read, so these two go to slots 0 and 1, which the read has
    // freed.
    EXPECT_EQ(ring.Write(in + 8, 2), 2u);  // wraps round
    // Five frames are asked for and four are queued, so the last pair is silence.
    EXPECT_EQ(ring.Read(out, 5), 4u);
    EXPECT_EQ(std::vector<float>(out, out + 10),
              (std::vector<float>{3, -3, 4, -4, 5, -5, 6, -6, 0, 0}));
    EXPECT_EQ(ring.queued(), 0u);
}

// Sets an environment variable for the scope of a test.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_.empty())
            unsetenv(name_);
        else
            setenv(name_, old_.c_str(), 1);
    }

  private:
    // Kept as a pointer, so the name must outlive this object; string literals do.
    const char* name_;
    std::string old_;
};

class AudioDeviceTest : public AudioTest {};

TEST_F(AudioDeviceTest, TheDummyDriverTakesTheMixWithoutHoldingTheGameUp) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    if (!audio.OpenDevice())
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    EXPECT_TRUE(audio.DeviceOpen());
    AudioSource* s = MakeSource("Engine");
    s->clip = tone.get();
    s->loop = true;
    s->Play();
    test.Step(10, 0.02f);
    EXPECT_GT(audio.device().queued(), 0u);
    EXPECT_LE(audio.device().queued(), audio.device().capacity());
    EXPECT_TRUE(s->IsPlaying());
    audio.CloseDevice();
    EXPECT_FALSE(audio.DeviceOpen());
    test.Step(2, 0.02f);  // goes on without a device
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(AudioDeviceTest, AMissingAlsaDeviceLeavesOnlyTheGamesWarning) {
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    ScopedEnv device("AUDIODEV", "no_such_pcm_device");
    LogCapture log;
    // Keeps the game's own warning out of the captured stderr, which is there for the sound
    // library's lines.
    Log::SetTerminalOutput(false);
    ::testing::internal::CaptureStderr();
    const bool opened = audio.OpenDevice();
    const std::string noise = ::testing::internal::GetCapturedStderr();
    Log::SetTerminalOutput(true);
    EXPECT_FALSE(opened);
    // Both warnings of Open begin like this, so it does not matter which step fails.
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "Audio: no sound"));
    EXPECT_EQ(noise, "") << "the sound library's own lines stay out of the output";
}

TEST_F(AudioDeviceTest, NoDeviceIsAWarningAndTheMixerRunsOn) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(audio.OpenDevice());
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "Audio: no sound"));
    AudioSource* s = MakeSource("Engine");
    s->clip = tone.get();
    s->Play();
    test.Step(5, 0.02f);
    // Five steps of 0.02 s move the source on by 0.1 s with no device to pull the sound.
    EXPECT_NEAR(s->time(), 0.1f, 1e-4);
}

}  // namespace
}  // namespace engine
