/*
 * Passes the static pause and volume calls on to the audio system and keeps each enabled listener
 * registered with it. The values live in the system, not here. Without one, reads give unpaused
 * and full volume, while writes are dropped with a warning.
 */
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

void AudioListener::setPause(bool paused) {
    if (AudioSystem* system = AudioSystem::Get())
        system->set_paused(paused);
    else
        Log::Warning("AudioListener.pause set without a running engine");
}

float AudioListener::volume() {
    const AudioSystem* system = AudioSystem::Find();
    return system ? system->listener_volume() : 1.0f;
}

void AudioListener::setVolume(float value) {
    if (AudioSystem* system = AudioSystem::Get())
        system->set_listener_volume(value);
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
