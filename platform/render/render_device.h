#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/overlay_draw_list.h"
#include "platform/render/rect.h"

namespace engine {

class RenderSystem;
class RenderTexture;
class Texture;

// Draws the render model with OpenGL 3.3 core (through libepoxy) on the context current when
// it was made. Meshes and textures are uploaded when first drawn and again when they change;
// the device lets go of what belonged to destroyed assets. The screen is a framebuffer of a
// given size (0: the window's own).
class RenderDevice {
  public:
    struct Stats {
        int draw_calls = 0;
        int triangles = 0;
        int mesh_uploads = 0;
        int texture_uploads = 0;
    };

    // None, with *error, when the current context lacks OpenGL 3.3 or a shader fails.
    static std::unique_ptr<RenderDevice> Create(std::string* error);
    // The context it was made on must still be current.
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    void SetScreen(int width, int height, unsigned framebuffer);
    // Starts a frame's statistics and lets go of the resources of destroyed assets.
    void BeginFrame();
    void DrawCamera(const CameraFrame& frame);
    void DrawOverlay(const OverlayDrawList& list);
    // Stretches a texture over a render target (none: the screen), sampling bilinearly.
    void Blit(Texture* source, RenderTexture* dest);
    // The world's picture for this frame: cameras that draw to the screen draw into an
    // offscreen picture of this size (at most the screen's) with this many samples per pixel
    // (clamped to what the driver takes), which PresentWorld stretches over the screen. At the
    // screen's size with one sample they draw straight to the screen.
    void SetWorldPicture(int width, int height, int samples);
    void PresentWorld();
    // Whether opaque items are drawn grouped by shader state within each queue (on at first;
    // the picture is the same either way save for surfaces at exactly the same depth).
    void SortOpaqueByState(bool on);
    struct WorldPictureInfo {
        int width = 0, height = 0, samples = 1;
        bool offscreen = false;
    };
    WorldPictureInfo world_picture() const;
    // RGBA rows from the bottom up of a rectangle of a target (none: the screen).
    bool ReadPixels(RenderTexture* source, RectInt rect, std::vector<uint8_t>* rgba);
    // A marker behind the drawing queued so far (handed to the driver at once), to learn
    // without waiting when the driver has got there; none when the driver has no fences.
    void* InsertFence();
    // Whether the driver has passed the marker (waiting for it when `wait`). A marker it can't
    // report on counts as passed.
    bool FenceReached(void* fence, bool wait);
    void DeleteFence(void* fence);
    const Stats& FrameStats() const;
    // The largest side of a render target the driver takes, in pixels.
    int MaxTargetSize() const;

    // Resources held, for tests.
    size_t MeshCount() const;
    size_t TextureCount() const;

    // Kept by RenderSystem::AttachDevice.
    void Attached(RenderSystem* system);
    void Detached(RenderSystem* system);

  private:
    RenderDevice();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
