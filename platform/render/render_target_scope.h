#pragma once

#include "platform/core/ref.h"
#include "platform/render/render_texture.h"

namespace engine {

// Makes a target active (none: the screen) for a scope and puts back the one that was active
// before when the scope ends, also when an error unwinds it.
class ActiveRenderTargetScope {
  public:
    explicit ActiveRenderTargetScope(RenderTexture* target);
    ~ActiveRenderTargetScope();
    ActiveRenderTargetScope(const ActiveRenderTargetScope&) = delete;
    ActiveRenderTargetScope& operator=(const ActiveRenderTargetScope&) = delete;

  private:
    Ref<RenderTexture> previous_;
};

// A target from the engine's pool of temporaries, given back to the pool when the scope ends.
// get() is none when the pool could not give one (no engine).
class TemporaryRenderTarget {
  public:
    TemporaryRenderTarget(int width, int height, int depth = 0,
                          RenderTextureFormat format = RenderTextureFormat::ARGB32,
                          RenderTextureReadWrite readWrite = RenderTextureReadWrite::sRGB);
    ~TemporaryRenderTarget();
    TemporaryRenderTarget(const TemporaryRenderTarget&) = delete;
    TemporaryRenderTarget& operator=(const TemporaryRenderTarget&) = delete;

    RenderTexture* get() const { return target_.get(); }

  private:
    Ref<RenderTexture> target_;
};

}  // namespace engine
