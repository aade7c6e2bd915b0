#pragma once

#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace engine {

// Plays clips from its object. A flat source (spatialBlend 0) sounds the same everywhere; a
// positional one (1) fades with the distance to the listener (full up to minDistance, then
// minDistance / d, no quieter beyond maxDistance), pans to its side and shifts its pitch with
// the closing speed (dopplerLevel). Playback runs in real time: the time scale does not touch it.
class AudioSource : public Component {
  public:
    Ref<AudioClip> clip;
    bool loop = false;
    float volume = 1;  // 0..1
    float pitch = 1;   // 0..3
    float spatialBlend = 0;
    float minDistance = 1;
    float maxDistance = 500;
    float dopplerLevel = 1;   // 0..5
    bool playOnAwake = true;  // plays the clip whenever the source is enabled
    bool mute = false;
    bool ignoreListenerPause = false;
    Ref<AudioMixerGroup> outputAudioMixerGroup;

    static void Fields(TypeBuilder<AudioSource>& t);

    // Plays the clip from its start (once, or looping with `loop`); one-shots go on.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Holds the clip and the one-shots where they are; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Plays a clip once on top of whatever plays, scaled by volume_scale; the source's clip and
    // loop stay as they are.
    void PlayOneShot(const Ref<AudioClip>& other, float volume_scale = 1.0f);
    // True while the clip or a one-shot plays and the source is not paused (a listener pause
    // does not count).
    bool IsPlaying() const;
    // Seconds into the playing clip (0 when none); setting it seeks the playing clip.
    float time() const;
    void SetTime(float seconds);

    // Plays a clip once at a point from a temporary positional source whose object is removed
    // when the clip has ended (in real time).
    static void PlayClipAtPoint(const Ref<AudioClip>& clip, Vector3 position, float volume = 1.0f);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class AudioSystem;
    bool paused_ = false;
    // Motion, kept by the audio service for the pitch shift.
    Vector3 last_position_{0, 0, 0};
    Vector3 velocity_{0, 0, 0};
    int64_t motion_frame_ = -1;
};

}  // namespace engine
