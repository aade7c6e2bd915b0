#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/data/registration.h"
#include "platform/render/render_asset.h"

namespace engine {

enum class TextureKind { Texture2D, RenderTexture, Other };
enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

template <>
struct EnumNames<FilterMode> {
    static constexpr std::array names = {"Point", "Bilinear", "Trilinear"};
};
template <>
struct EnumNames<TextureWrapMode> {
    static constexpr std::array names = {"Repeat", "Clamp", "Mirror"};
};

// Anything a material or an image can show: a 2D texture or a render target.
class Texture : public RenderAsset {
  public:
    virtual TextureKind kind() const = 0;
    int width() const { return width_; }
    int height() const { return height_; }

    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode mode);
    TextureWrapMode WrapMode() const { return wrap_; }
    void SetWrapMode(TextureWrapMode mode);
    // Levels in the mipmap chain; 1 without mipmaps.
    int MipmapCount() const { return mip_count_; }
    // Whether the CPU side holds the pixels; only a readable 2D texture does.
    virtual bool IsReadable() const { return false; }

    // Bumped when the sampling settings change, so the device updates them.
    uint64_t SamplerVersion() const { return sampler_version_; }

    // Levels of a full chain for a size.
    static int FullMipCount(int width, int height);

  protected:
    int width_ = 0;
    int height_ = 0;
    int mip_count_ = 1;

  private:
    FilterMode filter_ = FilterMode::Bilinear;
    TextureWrapMode wrap_ = TextureWrapMode::Repeat;
    uint64_t sampler_version_ = 1;
};

}  // namespace engine
