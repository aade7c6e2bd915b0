#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(AudioListener);

bool AudioListener::pause() {
    const AudioSystem* system = AudioSystem::Find();
    return system && system->paused();
}

void AudioListener::SetPause(bool paused) {
    if (AudioSystem* system = AudioSystem::Get())
        system->SetPaused(paused);
    else
        Log::Warning("AudioListener.pause set without a running engine");
}

float AudioListener::volume() {
    const AudioSystem* system = AudioSystem::Find();
    return system ? system->ListenerVolume() : 1.0f;
}

void AudioListener::SetVolume(float value) {
    if (AudioSystem* system = AudioSystem::Get())
        system->SetListenerVolume(value);
    else
        Log::Warning("AudioListener.volume set without a running engine");
}

void AudioListener::OnEnable() {
    if (AudioSystem* system = AudioSystem::Get())
        system->AddListener(this);
}

void AudioListener::OnDisable() {
    // With no system left there is no list to be taken off.
    if (AudioSystem* system = AudioSystem::Find())
        system->RemoveListener(this);
}

}  // namespace engine
