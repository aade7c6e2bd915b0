#pragma once

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/physics/collider.h"
#include "platform/scene/component.h"

namespace game {

// Plays a one-shot hit sound when the truck collides hard enough, louder for harder hits.
class TruckCollisionSound : public engine::Component {
  public:
    engine::Ref<engine::AudioClip> collisionSound;
    float minCollisionForce = 2;   // m/s of relative speed from which a hit sounds
    float maxCollisionForce = 20;  // m/s at which it sounds at full volume

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // The volume scale of a hit at relative speed s; negative when the hit is silent.
    float VolumeFor(float s) const;
    engine::AudioSource* source() const { return audioSource.get(); }

    static void Fields(engine::TypeBuilder<TruckCollisionSound>& t);

  private:
    engine::Ref<engine::AudioSource> audioSource;
};

}  // namespace game
