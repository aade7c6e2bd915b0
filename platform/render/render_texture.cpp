/*
 * Keeps a render target's description and, for drawing without a device, its pixels. Size and
 * depth setters bring a value into range first, and a real change drops the old storage through
 * Changed; cpu_pixels makes new storage when it is next asked for. The static calls pass on to the
 * current engine's RenderSystem, which holds the pool and the active target, and cope with there
 * being no engine.
 */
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
    // Set directly, not through the setters, as there is no storage to drop yet.
    width_ = ValidSide(width);
    height_ = ValidSide(height);
    set_name("RenderTexture");
}

void RenderTexture::Changed() {
    created_ = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(cpu_pixels_);
    ++storage_version_;
}

void RenderTexture::set_width(int width) {
    width = ValidSide(width);
    // Compared after clamping, so a request that ends up at the current width keeps the pixels.
    if (width != width_) {
        width_ = width;
        Changed();
    }
}

void RenderTexture::set_height(int height) {
    height = ValidSide(height);
    if (height != height_) {
        height_ = height;
        Changed();
    }
}

void RenderTexture::set_depth(int depth) {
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

std::vector<uint8_t>& RenderTexture::cpu_pixels() {
    // Four bytes per pixel, so 8 x 4 needs 128. The cast comes first so that the product is
    // computed in size_t, not int.
    const size_t size = static_cast<size_t>(width_) * height_ * 4;
    // Pixels of the right size are kept; new ones start as transparent black.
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
    // None stands both for the screen and for no engine.
    return system ? system->active_target() : nullptr;
}

void RenderTexture::set_active(RenderTexture* texture) {
    if (RenderSystem* system = RenderSystem::Current())
        system->set_active_target(texture);
}

void RenderTexture::OnDestroyed() {
    // The system lets go of the target first, so it cannot remain the active one after its pixels
    // are freed.
    if (RenderSystem* system = RenderSystem::Current())
        system->ForgetTarget(this);
    std::vector<uint8_t>().swap(cpu_pixels_);
}

// The custom readers start from the current value and apply it only if the JSON could be read, so
// a bad entry leaves the setting alone. Width, height and depth go through their setters and get
// the same range checks and storage reset as a change made in code.
void RenderTexture::Fields(TypeBuilder<RenderTexture>& t) {
    t.Custom("width", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        int v = rt.width_;
        if (FieldCodec<int>::Read(j, v, ctx))
            rt.set_width(v);
    });
    t.Custom("height", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        int v = rt.height_;
        if (FieldCodec<int>::Read(j, v, ctx))
            rt.set_height(v);
    });
    t.Custom("depth", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        int v = rt.depth_;
        if (FieldCodec<int>::Read(j, v, ctx))
            rt.set_depth(v);
    });
    t.Field("sRGB", &RenderTexture::srgb_);
    t.Custom("antiAliasing", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        int v = rt.anti_aliasing_;
        // Held to 1 to 8 samples: 0 becomes 1 and 16 becomes 8.
        if (FieldCodec<int>::Read(j, v, ctx))
            rt.anti_aliasing_ = std::clamp(v, 1, 8);
    });
    t.Custom("filterMode", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        FilterMode v = rt.filterMode();
        if (FieldCodec<FilterMode>::Read(j, v, ctx))
            rt.set_filterMode(v);
    });
    t.Custom("wrapMode", [](RenderTexture& rt, const Json& j, ReadContext& ctx) {
        TextureWrapMode v = rt.wrapMode();
        if (FieldCodec<TextureWrapMode>::Read(j, v, ctx))
            rt.set_wrapMode(v);
    });
}

ENGINE_REGISTER_ASSET(RenderTexture);

}  // namespace engine
