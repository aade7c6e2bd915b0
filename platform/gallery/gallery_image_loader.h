#pragma once

#include <filesystem>
#include <string>

#include "platform/render/image_codec.h"

namespace engine {

class Texture2D;

// Picture files of the gallery: PNG and JPEG, refused above the decoder's caps.
namespace GalleryImageLoader {

// Files above this size are refused unread.
inline constexpr uintmax_t kMaxFileBytes = ImageCodec::kMaxFileBytes;

// Reads and decodes a picture file, brought to a longest side of maxSize (0 or less: its own
// size) by ImageResize::FitLongestSide (ImageCodec::DecodeFile: checked from its header, never
// decoded whole when it is larger). False with *error; safe on any thread.
bool DecodeFile(const std::filesystem::path& file, int maxSize, bool linear, ImageCodec::Image* out,
                std::string* error);

// A new RGBA texture of the decoded pixels, named after `name` (main thread). The caller owns it.
Texture2D* MakeTexture(ImageCodec::Image image, const std::string& name,
                       bool markTextureNonReadable, bool generateMipmaps, bool linearColorSpace);

// The warning of a failed load: "[Gallery] Could not load the picture <path>: <why>".
void LogFailedLoad(const std::string& path, const std::string& why);

// DecodeFile into a new RGBA texture named after the file (main thread); none with the warning
// "[Gallery] Could not load the picture <path>: <why>". The caller owns the texture.
Texture2D* LoadImageAtPath(const std::string& path, int maxSize, bool markTextureNonReadable,
                           bool generateMipmaps, bool linearColorSpace);

}  // namespace GalleryImageLoader
}  // namespace engine
