#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/render/color.h"
#include "platform/render/rect.h"
#include "platform/render/texture.h"

namespace engine {

enum class TextureFormat { RGBA32, RGB24 };

template <>
struct EnumNames<TextureFormat> {
    static constexpr std::array names = {"RGBA32", "RGB24"};
};

// A 2D texture with 8 bits a channel and its pixels on the CPU side, rows from the bottom up.
// Reads and writes of the pixels go to the CPU copy; Apply hands them to the device. A texture
// made non-readable keeps no CPU copy that code can reach: its reads fail with an error log.
class Texture2D : public Texture {
  public:
    // Sizes are clamped to 1..16384 (logged). The pixels start transparent black.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32,
              bool mipChain = true, bool linear = false);
    // With these pixels (moved in, no buffer of its own cleared first) when they are width x
    // height of the format; else as above.
    Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear,
              std::vector<uint8_t> pixels);

    TextureKind kind() const override { return TextureKind::Texture2D; }
    TextureFormat format() const { return format_; }
    int channels() const { return format_ == TextureFormat::RGBA32 ? 4 : 3; }
    bool linear() const { return linear_; }
    bool IsReadable() const override { return readable_; }

    // CPU pixels. Each refuses a non-readable texture (error log; black, empty or false).
    Color GetPixel(int x, int y) const;
    std::vector<Color> GetPixels() const;
    std::vector<Color32> GetPixels32() const;
    bool SetPixel(int x, int y, Color color);
    // Exactly width x height colours, rows from the bottom up.
    bool SetPixels(const std::vector<Color>& colors);
    bool SetPixels32(const std::vector<Color32>& colors);

    // Hands the CPU pixels to the device; with makeNoLongerReadable the CPU copy is dropped.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // A new size with transparent black pixels.
    bool Reinitialize(int width, int height);

    // Decodes a PNG or JPEG picture into this texture, which takes its size and keeps its
    // format. A damaged or oversized picture leaves the texture as it was and gives false
    // (logged, or told in *error when given). With markNonReadable the CPU copy is dropped after
    // the upload.
    bool LoadImage(std::span<const uint8_t> bytes, bool markNonReadable = false,
                   std::string* error = nullptr);
    // An 8-bit PNG (RGBA for RGBA32, RGB for RGB24); empty (logged) when not readable.
    std::vector<uint8_t> EncodeToPNG() const;

    // Copies a rectangle of the active render target (none: the screen) into the CPU pixels at
    // (destX, destY). The parts outside either image are left out with a warning. Needs Apply
    // to reach the device.
    bool ReadPixels(RectInt source, int destX, int destY, bool recalculateMipmaps = true);

    // A white 4 x 4 texture shared by every engine.
    static Texture2D* WhiteTexture();

    // For the device: the last pixels handed over, also when not readable (empty once the
    // device took the pixels of a non-readable texture).
    const std::vector<uint8_t>& DevicePixels() const { return pixels_; }
    uint64_t ContentVersion() const { return content_version_; }
    bool MipmapsWanted() const { return mips_dirty_; }
    void DevicePixelsTaken();
    // Raw access for the render layer (no readable check).
    std::vector<uint8_t>& RawPixels() { return pixels_; }

  private:
    bool CheckReadable(const char* what) const;

    TextureFormat format_;
    bool linear_;
    bool mip_chain_;
    bool readable_ = true;
    bool mips_dirty_ = true;
    uint64_t content_version_ = 1;
    std::vector<uint8_t> pixels_;
};

}  // namespace engine
