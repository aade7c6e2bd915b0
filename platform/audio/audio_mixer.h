#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"

namespace engine {

class AudioMixer;

// Decibels to a linear gain; -80 dB and below is silence.
float DecibelsToGain(float db);
inline constexpr float kMixerMinDb = -80.0f;
inline constexpr float kMixerMaxDb = 20.0f;

// A group of a mixer: sources routed to it are scaled by its volume and its parents'.
class AudioMixerGroup : public Object {
  public:
    AudioMixer* audioMixer() const { return mixer_; }
    AudioMixerGroup* parent() const { return parent_; }
    // "Master/SFX".
    const std::string& path() const { return path_; }
    float VolumeDb() const;
    // The linear gain of this group and its parents, now.
    float gain() const;
    std::string TypeName() const override { return "AudioMixerGroup"; }

  private:
    friend class AudioMixer;
    AudioMixer* mixer_ = nullptr;
    AudioMixerGroup* parent_ = nullptr;
    std::string path_;
    float volume_db_ = 0;
    int parameter_ = -1;  // the exposed parameter that drives the volume
};

// A stored set of parameter values of a mixer.
class AudioMixerSnapshot : public Object {
  public:
    AudioMixer* audioMixer() const { return mixer_; }
    // Moves every parameter this snapshot defines to its value over `seconds` of real time;
    // zero or negative switches at once.
    void TransitionTo(float seconds);
    std::string TypeName() const override { return "AudioMixerSnapshot"; }

  private:
    friend class AudioMixer;
    AudioMixer* mixer_ = nullptr;
    std::vector<std::pair<int, float>> values_;  // parameter index, dB
};

// A mixer asset: a tree of groups, exposed parameters that drive group volumes in decibels, and
// snapshots of parameter values. The file:
//   {"type": "AudioMixer", "fields": {
//     "groups": [{"name": "Master", "volume": 0, "children": [{"name": "SFX"}]}],
//     "parameters": [{"name": "MasterVolume", "group": "Master", "value": 0}],
//     "snapshots": [{"name": "Photo", "values": {"MasterVolume": -80}}]}}
// A parameter's "group" is a group path or name; "value" defaults to the group's volume.
// Values are clamped to -80..20 dB. Transitions run on the engine's real clock, so they go on at
// time scale 0.
class AudioMixer : public Object {
  public:
    struct GroupData {
        std::string name;
        float volume = 0;
        std::vector<GroupData> children;
        static void Fields(TypeBuilder<GroupData>& t);
    };
    struct ParameterData {
        std::string name;
        std::string group;
        std::optional<float> value;
        static void Fields(TypeBuilder<ParameterData>& t);
    };
    struct SnapshotData {
        std::string name;
        std::vector<std::pair<std::string, float>> values;
        static void Fields(TypeBuilder<SnapshotData>& t);
    };

    std::vector<GroupData> groups;
    std::vector<ParameterData> parameters;
    std::vector<SnapshotData> snapshots;
    static void Fields(TypeBuilder<AudioMixer>& t);
    // Builds the groups, parameters and snapshots from the data.
    void OnLoaded();

    // Groups whose path contains sub_path, in tree order (parents before children).
    std::vector<Ref<AudioMixerGroup>> FindMatchingGroups(std::string_view sub_path) const;
    Ref<AudioMixerGroup> FindGroup(std::string_view path_or_name) const;
    Ref<AudioMixerSnapshot> FindSnapshot(std::string_view name) const;

    // Exposed parameters in dB; false for an unknown name (or a non-finite value). Setting one
    // ends any transition that drives it.
    bool SetFloat(std::string_view name, float db);
    bool GetFloat(std::string_view name, float& db) const;

    std::string TypeName() const override { return "AudioMixer"; }

  private:
    friend class AudioMixerGroup;
    friend class AudioMixerSnapshot;
    struct Parameter {
        std::string name;
        AudioMixerGroup* group = nullptr;
        float from = 0;
        float to = 0;
        double start = 0;
        double duration = 0;
        float ValueAt(double now) const;
    };
    void AddGroups(const std::vector<GroupData>& list, AudioMixerGroup* parent);
    int ParameterIndex(std::string_view name) const;
    void Transition(const AudioMixerSnapshot& snapshot, float seconds);
    static double Now();

    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
    std::vector<Parameter> parameters_;
    std::vector<std::unique_ptr<AudioMixerSnapshot>> snapshots_;
};

// Scene data names a group or a snapshot inside a mixer asset:
//   {"mixer": {"asset": "audio/Main.json"}, "group": "SFX"}
//   {"mixer": {"asset": "audio/Main.json"}, "snapshot": "Photo"}
template <>
struct FieldCodec<Ref<AudioMixerGroup>> {
    static bool Read(const Json& j, Ref<AudioMixerGroup>& out, ReadContext& ctx);
};
template <>
struct FieldCodec<Ref<AudioMixerSnapshot>> {
    static bool Read(const Json& j, Ref<AudioMixerSnapshot>& out, ReadContext& ctx);
};

}  // namespace engine
