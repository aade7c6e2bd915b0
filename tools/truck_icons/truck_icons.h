#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace game {

struct TruckDesign;

// A truck's icon: its garage model seen from the front left, three-quarters on, in a studio
// light, on a clear (transparent) background, drawn at four times the size, cut to the square
// around the truck and averaged down.
// Needs the current offscreen OpenGL context; RGBA rows from the bottom up.
bool RenderTruckIcon(const std::filesystem::path& assets_root, const TruckDesign& design, int size,
                     std::vector<uint8_t>* rgba, std::string* error);

}  // namespace game
