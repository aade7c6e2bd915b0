#pragma once

#include <string>
#include <vector>

#include "tools/town_builder/town_builder.h"

namespace game {

// The save key the town's banners and the garage's banner picker share.
inline constexpr const char* kBannerSaveKey = "BannerMarkas";
// The material of the garage's poster, changed by the single-picture picker.
inline constexpr const char* kPosterMaterialPath = "materials/GaragePoster.json";

// Liveries and user pictures in the generated content, added to the files made so far:
// - the panel materials are white over a texture of the truck's panel colour, so a livery
//   shows in its own colours and a truck without one looks as before;
// - a few banners and billboards in the town show the user picture saved under kBannerSaveKey;
// - a poster on the garage wall wears kPosterMaterialPath.
// False with *error when a file it adds to is missing or not what it expects.
bool AddLiveryContent(std::vector<GeneratedFile>* files, std::string* error);

}  // namespace game
