#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/texture.h"

namespace engine {

enum class RenderTextureFormat { ARGB32, Default };
enum class RenderTextureReadWrite { Default, Linear, sRGB };

template <>
struct EnumNames<RenderTextureFormat> {
    static constexpr std::array names = {"ARGB32", "Default"};
};

// A texture cameras and copies draw into: 8-bit RGBA colour, with a depth buffer of 16, 24 or
// 32 bits or none. The device holds its pixels; without a device a CPU image stands in.
class RenderTexture : public Texture {
  public:
    // 256 x 256 with a 24-bit depth buffer (scene data sets the fields).
    RenderTexture();
    // Sizes are clamped to 1..16384 (logged); depth is rounded to 0, 16, 24 or 32.
    RenderTexture(int width, int height, int depth,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32,
                  RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);

    TextureKind kind() const override { return TextureKind::RenderTexture; }
    int depth() const { return depth_; }
    bool SRGB() const { return srgb_; }
    int AntiAliasing() const { return anti_aliasing_; }
    RenderTextureFormat format() const { return RenderTextureFormat::ARGB32; }
    // Size and depth changes release the pixels.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepth(int depth);

    // The storage exists once created; drawing into it or reading it creates it.
    bool Create();
    void Release();
    bool temporary() const { return temporary_; }

    // A target from the engine's pool: one released earlier with the same description when
    // there is one, else a new one. Give it back with ReleaseTemporary.
    static RenderTexture* GetTemporary(
        int width, int height, int depth = 0,
        RenderTextureFormat format = RenderTextureFormat::ARGB32,
        RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default, int antiAliasing = 1);
    static void ReleaseTemporary(RenderTexture* texture);

    // The target ReadPixels reads; none stands for the screen.
    static RenderTexture* active();
    static void SetActive(RenderTexture* texture);

    // Bumped when the storage is made again (size or depth changed, released).
    uint64_t StorageVersion() const { return storage_version_; }
    // The CPU image that stands in for the device's (RGBA, rows from the bottom up).
    std::vector<uint8_t>& CpuPixels();

    static void Fields(TypeBuilder<RenderTexture>& t);

  private:
    friend class RenderSystem;
    void OnDestroyed() override;
    void Changed();

    int depth_ = 24;
    bool srgb_ = true;
    int anti_aliasing_ = 1;
    bool created_ = false;
    bool temporary_ = false;
    uint64_t storage_version_ = 1;
    std::vector<uint8_t> cpu_pixels_;
};

}  // namespace engine
