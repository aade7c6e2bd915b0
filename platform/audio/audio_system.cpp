#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace engine {

namespace {

// Also sizes scratch_, so Update must not render more than this into it at once.
constexpr size_t kChunkFrames = 1024;
// Gain changes are spread over this many frames, since a sudden jump is heard as a click.
constexpr size_t kRampFrames = 256;
constexpr size_t kPlayedKept = 64;

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Full gain up to min_d, then min_d / d, held from max_d on.
float Rolloff(float d, float min_d, float max_d) {
    const float lo = std::max(0.0f, Finite(min_d, 1.0f));
    // Never below lo, so a maxDistance smaller than minDistance cannot raise the gain above 1.
    const float hi = std::max(lo, Finite(max_d, 500.0f));
    // Written as a negation so that a NaN distance also gets full gain.
    if (!(d > lo))
        return 1.0f;
    // With min 5 and max 80, distance 40 gives 0.125 and 500 gives 0.0625. The test for zero
    // avoids 0 / 0 when both limits are 0.
    return lo > 0 ? lo / std::min(d, hi) : 0.0f;
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), scratch_(kChunkFrames * 2) {
    // The callback holds this, so the service has to live as long as the engine runs its render
    // phase.
    engine_.render_phase.push_back([this] { Update(engine_.time().unscaled_delta_time); });
}

AudioSystem::~AudioSystem() {
    device_.Close();
}

AudioSystem* AudioSystem::Find() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->FindService<AudioSystem>() : nullptr;
}

AudioSystem* AudioSystem::Get() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<AudioSystem>() : nullptr;
}

bool AudioSystem::OpenDevice() {
    return device_.Open(kSampleRate);
}

void AudioSystem::CloseDevice() {
    device_.Close();
}

void AudioSystem::SetListenerVolume(float volume) {
    if (!std::isfinite(volume)) {
        Log::Warning("AudioListener: volume refused a non-finite value");
        return;
    }
    listener_volume_ = std::clamp(volume, 0.0f, 1.0f);
}

AudioListener* AudioSystem::listener() const {
    for (const Ref<AudioListener>& l : listeners_)
        if (AudioListener* p = l.get(); p && p->IsActiveAndEnabled())
            return p;
    return nullptr;
}

void AudioSystem::AddListener(AudioListener* listener) {
    if (AudioListener* hearing = this->listener(); hearing && hearing != listener)
        Log::Warning("AudioListener on '" + listener->gameObject()->name() +
                     "': another listener is enabled ('" + hearing->gameObject()->name() +
                     "'), which goes on hearing");
    // Keeps each listener in the list once and also clears entries whose object is gone.
    RemoveListener(listener);
    listeners_.emplace_back(listener);
    // Makes its velocity start from zero, so a move made while disabled does not count as speed.
    listener->motion_frame_ = -1;
}

void AudioSystem::RemoveListener(AudioListener* listener) {
    std::erase_if(listeners_, [&](const Ref<AudioListener>& l) { return !l || l == listener; });
}

void AudioSystem::AddTemporary(AudioSource* source) {
    temporaries_.emplace_back(source);
}

// ---- voices ----

void AudioSystem::StartVoice(AudioSource& source, const Ref<AudioClip>& clip, bool loop,
                             bool one_shot, float volume_scale) {
    if (!clip)
        return;
    Voice v;
    v.source = Ref<AudioSource>(&source);
    v.clip = clip;
    v.loop = loop && !one_shot;
    v.one_shot = one_shot;
    v.volume_scale = volume_scale;
    // May move the other voices in memory, so a pointer from MainVoice must not be kept across
    // this call.
    voices_.push_back(std::move(v));
    played_.push_back(
        {Ref<AudioSource>(&source), clip, one_shot, volume_scale, engine_.time().unscaled_time});
    if (played_.size() > kPlayedKept)
        played_.pop_front();
}

void AudioSystem::StopVoices(const AudioSource* source, bool main_only) {
    std::erase_if(voices_, [&](const Voice& v) {
        return v.source.get() == source && (!main_only || !v.one_shot);
    });
}

bool AudioSystem::HasVoices(const AudioSource* source) const {
    // Paused voices count, which keeps a paused temporary source from being destroyed.
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return !v.finished && v.source.get() == source; });
}

AudioSystem::Voice* AudioSystem::MainVoice(const AudioSource* source) {
    for (Voice& v : voices_)
        if (!v.one_shot && !v.finished && v.source.get() == source)
            return &v;
    return nullptr;
}

const AudioSystem::Voice* AudioSystem::MainVoice(const AudioSource* source) const {
    // The other overload only reads, so one search serves both.
    return const_cast<AudioSystem*>(this)->MainVoice(source);
}

