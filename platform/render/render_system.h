#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/ref.h"
#include "platform/render/draw_list.h"
#include "platform/render/overlay_draw_list.h"
#include "platform/render/render_asset.h"
#include "platform/render/render_environment.h"
#include "platform/render/render_texture.h"

namespace engine {

class Engine;
class Camera;
class Renderer;
class Light;
class RenderDevice;

struct RenderStats {
    int cameras = 0;
    int visible = 0;  // renderers that passed culling
    int culled = 0;
    int draw_calls = 0;
    int triangles = 0;
};

// The render model of one engine (Engine::GetService<RenderSystem>()): the enabled cameras,
// renderers and lights, the render targets, the assets made at run time. In the render phase
// of each frame it draws every enabled camera through the attached device; without a device a
// camera's drawing only clears its target to its background colour, on the CPU.
class RenderSystem {
  public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The current engine's (made on first use); none without an engine.
    static RenderSystem* Current();

    // The device that draws from now on; none detaches it. It must outlive its attachment.
    void AttachDevice(RenderDevice* device);
    RenderDevice* device() const { return device_; }

    // The size of the screen (the window's drawable area) in pixels.
    int ScreenWidth() const { return screen_width_; }
    int ScreenHeight() const { return screen_height_; }
    void SetScreenSize(int width, int height);
    // The screen's pixel density in dots per inch (0: unknown), for the render scale.
    float screen_dpi = 0;
    // The world's picture on the device: the screen's cameras draw at the current quality
    // level's render scale and anti-aliasing, and the picture is stretched over the screen
    // before the interface is drawn over it at the screen's own size.
    struct WorldPictureSize {
        int width = 0, height = 0, samples = 1;
    };
    WorldPictureSize world_picture_size() const;
    // The framebuffer the device draws the screen into (0: the window's own).
    void SetScreenFramebuffer(unsigned framebuffer);
    unsigned ScreenFramebuffer() const { return screen_framebuffer_; }

    // The render phase: every enabled camera in order, then the overlay.
    void RenderFrame();
    // One camera now (Camera::Render).
    void RenderCamera(Camera& camera);
    const RenderStats& LastFrameStats() const { return stats_; }
    // What the device would draw for a camera: culled, sorted, with the frame's line geometry.
    void BuildCameraFrame(Camera& camera, CameraFrame* frame, DrawCollector* geometry);
    // The same for several cameras at once (frames[i] and geometry[i] for cameras[i]), in one
    // walk over the renderers.
    void BuildCameraFrames(Camera* const* cameras, size_t count, CameraFrame* frames,
                           DrawCollector* geometry);

    // The registry, kept by the components' OnEnable and OnDisable.
    void Add(Camera* camera);
    void Remove(Camera* camera);
    void Add(Renderer* renderer);
    void Remove(Renderer* renderer);
    void Add(Light* light);
    void Remove(Light* light);
    void Add(RenderEnvironment* environment);
    void Remove(RenderEnvironment* environment);
    // Enabled cameras in the order they draw: those with a target first, then by depth.
    std::vector<Camera*> cameras() const;
    Camera* MainCamera() const;
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    // The first enabled directional light.
    Light* sun() const;
    // The first enabled RenderEnvironment's settings, else default_environment.
    const EnvironmentSettings& environment() const;
    EnvironmentSettings default_environment;

    // Render targets.
    RenderTexture* ActiveTarget() const { return active_.get(); }
    void SetActiveTarget(RenderTexture* target);
    RenderTexture* GetTemporary(int width, int height, int depth, RenderTextureFormat format,
                                RenderTextureReadWrite readWrite, int antiAliasing);
    void ReleaseTemporary(RenderTexture* texture);
    // Temporaries in the pool, in use or not.
    size_t TemporaryCount() const;
    // Temporaries taken and not given back.
    size_t TemporariesInUse() const;
    // Called when a target is destroyed.
    void ForgetTarget(RenderTexture* target);
    // The whole of a target (none: the screen).
    RectInt TargetRect(RenderTexture* target) const;
    // RGBA rows from the bottom up of a rectangle inside a target (none: the screen).
    bool ReadTarget(RenderTexture* target, RectInt rect, std::vector<uint8_t>* rgba);
    // Fault injection for tests: this many coming read-backs fail (logged).
    int failing_read_backs = 0;
    void Blit(Texture* source, RenderTexture* dest);
    // The screen image when there is no device.
    std::vector<uint8_t>& CpuScreen();

    AssetStore& assets() { return assets_; }

    // Debug lines recorded for the frame.
    void AddDebugLine(Vector3 from, Vector3 to, Color color, float duration);
    const std::vector<DebugLine>& DebugLines() const { return debug_lines_; }
    bool show_debug_lines = false;

    // Filled in by the user interface each frame and drawn over every camera.
    std::vector<std::function<void(OverlayDrawList&)>> overlay_phase;
    const OverlayDrawList& overlay() const { return overlay_; }

  private:
    struct Temporary {
        Ref<RenderTexture> texture;
        bool in_use = true;
        int64_t released_frame = 0;
    };

    void ClearOnCpu(const Camera& camera);
    void AgeTemporaries();
    // Starts loading the renderers a few places after index in the culling walk.
    void PrefetchAhead(size_t index) const;

    Engine& engine_;
    RenderDevice* device_ = nullptr;
    int screen_width_ = 1280;
    int screen_height_ = 720;
    unsigned screen_framebuffer_ = 0;
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
    std::vector<Light*> lights_;
    std::vector<RenderEnvironment*> environments_;
    Ref<RenderTexture> active_;
    std::vector<Temporary> temporaries_;
    std::vector<uint8_t> cpu_screen_;
    std::vector<DebugLine> debug_lines_;
    OverlayDrawList overlay_;
    DrawCollector geometry_;
    // Kept from camera to camera and frame to frame, with the room its lists have grown to.
    CameraFrame frame_items_;
    // Each camera's items for the frame, built before any of them is drawn.
    std::vector<Camera*> drawn_;
    std::vector<CameraFrame> prepared_frames_;
    std::vector<DrawCollector> prepared_geometry_;
    struct SortKey {
        int queue;
        float distance;
        uint32_t index;
    };
    std::vector<SortKey> opaque_keys_, transparent_keys_;
    RenderStats stats_;
    int64_t frame_ = 0;
    // Declared last: freed first, before the device and targets it refers to.
    AssetStore assets_;
};

}  // namespace engine
