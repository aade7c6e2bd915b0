/*
 * Turns the relative speed of an impact into a one-shot volume: OnCollisionEnter asks VolumeFor
 * and plays through the source that Awake found or added.
 */
#include "driving/truck_collision_sound.h"

#include <algorithm>

#include "platform/core/math.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"

namespace game {

void TruckCollisionSound::Fields(engine::TypeBuilder<TruckCollisionSound>& t) {
    t.Field("collisionSound", &TruckCollisionSound::collisionSound);
    t.Field("minCollisionForce", &TruckCollisionSound::minCollisionForce);
    t.Field("maxCollisionForce", &TruckCollisionSound::maxCollisionForce);
}
ENGINE_REGISTER_COMPONENT(TruckCollisionSound);

// Taken at creation, not before the first frame, so a hit that comes first finds it.
void TruckCollisionSound::Awake() {
    audioSource = GetComponent<engine::AudioSource>();
    if (!audioSource)
        audioSource = gameObject()->AddComponent<engine::AudioSource>();
    audioSource->playOnAwake = false;
}

float TruckCollisionSound::VolumeFor(float s) const {
    if (s < minCollisionForce)
        return -1;
    const float span = maxCollisionForce - minCollisionForce;
    // With the defaults 2 and 20, a hit at 11 m/s gives (11 - 2) / 18 = 0.5. Equal limits would
    // divide by zero, so they give 0 here.
    const float v = span == 0 ? 0.0f : engine::math::Clamp01((s - minCollisionForce) / span);
    // The floor keeps a hit just past the minimum from fading to nothing: 3 m/s gives 0.056,
    // raised to 0.1.
    return std::max(v, 0.1f);
}

void TruckCollisionSound::OnCollisionEnter(const engine::Collision& collision) {
    const float volume = VolumeFor(glm::length(collision.relativeVelocity));
    if (volume < 0 || !audioSource || !collisionSound)
        return;
    audioSource->PlayOneShot(collisionSound, volume);
}

}  // namespace game
