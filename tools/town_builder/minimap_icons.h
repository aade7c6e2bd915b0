#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/town_builder/material_library.h"
#include "tools/town_builder/scene_object.h"
#include "tools/town_builder/town_builder.h"

namespace game {

enum class MinimapIconKind { Pickup, Dropoff, Truck };

// A map icon for the minimap camera: a flat picture a unit across, drawn in its xy plane to be
// seen from -z (as a quad), which MinimapMarkerSimple lays flat above its parent, turns with
// the map and sizes with the zoom. On the "MinimapIcon" layer.
SceneObject MinimapIcon(MinimapIconKind kind, MaterialLibrary& m);

inline constexpr const char* kMinimapArrowTexturePath = "textures/MinimapArrow.png";
inline constexpr const char* kMinimapArrowSpritePath = "textures/MinimapArrowSprite.json";

// The arrow the driving interface turns over the map's middle: a block arrow pointing up with a
// dark rim, so that it reads one way at any heading. Its picture and sprite; false with *error
// when the picture can't be encoded.
bool AddMinimapArrowContent(std::vector<GeneratedFile>* files, std::string* error);

// The icons' meshes: (path under the assets folder, Mesh asset).
std::vector<std::pair<std::string, Json>> MinimapIconMeshes();

}  // namespace game
