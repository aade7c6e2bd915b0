#pragma once

#include <array>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render/color.h"
#include "platform/render/ray.h"
#include "platform/render/rect.h"
#include "platform/render/render_texture.h"
#include "platform/scene/component.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

template <>
struct EnumNames<CameraClearFlags> {
    static constexpr std::array names = {std::pair{CameraClearFlags::Skybox, "Skybox"},
                                         std::pair{CameraClearFlags::SolidColor, "SolidColor"},
                                         std::pair{CameraClearFlags::Depth, "Depth"},
                                         std::pair{CameraClearFlags::Nothing, "Nothing"}};
};

// A view of the world into its target texture or, without one, the screen. Enabled cameras draw
// every frame in order of depth (those with a target first); Render() draws one on demand, also
// when disabled. Screen points are pixels from the lower-left corner of the target; viewport
// points run 0..1 over the camera's rectangle; the z of both is the distance in front of the
// camera in world units.
//
// Values out of range are used safely: the field of view is kept within 1e-5..179 degrees,
// the near plane above 0 and the far plane beyond it, a zero orthographic size as a tiny one.
class Camera : public Component {
  public:
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height, world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // Bit per layer; scene data may list layer names. By default every layer but the
    // project's camera-hidden ones.
    int cullingMask = DefaultCullingMask();
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0};
    float depth = 0;
    Rect rect{0, 0, 1, 1};
    Ref<RenderTexture> targetTexture;

    // Every layer but those the current engine's project hides from cameras by default.
    static int DefaultCullingMask();

    // Whether objects on a layer are drawn.
    bool SeesLayer(int layer) const { return LayerInMask(layer, cullingMask); }
    static bool LayerInMask(int layer, int mask) {
        return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u) != 0;
    }

    // The pixels of its target (or the screen) the camera draws into.
    RectInt PixelRect() const;
    int PixelWidth() const { return PixelRect().width; }
    int PixelHeight() const { return PixelRect().height; }
    float aspect() const;

    // World to view space: a right-handed space looking down -z.
    Matrix4 WorldToCameraMatrix() const;
    // View to clip space, depth -1..1: the custom projection when one is set, else the
    // fields'.
    Matrix4 ProjectionMatrix() const;
    // A projection of one's own in place of the fields' until reset, for drawing and for the
    // point and ray conversions alike (an off-centre view, such as one tile of a picture drawn
    // in pieces).
    void SetProjectionMatrix(const Matrix4& projection);
    void ResetProjectionMatrix() { has_custom_projection_ = false; }
    bool HasCustomProjection() const { return has_custom_projection_; }
    // The projection that shows only `window` (viewport units of the whole view, 0..1) of what
    // `whole` shows, over the whole viewport.
    static Matrix4 OffCentreProjection(const Matrix4& whole, Rect window);

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the point.
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    // Draws this camera now into its target or the screen.
    void Render();

    // The first enabled camera on an active object tagged "MainCamera", in listing order.
    static Camera* main();
    // Enabled cameras on active objects.
    static std::vector<Camera*> AllCameras();

    void OnEnable() override;
    void OnDisable() override;

    static void Fields(TypeBuilder<Camera>& t);

    // The values the matrices use, made safe.
    float SafeFieldOfView() const;
    float SafeNear() const;
    float SafeFar() const;

  private:
    bool has_custom_projection_ = false;
    Matrix4 custom_projection_{1};
};

}  // namespace engine
