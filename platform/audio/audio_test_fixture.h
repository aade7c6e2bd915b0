#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/data/testing.h"
#include "platform/scene/game_object.h"

namespace engine {

// A sine clip of whole cycles (so it loops cleanly when hz × seconds is whole).
inline std::unique_ptr<AudioClip> MakeSine(std::string name, float hz, float seconds,
                                           int rate = AudioSystem::kSampleRate, int channels = 1) {
    // Rounded, not cut, so a product just below a whole number loses no frame: 0.5 s at 48000
    // gives 24000 frames.
    const size_t frames = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<float> s(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = std::sin(2.0 * 3.14159265358979 * hz * i / rate);
    return AudioClip::Create(std::move(name), channels, rate, std::move(s));
}

// An engine with its audio service and a listener at the origin facing +z.
class AudioTest : public ::testing::Test {
  protected:
    AudioTest() {
        listener_object = GameObject::Create("Ears");
        listener = listener_object->AddComponent<AudioListener>();
    }

    AudioSource* MakeSource(const std::string& name, Vector3 position = {0, 0, 0}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        return go->AddComponent<AudioSource>();
    }
    std::vector<VoiceInfo> VoicesOf(const AudioSource* s) const { return audio.VoicesOf(s); }
    VoiceInfo OnlyVoice(const AudioSource* s) const {
        auto v = audio.VoicesOf(s);
        EXPECT_EQ(v.size(), 1u);
        return v.empty() ? VoiceInfo{} : v.front();
    }

    // Declared first because audio is bound from it during construction.
    TestEngine test;
    AudioSystem& audio = test.engine().GetService<AudioSystem>();
    // 480 Hz at 48000 is 100 frames a cycle, so half a second holds 240 whole cycles and loops
    // without a jump.
    std::unique_ptr<AudioClip> tone = MakeSine("tone", 480, 0.5f);
    GameObject* listener_object = nullptr;
    AudioListener* listener = nullptr;
};

}  // namespace engine
