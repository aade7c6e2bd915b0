#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"

namespace engine {

void AudioSource::Fields(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("loop", &AudioSource::loop);
    t.Field("volume", &AudioSource::volume);
    t.Field("pitch", &AudioSource::pitch);
    t.Field("spatialBlend", &AudioSource::spatialBlend);
    t.Field("minDistance", &AudioSource::minDistance);
    t.Field("maxDistance", &AudioSource::maxDistance);
    t.Field("dopplerLevel", &AudioSource::dopplerLevel);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("mute", &AudioSource::mute);
    t.Field("ignoreListenerPause", &AudioSource::ignoreListenerPause);
    t.Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup);
    t.Method("Play", &AudioSource::Play);
    t.Method("Stop", &AudioSource::Stop);
    t.Method("Pause", &AudioSource::Pause);
    t.Method("UnPause", &AudioSource::UnPause);
}

ENGINE_REGISTER_COMPONENT(AudioSource);

void AudioSource::Play() {
    AudioSystem* system = AudioSystem::Get();
    if (!system)
        return;
    if (!IsActiveAndEnabled()) {
        Log::Warning(Label() + ": can't play a disabled audio source");
        return;
    }
    paused_ = false;
    system->StopVoices(this, true);
    if (!clip) {
        Log::Warning(Label() + ": Play without a clip");
        return;
    }
    system->StartVoice(*this, clip, loop, false, 1.0f);
}

void AudioSource::Stop() {
    paused_ = false;
    if (AudioSystem* system = AudioSystem::Find())
        system->StopVoices(this, false);
}

void AudioSource::Pause() {
    paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(const Ref<AudioClip>& other, float volume_scale) {
    if (!other) {
        Log::Warning(Label() + ": PlayOneShot without a clip");
        return;
    }
    if (!IsActiveAndEnabled()) {
        Log::Warning(Label() + ": can't play a disabled audio source");
        return;
    }
    if (AudioSystem* system = AudioSystem::Get())
        system->StartVoice(*this, other, false, true, volume_scale);
}

bool AudioSource::IsPlaying() const {
    const AudioSystem* system = AudioSystem::Find();
    return system && !paused_ && system->HasVoices(this);
}

float AudioSource::time() const {
    const AudioSystem* system = AudioSystem::Find();
    const AudioSystem::Voice* v = system ? system->MainVoice(this) : nullptr;
    // The position counts frames at the clip's own rate, so frame 11025 of a 22050 Hz clip is 0.5
    // s, whatever the pitch.
    return v && v->clip ? static_cast<float>(v->position / v->clip->frequency()) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    AudioSystem* system = AudioSystem::Find();
    AudioSystem::Voice* v = system ? system->MainVoice(this) : nullptr;
    if (!v || !v->clip || !std::isfinite(seconds))
        return;
    const double last = static_cast<double>(v->clip->samples()) - 1e-3;
    v->position = std::clamp(static_cast<double>(seconds) * v->clip->frequency(), 0.0, last);
}

void AudioSource::PlayClipAtPoint(const Ref<AudioClip>& clip, Vector3 position, float volume) {
    if (!clip) {
        Log::Warning("AudioSource.PlayClipAtPoint without a clip");
        return;
    }
    GameObject* go = GameObject::Create("One shot audio");
    if (!go)
        return;
    go->transform()->SetPosition(position);
    AudioSource* source = go->AddComponent<AudioSource>();
    source->clip = clip;
    source->spatialBlend = 1;
    source->volume = volume;
    source->Play();
    if (AudioSystem* system = AudioSystem::Get())
        system->AddTemporary(source);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip)
        Play();
}

void AudioSource::OnDisable() {
    // Otherwise a one-shot played after enabling again would still be held.
    paused_ = false;
    if (AudioSystem* system = AudioSystem::Find())
        system->StopVoices(this, false);
}

void AudioSource::OnDestroy() {
    OnDisable();
}

}  // namespace engine
