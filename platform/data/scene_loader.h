#pragma once

// JSON scenes, templates, data assets and the project file. All paths are relative to the assets
// root; files may hold // and /* */ comments.
//
// Project file (project.json):
//   {"scenes": ["Garage", "Driving"],          scene names in build order
//    "tags": ["Truck"],                         added to the built-in tags
//    "layers": {"8": "MinimapIcon"},            layer index -> name
//    "fixedStep": 0.02,                         seconds per fixed step, above 0
//    "layerCollisions": [["A", "B", false]]}    layer names (or numbers) that do or don't touch
//
// Scene (scenes/<Name>.json): {"objects": [OBJECT, ...]}
//   OBJECT = {"name": "Truck",                  default "GameObject"
//             "id": "truck",                    local id other values of this file refer to
//             "active": true,
//             "tag": "Player",                  a tag the project defines
//             "layer": "Default" or 0,
//             "position": [0, 0, 0],            local
//             "rotation": [0, 90, 0],           local euler degrees, or {"x","y","z","w"}
//             "scale": [1, 1, 1],
//             "dontDestroyOnLoad": false,       root objects only
//             "components": [{"type": "Speedo", "id": "speedo", "enabled": true,
//                             "fields": {"speed": 2}}],
//             "children": [OBJECT, ...]}
//   The transform is built in: it is not listed among the components.
//
// References (values of Ref fields and object arguments):
//   {"ref": "truck"}                           the object with that local id; for a transform
//                                              field its transform, for a component field the
//                                              first component of that type on it
//   {"ref": "truck", "component": "Speedo"}    that component of the object
//   {"ref": "speedo"}                          a component by its own id
//   {"asset": "data/TruckDatabase.json"}       a data asset, shared by path
//   {"template": "templates/Truck.json"}       a template, shared by path
//   null                                       none
//
// Event fields hold listeners, called in order before those code adds:
//   "onClick": [{"target": {"ref": "shop", "component": "GarageTruckSelector"},
//                "method": "SelectOrBuy"},                        no argument
//               {"target": {"ref": "x"}, "method": "SetMode", "arg": 1},
//               {"target": {"ref": "panel"}, "method": "SetActive", "arg": false},
//               {"target": {"ref": "x"}, "method": "Handle", "arg": "$event"}]
//   A target without "component" calls the first component of the object that has the method,
//   else the object's own SetActive(bool). "arg" is an int, float, bool, string, a reference, or
//   "$event" for the event's own argument. The method must be registered (TypeBuilder::Method)
//   and take what the listener gives; a listener that doesn't fit is logged and left out. The
//   call reaches the target whether or not it is enabled.
//
// Data asset (data/<Name>.json): {"type": "TruckDatabase", "fields": {...}}
// Template (templates/<Name>.json): one OBJECT; its references resolve against its own ids.
//
// Errors (a damaged file, a value of the wrong kind, an unknown type or field, a reference that
// doesn't resolve) are logged naming the file, the object and the field; the rest loads, and
// what failed keeps its default.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/project_settings.h"
#include "platform/scene/scene_manager.h"

namespace engine {

// Fills settings from the project file. Errors are logged; false (with *error holding the
// first) when anything was wrong, the valid settings still applied.
bool LoadProjectSettings(const std::filesystem::path& file, ProjectSettings& settings,
                         std::string* error = nullptr);

// Reads scenes from <assets root>/scenes/<Name>.json.
class JsonSceneLoader : public SceneLoader {
  public:
    explicit JsonSceneLoader(std::filesystem::path assets_root);

    const std::filesystem::path& root() const { return root_; }
    // "scenes/<name>.json"
    static std::string ScenePath(const std::string& name);

    // Reads and parses the file; none with *error when it is missing or damaged.
    std::shared_ptr<PreparedScene> Prepare(const std::string& name, std::string* error) override;
    // Creates the objects with their fields set and references resolved, without callbacks.
    // Errors inside the scene are logged and the rest is built; false only when nothing
    // could be built.
    bool Build(PreparedScene& prepared, World& world, std::vector<GameObject*>* created,
               std::string* error) override;

  private:
    std::filesystem::path root_;
};

}  // namespace engine