AudioSystem::Params AudioSystem::Compute(const Voice& v) const {
    Params p;
    // The caller must have checked that source and clip still exist, as VoicesOf and Render do.
    const AudioSource& s = *v.source;
    const AudioClip& clip = *v.clip;
    p.held = s.paused_ || (paused_ && !s.ignoreListenerPause);

    // Only the volume has an upper limit; a volume_scale above 1 can lift a one-shot over full
    // gain.
    float gain = s.mute ? 0.0f
                        : std::clamp(Finite(s.volume, 0.0f), 0.0f, 1.0f) *
                              std::max(0.0f, Finite(v.volume_scale, 0.0f));
    float doppler = 1;
    const float blend = std::clamp(Finite(s.spatialBlend, 0.0f), 0.0f, 1.0f);
    if (blend > 0) {
        const AudioListener* l = listener();
        // With no listener enabled, the ear rests at the origin with +x to its right.
        const Vector3 ear = l ? l->transform()->position() : Vector3(0, 0, 0);
        const Vector3 right = l ? l->transform()->right() : Vector3(1, 0, 0);
        const Vector3 ear_velocity = l ? l->velocity_ : Vector3(0, 0, 0);
        const Vector3 delta = s.transform()->position() - ear;
        const float d = glm::length(delta);
        gain *= 1.0f + (Rolloff(d, s.minDistance, s.maxDistance) - 1.0f) * blend;
        // At the ear itself there is no direction to divide out, so pan stays centred and the
        // pitch unshifted.
        if (d > 1e-4f && std::isfinite(d)) {
            const Vector3 dir = delta / d;
            p.pan = std::clamp(glm::dot(dir, right), -1.0f, 1.0f) * blend;
            const float level = std::clamp(Finite(s.dopplerLevel, 0.0f), 0.0f, 5.0f) * blend;
            if (level > 0) {
                // Closing speed along the line between them, positive when they approach.
                const float closing = glm::dot(ear_velocity - s.velocity_, dir) * level;
                // Keeps the divisor well above zero and the factor between 2/3 and 2.
                const float limit = kSpeedOfSound * 0.5f;
                doppler = kSpeedOfSound /
                          (kSpeedOfSound - std::clamp(Finite(closing, 0.0f), -limit, limit));
            }
        }
    }
    if (const AudioMixerGroup* group = s.outputAudioMixerGroup.get())
        gain *= group->gain();
    gain *= listener_volume_;

    p.gain = p.held ? 0.0f : gain;
    // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1, and the centre leaves
    // both at full gain.
    p.left = p.gain * std::min(1.0f, 1.0f - p.pan);
    p.right = p.gain * std::min(1.0f, 1.0f + p.pan);
    p.pitch = std::clamp(Finite(s.pitch, 1.0f), 0.0f, 3.0f) * doppler;
    // Clip frames per output frame: at an output rate of 48000, a 24000 Hz clip at pitch 1
    // advances by 0.5.
    p.step = static_cast<double>(p.pitch) * clip.frequency() / kSampleRate;
    return p;
}

std::vector<VoiceInfo> AudioSystem::Voices() const {
    return VoicesOf(nullptr);
}

std::vector<VoiceInfo> AudioSystem::VoicesOf(const AudioSource* source) const {
    std::vector<VoiceInfo> out;
    for (const Voice& v : voices_) {
        if (v.finished || !v.source || !v.clip || (source && v.source.get() != source))
            continue;
        const Params p = Compute(v);
        VoiceInfo info;
        info.source = v.source;
        info.clip = v.clip;
        info.gain = p.gain;
        info.pan = p.pan;
        info.pitch = p.pitch;
        // Read from the source, since v.loop is only brought up to date when the voice is mixed.
        info.looping = !v.one_shot && v.source->loop;
        info.one_shot = v.one_shot;
        info.volume_scale = v.volume_scale;
        info.paused = p.held;
        info.time = v.position / v.clip->frequency();
        out.push_back(std::move(info));
    }
    return out;
}

// ---- mixing ----

