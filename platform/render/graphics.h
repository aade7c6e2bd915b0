#pragma once

#include "platform/render/render_texture.h"
#include "platform/render/texture.h"

namespace engine {

namespace Graphics {
// Copies a texture into a render target (none: the screen), stretched to its size and sampled
// bilinearly, on the device when there is one. The active render target is left as it was.
// The source may be non-readable.
void Blit(Texture* source, RenderTexture* dest);
}  // namespace Graphics

}  // namespace engine
