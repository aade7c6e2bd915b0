#include "platform/render/render_target_scope.h"

namespace engine {

ActiveRenderTargetScope::ActiveRenderTargetScope(RenderTexture* target)
    : previous_(RenderTexture::active()) {
    RenderTexture::SetActive(target);
}

ActiveRenderTargetScope::~ActiveRenderTargetScope() {
    RenderTexture::SetActive(previous_.get());
}

TemporaryRenderTarget::TemporaryRenderTarget(int width, int height, int depth,
                                             RenderTextureFormat format,
                                             RenderTextureReadWrite readWrite)
    : target_(RenderTexture::GetTemporary(width, height, depth, format, readWrite)) {}

TemporaryRenderTarget::~TemporaryRenderTarget() {
    if (target_)
        RenderTexture::ReleaseTemporary(target_.get());
}

}  // namespace engine
