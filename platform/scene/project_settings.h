#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Scene names in build order, tags, layers and the fixed step: the project's settings.
class ProjectSettings {
  public:
    ProjectSettings();

    std::vector<std::string> scenes;
    float fixed_step = 0.02f;
    // The file the settings were read from, for messages; empty when made in code.
    std::string file;
    // Sections read by layers above the runtime ("ads"), by key, as JSON text: each layer
    // parses its own.
    std::map<std::string, std::string, std::less<>> sections;

    // -1 when the name is not a scene of the build.
    int SceneIndex(std::string_view name) const;
    const std::string* SceneName(int index) const;

    bool IsTagDefined(std::string_view tag) const;
    void AddTag(std::string tag);
    const std::vector<std::string>& tags() const { return tags_; }

    // -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    std::string LayerToName(int layer) const;
    void SetLayer(int index, std::string name);

    // Layers a camera leaves out unless its scene data gives it a mask: layers only one
    // camera draws (a map's icons, say), so that no other view shows them by default.
    uint32_t camera_hidden_layers = 0;

    // Which layers touch in physics; all pairs by default.
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);

  private:
    std::vector<std::string> tags_;
    std::array<std::string, 32> layers_;
    std::array<uint32_t, 32> collision_;
};

}  // namespace engine
