#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace engine {

// The ears of the scene: positional sources are heard from its object (one per scene; with
// several, the first enabled one hears). The statics act on every source of the running engine.
class AudioListener : public Component {
  public:
    // Holds every source except those that ignore the listener pause; false resumes them.
    static bool pause();
    static void SetPause(bool paused);
    // Scales everything, 0..1.
    static float volume();
    static void SetVolume(float value);

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class AudioSystem;
    Vector3 last_position_{0, 0, 0};
    Vector3 velocity_{0, 0, 0};
    int64_t motion_frame_ = -1;
};

}  // namespace engine