void AudioSystem::MixVoice(Voice& v, const Params& p, float* out, size_t frames) {
    const AudioClip& clip = *v.clip;
    const float* data = clip.data().data();
    const size_t n = clip.samples();
    const size_t ch = static_cast<size_t>(clip.channels());
    const double length = static_cast<double>(n);
    // A new voice starts at its target gain to keep its attack; an older one ramps from where the
    // last block ended.
    const float start_l = v.fresh ? p.left : v.left;
    const float start_r = v.fresh ? p.right : v.right;
    // No longer than the block, because the target is stored below as the gain reached.
    const size_t ramp = std::max<size_t>(1, std::min(frames, kRampFrames));
    double pos = v.position;
    // The position can already be past the end if looping was switched on after the last block.
    if (v.loop && pos >= length)
        pos = std::fmod(pos, length);
    for (size_t i = 0; i < frames; ++i) {
        // Tested before reading, so a voice that runs out exactly with the block is marked
        // finished only in the next one.
        if (pos >= length) {
            v.finished = true;
            break;
        }
        const size_t i0 = static_cast<size_t>(pos);
        // The last frame blends into the first when looping, and otherwise into itself, so nothing
        // is read past the data.
        const size_t i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
        const float frac = static_cast<float>(pos - static_cast<double>(i0));
        const float a = data[i0 * ch];
        const float sl = a + (data[i1 * ch] - a) * frac;
        float sr = sl;
        if (ch == 2) {
            const float b = data[i0 * ch + 1];
            sr = b + (data[i1 * ch + 1] - b) * frac;
        }
        const float t = i < ramp ? static_cast<float>(i + 1) / static_cast<float>(ramp) : 1.0f;
        out[2 * i] += sl * (start_l + (p.left - start_l) * t);
        out[2 * i + 1] += sr * (start_r + (p.right - start_r) * t);
        pos += p.step;
        // fmod keeps the fraction, 4800.5 becoming 0.5 in a clip of 4800, and copes with a step
        // longer than a very short clip.
        if (v.loop && pos >= length)
            pos = std::fmod(pos, length);
    }
    v.position = v.finished ? length : pos;
    v.left = p.left;
    v.right = p.right;
    v.fresh = false;
}

void AudioSystem::Render(float* out, size_t frames) {
    // MixVoice adds to the buffer, so it has to start silent.
    std::fill(out, out + 2 * frames, 0.0f);
    // Index loop: nothing here adds voices, but the vector is the one the sources change.
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        AudioSource* s = v.source.get();
        if (v.finished || !s || !v.clip) {
            v.finished = true;
            continue;
        }
        // Read again for each block, so changing loop affects a clip that is already playing.
        v.loop = !v.one_shot && s->loop;
        const Params p = Compute(v);
        if (p.held) {
            // The position stays put, and zero gains with fresh off make the voice fade in when it
            // resumes.
            v.left = v.right = 0;
            v.fresh = false;
            continue;
        }
        MixVoice(v, p, out, frames);
    }
    Sweep();
}

void AudioSystem::Sweep() {
    std::erase_if(voices_, [](const Voice& v) { return v.finished || !v.source || !v.clip; });
    for (size_t i = 0; i < temporaries_.size();) {
        AudioSource* s = temporaries_[i].get();
        if (s && HasVoices(s)) {
            ++i;
            continue;
        }
        // Destroying the object can call back into StopVoices, so it must not happen during a walk
        // over voices_.
        if (s && s->gameObject())
            engine_.world().Destroy(s->gameObject());
        temporaries_.erase(temporaries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void AudioSystem::UpdateMotion(float real_dt) {
    const int64_t frame = engine_.time().frame_count;
    auto track = [&](auto& who) {
        // A source with several voices is met more than once per frame; a second pass would find
        // no movement and reset its velocity to 0.
        if (who.motion_frame_ == frame)
            return;
        const Vector3 now = who.transform()->position();
        // Only positions from successive frames give a speed. A source that moved while it had no
        // voices starts at zero instead of with a huge pitch shift.
        who.velocity_ = who.motion_frame_ == frame - 1 && real_dt > 0
                            ? (now - who.last_position_) / real_dt
                            : Vector3(0, 0, 0);
        who.last_position_ = now;
        who.motion_frame_ = frame;
    };
    if (AudioListener* l = listener())
        track(*l);
    for (Voice& v : voices_)
        if (AudioSource* s = v.source.get())
            track(*s);
}

void AudioSystem::Update(float real_dt) {
    if (!std::isfinite(real_dt) || real_dt < 0)
        real_dt = 0;
    UpdateMotion(real_dt);
    size_t frames = 0;
    if (device_.IsOpen()) {
        // Keep the device's ring a little ahead of what it plays, whatever the frame rate.
        const double target =
            std::min<double>(static_cast<double>(device_.capacity()),
                             2.0 * device_.PeriodFrames() + 1.5 * real_dt * kSampleRate);
        const double queued = static_cast<double>(device_.queued());
        frames = target > queued ? static_cast<size_t>(target - queued) : 0;
        pending_frames_ = 0;
    } else {
        pending_frames_ += static_cast<double>(real_dt) * kSampleRate;
        frames = static_cast<size_t>(pending_frames_);
        pending_frames_ -= static_cast<double>(frames);
    }
    while (frames > 0) {
        const size_t n = std::min(frames, kChunkFrames);
        Render(scratch_.data(), n);
        if (device_.IsOpen())
            device_.Write(scratch_.data(), n);
        frames -= n;
    }
    Sweep();
}

}  // namespace engine
