#pragma once

// JSON scenes, templates, data assets and the project file. All paths are relative to the assets
// root; files may hold // and /* */ comments.
//
// Project file (project.json):
//   {"scenes": ["Garage", "Driving"],          scene names in build order
//    "tags": ["Truck"],                         added to the built-in tags
//    "layers": {"8": "MinimapIcon"},            layer index -> name
//    "fixedStep": 0.02,                         seconds per fixed step, above 0
//    "layerCollisions": [["A", "B", false]],    layer names (or numbers) that do or don't touch
//    "cameraHiddenLayers": ["MinimapIcon"]}     layers a camera draws only when its cullingMask
//                                               names them (the default mask leaves them out)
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
// Template instance (an OBJECT that names a template, in a scene or in another template):
//   {"template": "templates/Truck.json",
//    "name": "Player Truck",                    default: the template root's name (no " (Clone)")
//    "id": "truck",                             names the instance root in this file
//    "active", "tag", "layer", "position", "rotation", "scale", "dontDestroyOnLoad":
//                                               when given, in place of the template root's
//    "children": [OBJECT, ...],                 added under the instance root, after its own
//    "overrides": [{"path": "Body/Wheel",       child names below the root ("" or none: the
//                                               root), the first child of each name
//                   "component": "Speedo",      the first component of that type (or derived)
//                   "fields": {"speed": 2}}]}   in place of the template's values of those fields
//   The instance is built where the entry stands: its objects take their place in the data order
//   (and so in the order of callbacks). Ids inside the template are its own: its references point
//   into the instance, and this file sees only the entry's "id". The entry's values, overrides
//   included, are read against this file, so {"ref": ..} in them names this file's ids. Overrides
//   of an outer entry win over those of the template's own entries; of two overrides of one field
//   in one list the later wins. A field an override names takes the override's value only: one
//   that can't be read keeps the component's default. An instance lists no "components".
//   An unknown path, component type or field is logged and the rest goes on. A template that is
//   missing, leaves the assets folder, includes itself (directly or through others) or nests
//   more than 15 deep is logged and the entry is left out, with its children.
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
// Template (templates/<Name>.json): one OBJECT (an instance of another template makes a variant);
// its references resolve against its own ids.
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
