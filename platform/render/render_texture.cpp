#include "platform/render/render_texture.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/render/image_codec.h"
#include "platform/render/render_system.h"

namespace engine {

namespace {

// A bad side is logged and clamped, not refused, so a target has at least one pixel: 0 becomes 1.
int ValidSide(int side) {
    if (side >= 1 && side <= ImageCodec::kMaxSide)
        return side;
    Log::Error("[Render] A render target side of " + std::to_string(side) + " is out of range 1.." +
               std::to_string(ImageCodec::kMaxSide));
    return std::clamp(side, 1, ImageCodec::kMaxSide);
}

// Rounds up to the next supported depth, without logging: 20 becomes 24, 40 becomes 32, and a
// negative value means no depth buffer.
int ValidDepth(int depth) {
    if (depth <= 0)
        return 0;
    if (depth <= 16)
        return 16;
    if (depth <= 24)
        return 24;
    return 32;
}

}  // namespace

RenderTexture::RenderTexture() : RenderTexture(256, 256, 24) {}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat,
                             RenderTextureReadWrite readWrite)
    : depth_(ValidDepth(depth)), srgb_(readWrite != RenderTextureReadWrite::Linear) {
    width_ = ValidSide(width);
    height_ = ValidSide(height);
    SetName("RenderTexture");
}

void RenderTexture::Changed() {
    created_ = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(cpu_pixels_);
    ++storage_version_;
}

void RenderTexture::SetWidth(int width) {
    width = ValidSide(width);
    if (width != width_) {
        width_ = width;
        Changed();
    }
}

void RenderTexture::SetHeight(int height) {
    height = ValidSide(height);
    if (height != height_) {
        height_ = height;
        Changed();
    }
}

void RenderTexture::SetDepth(int depth) {
    depth = ValidDepth(depth);
    if (depth != depth_) {
        depth_ = depth;
        Changed();
    }
}

bool RenderTexture::Create() {
    if (!alive())
        return false;
    // Only marks the target as created; the CPU pixels are allocated by cpu_pixels.
    created_ = true;
    return true;
}

void RenderTexture::Release() {
    // A second Release does nothing, so the storage version moves once per created storage.
    if (created_)
        Changed();
}

std::vector<uint8_t>& RenderTexture::CpuPixels() {
    const size_t size = static_cast<size_t>(width_) * height_ * 4;
    if (cpu_pixels_.size() != size)
        cpu_pixels_.assign(size, 0);
    created_ = true;
    return cpu_pixels_;
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth,
                                           RenderTextureFormat format,
                                           RenderTextureReadWrite readWrite, int antiAliasing) {
    RenderSystem* system = RenderSystem::Current();
    if (!system) {
        Log::Error("[Render] GetTemporary: no engine is running");
        return nullptr;
    }
    return system->GetTemporary(width, height, depth, format, readWrite, antiAliasing);
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    if (RenderSystem* system = RenderSystem::Current())
        system->ReleaseTemporary(texture);
}

RenderTexture* RenderTexture::active() {
    RenderSystem* system = RenderSystem::Current();
    return system ? system->ActiveTarget() : nullptr;
}

void RenderTexture::SetActive(RenderTexture* texture) {
    if (RenderSystem* system = RenderSystem::Current())
        system->SetActiveTarget(texture);
}

void RenderTexture::OnDestroyed() {
    // The system lets go of the target first, so it cannot remain the active one after its pixels
    // are freed.
    if (RenderSystem* system = RenderSystem::Current())
        system->ForgetTarget(this);
    std::vector<uint8_t>().swap(cpu_pixels_);
}

void RenderTexture::Fields(TypeBuilder<RenderTexture>& t) {
    t.Custom("width", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        int v = rt.width_;
        if (FieldCodec<int>::Read(j, v, ctx))
            rt.SetWidth(v);
    });
    t.Custom("height", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        int v = rt.height_;
        if (FieldCodec<int>::Read(j, v, ctx))
            rt.SetHeight(v);
    });
    t.Custom("depth", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        int v = rt.depth_;
        if (FieldCodec<int>::Read(j, v, ctx))
            rt.SetDepth(v);
    });
    t.Field("sRGB", &RenderTexture::srgb_);
    t.Custom("antiAliasing", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        int v = rt.anti_aliasing_;
        if (FieldCodec<int>::Read(j, v, ctx))
            rt.anti_aliasing_ = std::clamp(v, 1, 8);
    });
    t.Custom("filterMode", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        FilterMode v = rt.filterMode();
        if (FieldCodec<FilterMode>::Read(j, v, ctx))
            rt.SetFilterMode(v);
    });
    t.Custom("wrapMode", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        TextureWrapMode v = rt.WrapMode();
        if (FieldCodec<TextureWrapMode>::Read(j, v, ctx))
            rt.SetWrapMode(v);
    });
}

ENGINE_REGISTER_ASSET(RenderTexture);

}  // namespace engine
