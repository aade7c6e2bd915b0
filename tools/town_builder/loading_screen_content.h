#pragma once

#include <string>
#include <vector>

#include "tools/town_builder/town_builder.h"

namespace game {

inline constexpr const char* kLoadingScreenPath = "resources/LoadingScreen.json";
inline constexpr const char* kLogoTexturePath = "textures/Logo.png";
inline constexpr const char* kLogoSpritePath = "textures/LogoSprite.json";
inline constexpr int kLogoWidth = 512;
inline constexpr int kLogoHeight = 256;

// The built-in loading overlay: its template (a full-screen background, the game's logo with its
// name, and the progress bar on a canvas above every scene's interface) and the logo's picture
// and sprite. False with *error when the picture can't be encoded.
bool AddLoadingScreenContent(std::vector<GeneratedFile>* files, std::string* error);

// The logo: 8-bit RGBA, rows from the bottom up.
std::vector<uint8_t> DrawLogo();

}  // namespace game
