/*
 * Lets tests check which lifecycle callbacks ran and in what order. All probes write to one
 * journal, so calls from several objects form a single sequence. It lasts for the whole process,
 * so a test should clear it before it starts.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace engine::testing {

// Records its lifecycle calls as "<label>.<Callback>" into a shared journal.
class Probe : public Component {
  public:
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> journal;
        return journal;
    }
    std::string label = "probe";
    // False leaves out the three update callbacks, so expected journals don't depend on how many
    // frames ran.
    bool record_frames = true;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (record_frames)
            Note("Update");
    }
    void LateUpdate() override {
        if (record_frames)
            Note("LateUpdate");
    }
    void FixedUpdate() override {
        if (record_frames)
            Note("FixedUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Note(const std::string& what) { Journal().push_back(label + "." + what); }
};

inline Probe* AddProbe(GameObject* go, std::string label, bool record_frames = true) {
    auto p = std::make_unique<Probe>();
    // Set before AddComponent, so that callbacks run while adding already use these values.
    p->label = std::move(label);
    p->record_frames = record_frames;
    return static_cast<Probe*>(go->AddComponent(std::move(p)));
}

}  // namespace engine::testing
