/*
 * Keeps a project's scenes, tags, layers and the table of layers that collide, found by linear
 * search. Scene and layer numbers are positions in their arrays, so reordering an array changes
 * what a stored number means. Numbers out of range are turned away with -1, null, an empty string,
 * false or no change, without an error message.
 */
#include "platform/scene/project_settings.h"

#include <algorithm>

namespace engine {

ProjectSettings::ProjectSettings() {
    tags_ = {"Untagged",   "Respawn", "Finish",        "EditorOnly",
             "MainCamera", "Player",  "GameController"};
    layers_[0] = "Default";
    layers_[1] = "TransparentFX";
    layers_[2] = "Ignore Raycast";
    layers_[4] = "Water";
    layers_[5] = "UI";
    collision_.fill(0xffffffffu);
}

int ProjectSettings::SceneIndex(std::string_view name) const {
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == name)
            return static_cast<int>(i);
    return -1;
}

const std::string* ProjectSettings::SceneName(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= scenes.size())
        return nullptr;
    return &scenes[static_cast<size_t>(index)];
}

bool ProjectSettings::IsTagDefined(std::string_view tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

void ProjectSettings::AddTag(std::string tag) {
    if (!tag.empty() && !IsTagDefined(tag))
        tags_.push_back(std::move(tag));
}

int ProjectSettings::NameToLayer(std::string_view name) const {
    // Free slots hold empty strings, so without this test an empty name would match the first of
    // them, layer 3 by default.
    if (name.empty())
        return -1;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::string ProjectSettings::LayerToName(int layer) const {
    if (layer < 0 || layer >= 32)
        return {};
    return layers_[static_cast<size_t>(layer)];
}

void ProjectSettings::SetLayer(int index, std::string name) {
    if (index >= 0 && index < 32)
        layers_[static_cast<size_t>(index)] = std::move(name);
}

bool ProjectSettings::LayersCollide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32)
        return false;
    // Row a holds one bit per partner layer: for a = 8 and b = 4, row 8 is shifted right by 4 and
    // its lowest bit is the answer.
    return (collision_[static_cast<size_t>(a)] >> b) & 1u;
}

void ProjectSettings::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32)
        return;
    // Both rows are written so that (a, b) and (b, a) give the same answer.
    auto set = [&](int x, int y) {
        if (collide)
            collision_[static_cast<size_t>(x)] |= 1u << y;
        else
            collision_[static_cast<size_t>(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
}

}  // namespace engine
