#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/time.h"

namespace engine {

// The comparison is written so that NaN also ends as silence. At -80 dB the formula would still
// give 0.0001, so the floor is cut to a true zero. -6 dB gives about 0.5, and 20 dB or more gives
// 10.
float DecibelsToGain(float db) {
    if (!(db > kMixerMinDb))
        return 0.0f;
    return std::pow(10.0f, std::min(db, kMixerMaxDb) / 20.0f);
}

namespace {
float ClampDb(float db) {
    return std::clamp(db, kMixerMinDb, kMixerMaxDb);
}
}  // namespace

// ---- groups and snapshots ----

float AudioMixerGroup::VolumeDb() const {
    if (parameter_ >= 0 && mixer_)
        return mixer_->parameters_[parameter_].ValueAt(AudioMixer::Now());
    return volume_db_;
}

float AudioMixerGroup::gain() const {
    float g = DecibelsToGain(VolumeDb());
    for (const AudioMixerGroup* p = parent_; p && g > 0; p = p->parent_)
        g *= DecibelsToGain(p->VolumeDb());
    return g;
}

void AudioMixerSnapshot::TransitionTo(float seconds) {
    if (mixer_)
        mixer_->Transition(*this, seconds);
}

// ---- data ----

void AudioMixer::GroupData::Fields(TypeBuilder<GroupData>& t) {
    t.Field("name", &GroupData::name);
    t.Field("volume", &GroupData::volume);
    t.Field("children", &GroupData::children);
}

void AudioMixer::ParameterData::Fields(TypeBuilder<ParameterData>& t) {
    t.Field("name", &ParameterData::name);
    t.Field("group", &ParameterData::group);
    t.Field("value", &ParameterData::value);
}

void AudioMixer::SnapshotData::Fields(TypeBuilder<SnapshotData>& t) {
    t.Field("name", &SnapshotData::name);
    t.Custom("values", [](SnapshotData& s, const Json& j, ReadContext& ctx) {
        if (!j.is_object()) {
            ctx.Error("expected {\"parameter\": dB, ..}, " + DescribeJson(j));
            return;
        }
        // An entry that cannot be read as a number is left out and the others are kept.
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto scope = ctx.Enter(it.key());
            float db = 0;
            if (FieldCodec<float>::Read(it.value(), db, ctx))
                s.values.emplace_back(it.key(), db);
        }
    });
}

void AudioMixer::Fields(TypeBuilder<AudioMixer>& t) {
    t.Field("groups", &AudioMixer::groups);
    t.Field("parameters", &AudioMixer::parameters);
    t.Field("snapshots", &AudioMixer::snapshots);
}

ENGINE_REGISTER_ASSET(AudioMixer);
ENGINE_REGISTER_RECORD(AudioMixer::GroupData, "AudioMixer.Group");
ENGINE_REGISTER_RECORD(AudioMixer::ParameterData, "AudioMixer.Parameter");
ENGINE_REGISTER_RECORD(AudioMixer::SnapshotData, "AudioMixer.Snapshot");

void AudioMixer::AddGroups(const std::vector<GroupData>& list, AudioMixerGroup* parent) {
    for (const GroupData& data : list) {
        if (data.name.empty() || data.name.find('/') != std::string::npos) {
            Log::Error("AudioMixer '" + name() + "': group name '" + data.name +
                       "' is empty or holds '/'; skipped with its children");
            continue;
        }
        auto group = std::make_unique<AudioMixerGroup>();
        group->SetName(data.name);
        group->mixer_ = this;
        group->parent_ = parent;
        group->path_ = parent ? parent->path_ + "/" + data.name : data.name;
        group->volume_db_ = ClampDb(data.volume);
        AudioMixerGroup* raw = group.get();
        groups_.push_back(std::move(group));
        AddGroups(data.children, raw);
    }
}

void AudioMixer::OnLoaded() {
    groups_.clear();
    parameters_.clear();
    snapshots_.clear();
    AddGroups(groups, nullptr);
    for (const ParameterData& data : parameters) {
        const std::string where = "AudioMixer '" + name() + "': parameter '" + data.name + "'";
        if (data.name.empty() || ParameterIndex(data.name) >= 0) {
            Log::Error(where + " is unnamed or listed twice; skipped");
            continue;
        }
        Ref<AudioMixerGroup> group = FindGroup(data.group);
        if (!group) {
            Log::Error(where + " names no group of the mixer ('" + data.group + "'); skipped");
            continue;
        }
        if (group->parameter_ >= 0) {
            Log::Error(where + ": group '" + group->path() + "' already has a parameter; skipped");
            continue;
        }
        Parameter p;
        p.name = data.name;
        p.group = group.get();
        p.from = p.to = data.value ? ClampDb(*data.value) : group->volume_db_;
        group->parameter_ = static_cast<int>(parameters_.size());
        parameters_.push_back(std::move(p));
    }
    for (const SnapshotData& data : snapshots) {
        if (data.name.empty() || FindSnapshot(data.name)) {
            Log::Error("AudioMixer '" + name() + "': snapshot '" + data.name +
                       "' is unnamed or listed twice; skipped");
            continue;
        }
        auto snapshot = std::make_unique<AudioMixerSnapshot>();
        snapshot->SetName(data.name);
        snapshot->mixer_ = this;
        for (const auto& [parameter, db] : data.values) {
            const int index = ParameterIndex(parameter);
            if (index < 0) {
                Log::Error("AudioMixer '" + name() + "': snapshot '" + data.name +
                           "' sets unknown parameter '" + parameter + "'; skipped");
                continue;
            }
            snapshot->values_.emplace_back(index, ClampDb(db));
        }
        snapshots_.push_back(std::move(snapshot));
    }
}

