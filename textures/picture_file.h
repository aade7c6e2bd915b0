#pragma once

#include <string>

#include "platform/render/texture_2d.h"

namespace game {

// Saved picture files read back into textures.
namespace PictureFile {

// The whole file; throws std::runtime_error with the reason when it can't be read.
std::string ReadAllBytes(const std::string& path);

// A new RGBA32 sRGB texture (made 2 x 2, then given the picture's size) decoded from the bytes,
// owned by the caller; none, without a log, when they do not decode.
engine::Texture2D* Decode(const std::string& bytes, bool mipChain, bool markNonReadable);

}  // namespace PictureFile
}  // namespace game