// ---- queries ----

double AudioMixer::Now() {
    // The unscaled clock keeps moves going at time scale 0. With no clock the time stands at 0.
    const TimeState* t = Time::Current();
    return t ? t->unscaled_time : 0.0;
}

// Moves in a straight line in decibels, not in gain: from 0 to -80 over 1 s, it is at -40 after
// 0.5 s. Once the time is up, or if the clock reads earlier than the start, the target holds.
float AudioMixer::Parameter::ValueAt(double now) const {
    if (!(duration > 0) || now < start || now >= start + duration)
        return to;
    return from + (to - from) * static_cast<float>((now - start) / duration);
}

int AudioMixer::ParameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Matches any stretch of the path, across slashes too; an empty text matches every group.
std::vector<Ref<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view sub_path) const {
    std::vector<Ref<AudioMixerGroup>> out;
    for (const auto& g : groups_)
        if (g->path_.find(sub_path) != std::string::npos)
            out.emplace_back(g.get());
    return out;
}

// Full paths are tried on all groups before names, so a top-level "SFX" wins over "Master/SFX".
// Among groups that share a name the first in tree order is taken.
Ref<AudioMixerGroup> AudioMixer::FindGroup(std::string_view path_or_name) const {
    for (const auto& g : groups_)
        if (g->path_ == path_or_name)
            return Ref<AudioMixerGroup>(g.get());
    for (const auto& g : groups_)
        if (g->name() == path_or_name)
            return Ref<AudioMixerGroup>(g.get());
    return {};
}

Ref<AudioMixerSnapshot> AudioMixer::FindSnapshot(std::string_view name) const {
    for (const auto& s : snapshots_)
        if (s->name() == name)
            return Ref<AudioMixerSnapshot>(s.get());
    return {};
}

bool AudioMixer::SetFloat(std::string_view name, float db) {
    const int index = ParameterIndex(name);
    if (index < 0)
        return false;
    // Checked before clamping, so infinity is refused and does not turn into a limit; a finite 35
    // becomes 20.
    if (!std::isfinite(db)) {
        Log::Warning("AudioMixer '" + this->name() + "': " + std::string(name) +
                     " refused a non-finite value");
        return false;
    }
    Parameter& p = parameters_[index];
    // With both ends equal and no duration, a move under way is forgotten.
    p.from = p.to = ClampDb(db);
    p.duration = 0;
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& db) const {
    const int index = ParameterIndex(name);
    if (index < 0)
        return false;
    db = parameters_[index].ValueAt(Now());
    return true;
}

void AudioMixer::Transition(const AudioMixerSnapshot& snapshot, float seconds) {
    const double now = Now();
    for (const auto& [index, db] : snapshot.values_) {
        Parameter& p = parameters_[index];
        // Must be read before the other fields change, since it depends on the old move. A move
        // from 0 to -80 caught half way gives -40, and the new one sets out from there without a
        // jump.
        p.from = p.ValueAt(now);
        p.to = db;
        p.start = now;
        p.duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    }
}

// ---- scene data ----

namespace {

// {"mixer": <asset reference>, "<key>": name}: finds the named part once the mixer is loaded.
template <class T, class Find>
bool ReadMixerPart(const Json& j, Ref<T>& out, ReadContext& ctx, const char* key, Find find) {
    if (j.is_null()) {
        out.Reset();
        return true;
    }
    // Exactly these two keys are accepted, so a misspelt or extra one is reported and not ignored.
    if (!j.is_object() || !j.contains("mixer") || !j.contains(key) || !j[key].is_string() ||
        j.size() != 2) {
        ctx.Error(std::string("expected {\"mixer\": {\"asset\": path}, \"") + key +
                  "\": name} or null, " + DescribeJson(j));
        return false;
    }
    // The callback copies what it captures, so it needs a pointer to fill the caller's field and
    // not a copy of it. That field must stay where it is until the callback has run.
    Ref<T>* slot = &out;
    const std::string part = j[key].get<std::string>();
    // Taken now because the context moves on, and the callback still has to say where the
    // reference stood.
    const std::string where = ctx.Where();
    auto scope = ctx.Enter("mixer");
    return ctx.RequestObject(j["mixer"], WantOf<AudioMixer>(), [=](Object* o) {
        auto* mixer = dynamic_cast<AudioMixer*>(o);
        *slot = mixer ? find(*mixer, part) : Ref<T>();
        // This reports a part that the mixer lacks; without a mixer the field is just left empty.
        if (mixer && !*slot)
            Log::Error(where + ": mixer '" + mixer->name() + "' has no " + key + " '" + part + "'");
    });
}

}  // namespace

bool FieldCodec<Ref<AudioMixerGroup>>::Read(const Json& j, Ref<AudioMixerGroup>& out,
                                            ReadContext& ctx) {
    // An exact path or name wins; otherwise the first group in tree order whose path contains the
    // text is used, so "usi" would find "Master/Music".
    return ReadMixerPart(j, out, ctx, "group", [](const AudioMixer& m, const std::string& name) {
        auto found = m.FindMatchingGroups(name);
        Ref<AudioMixerGroup> exact = m.FindGroup(name);
        return exact ? exact : (found.empty() ? Ref<AudioMixerGroup>() : found.front());
    });
}

bool FieldCodec<Ref<AudioMixerSnapshot>>::Read(const Json& j, Ref<AudioMixerSnapshot>& out,
                                               ReadContext& ctx) {
    // Snapshots are matched by their full name, with no partial match to fall back on.
    return ReadMixerPart(j, out, ctx, "snapshot", [](const AudioMixer& m, const std::string& name) {
        return m.FindSnapshot(name);
    });
}

}  // namespace engine
