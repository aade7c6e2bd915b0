#include "platform/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/prefetch.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_device.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace engine {

namespace {

// A temporary not asked for again within this many frames is destroyed.
constexpr int64_t kTemporaryFrames = 15;

// Six planes taken from projection * view, so boxes can be tested in world space. A point is
// inside when -w <= x <= w in clip space, and likewise for y and z, which gives one plane for each
// side of each inequality.
struct Frustum {
    Vector4 planes[6];

    explicit Frustum(const Matrix4& m) {
        // glm stores matrices by column, so row i is gathered from the i-th element of the four
        // columns.
        auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
    }
    // Compares the centre's signed distance with the box's reach along the plane normal. For the
    // plane x >= -2, a box centred at x -3 with extent 0.5 gives -1 < -0.5 and is rejected; with
    // extent 1 it touches and stays. The planes need no normalizing, since both sides scale alike.
    // A box outside near a corner can still pass, which costs a draw but never hides anything
    // visible.
    bool Touches(const BoundingBox& b) const {
        for (const Vector4& p : planes) {
            const Vector3 n(p);
            if (glm::dot(n, b.center) + p.w < -glm::dot(glm::abs(n), b.extents))
                return false;
        }
        return true;
    }
};

// A repeated add keeps the first position. That order matters, because sun and environment take
// the first match in their lists.
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Keeps the order of the rest, and does nothing when the item is not in the list.
template <class T>
void RemoveItem(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

void Fill(std::vector<uint8_t>& pixels, int image_width, RectInt rect, Color color) {
    const Color32 c = ToColor32(color);
    for (int y = rect.y; y < rect.YMax(); ++y) {
        uint8_t* row = &pixels[(static_cast<size_t>(y) * image_width + rect.x) * 4];
        for (int x = 0; x < rect.width; ++x) {
            row[x * 4 + 0] = c.r;
            row[x * 4 + 1] = c.g;
            row[x * 4 + 2] = c.b;
            row[x * 4 + 3] = c.a;
        }
    }
}

}  // namespace

RenderSystem::RenderSystem(Engine& engine) : engine_(engine) {
    // The callback holds this, so the system must live for as long as the engine runs its render
    // phase.
    engine_.render_phase.push_back([this] { RenderFrame(); });
}

// The device is not owned, only told that this system is going away.
RenderSystem::~RenderSystem() {
    if (device_)
        device_->Detached(this);
}

RenderSystem* RenderSystem::Current() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? &engine->GetService<RenderSystem>() : nullptr;
}

// Null detaches. The old device is told before the new one is taken, and the new one gets the
// screen size and framebuffer, which may have been set while no device was attached.
void RenderSystem::AttachDevice(RenderDevice* device) {
    if (device == device_)
        return;
    if (device_)
        device_->Detached(this);
    device_ = device;
    if (device_) {
        device_->Attached(this);
        device_->SetScreen(screen_width_, screen_height_, screen_framebuffer_);
    }
}

// A refused size leaves the previous one in force, so a zero size, as a minimized window may
// report, does no harm to the buffers.
void RenderSystem::SetScreenSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Warning("[Render] Screen size " + std::to_string(width) + " x " +
                     std::to_string(height) + " refused");
        return;
    }
    screen_width_ = width;
    screen_height_ = height;
    if (device_)
        device_->SetScreen(screen_width_, screen_height_, screen_framebuffer_);
}

void RenderSystem::SetScreenFramebuffer(unsigned framebuffer) {
    screen_framebuffer_ = framebuffer;
    if (device_)
        device_->SetScreen(screen_width_, screen_height_, screen_framebuffer_);
}

RenderSystem::WorldPictureSize RenderSystem::world_picture_size() const {
    const QualitySettings& quality = engine_.GetService<QualitySettings>();
    const float scale = quality.RenderScale(screen_dpi);
    auto side = [scale](int native) {
        return std::clamp(static_cast<int>(std::lround(native * scale)), 1, native);
    };
    return {side(screen_width_), side(screen_height_), quality.AntiAliasing()};
}

// ---- registry ----

void RenderSystem::Add(Camera* camera) {
    AddOnce(cameras_, camera);
}
void RenderSystem::Remove(Camera* camera) {
    RemoveItem(cameras_, camera);
}
void RenderSystem::Add(Renderer* renderer) {
    AddOnce(renderers_, renderer);
}
void RenderSystem::Remove(Renderer* renderer) {
    RemoveItem(renderers_, renderer);
}
void RenderSystem::Add(Light* light) {
    AddOnce(lights_, light);
}
void RenderSystem::Remove(Light* light) {
    RemoveItem(lights_, light);
}
void RenderSystem::Add(RenderEnvironment* environment) {
    AddOnce(environments_, environment);
}
void RenderSystem::Remove(RenderEnvironment* environment) {
    RemoveItem(environments_, environment);
}

// Cameras with a target come first, so screen cameras and the overlay can show this frame's
// textures. Then the lower depth draws first, and equal depths go by the objects' sequence
// numbers. The result is a copy, so the registry may change while a caller walks it.
std::vector<Camera*> RenderSystem::cameras() const {
    std::vector<Camera*> list = cameras_;
    std::stable_sort(list.begin(), list.end(), [](const Camera* a, const Camera* b) {
        const bool ta = static_cast<bool>(a->targetTexture),
                   tb = static_cast<bool>(b->targetTexture);
        if (ta != tb)
            return ta;
        if (a->depth != b->depth)
            return a->depth < b->depth;
        return a->gameObject()->sequence() < b->gameObject()->sequence();
    });
    return list;
}

Camera* RenderSystem::MainCamera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_) {
        if (!c->gameObject()->CompareTag("MainCamera"))
            continue;
        if (!best || c->gameObject()->sequence() < best->gameObject()->sequence())
            best = c;
    }
    return best;
}

Light* RenderSystem::sun() const {
    for (Light* l : lights_)
        if (l->type == LightType::Directional)
            return l;
    return nullptr;
}

// The reference points into the first registered component, so it should not be kept beyond that
// component's removal.
const EnvironmentSettings& RenderSystem::environment() const {
    return environments_.empty() ? default_environment : environments_.front()->settings;
}

// ---- targets ----

void RenderSystem::SetActiveTarget(RenderTexture* target) {
    active_ = Ref<RenderTexture>(target);
}

RenderTexture* RenderSystem::GetTemporary(int width, int height, int depth,
                                          RenderTextureFormat format,
                                          RenderTextureReadWrite readWrite, int antiAliasing) {
    RenderTexture wanted(width, height, depth, format, readWrite);
    antiAliasing = std::clamp(antiAliasing, 1, 8);
    Temporary* reuse = nullptr;
    for (Temporary& t : temporaries_) {
        RenderTexture* rt = t.texture.get();
        if (!rt || t.in_use)
            continue;
        if (rt->width() == wanted.width() && rt->height() == wanted.height() &&
            rt->depth() == wanted.depth() && rt->SRGB() == wanted.SRGB() &&
            rt->AntiAliasing() == antiAliasing &&
            (!reuse || t.released_frame > reuse->released_frame))
            reuse = &t;
    }
    if (reuse) {
        reuse->in_use = true;
        return reuse->texture.get();
    }
    auto* rt =
        NewAsset<RenderTexture>(wanted.width(), wanted.height(), wanted.depth(), format, readWrite);
    rt->temporary_ = true;
    rt->anti_aliasing_ = antiAliasing;
    rt->SetName("TempBuffer " + std::to_string(rt->width()) + "x" + std::to_string(rt->height()));
    temporaries_.push_back({Ref<RenderTexture>(rt), true, frame_});
    return rt;
}

void RenderSystem::ReleaseTemporary(RenderTexture* texture) {
    if (!texture)
        return;
    for (Temporary& t : temporaries_) {
        if (t.texture.get() != texture)
            continue;
        // A second release only warns, but it still renews the release frame and so puts off the
        // texture's ageing.
        if (!t.in_use)
            Log::Warning("[Render] ReleaseTemporary: '" + texture->name() +
                         "' was already released");
        t.in_use = false;
        t.released_frame = frame_;
        return;
    }
    Log::Warning("[Render] ReleaseTemporary: '" + texture->name() +
                 "' did not come from GetTemporary");
}

size_t RenderSystem::TemporaryCount() const {
    return static_cast<size_t>(std::count_if(temporaries_.begin(), temporaries_.end(),
                                             [](const Temporary& t) { return t.texture; }));
}

size_t RenderSystem::TemporariesInUse() const {
    return static_cast<size_t>(
        std::count_if(temporaries_.begin(), temporaries_.end(),
                      [](const Temporary& t) { return t.texture && t.in_use; }));
}

// A texture released in frame 100 survives through frame 115 and is destroyed in frame 116, when
// 16 > 15. The second step also drops entries whose texture was destroyed elsewhere.
void RenderSystem::AgeTemporaries() {
    for (Temporary& t : temporaries_)
        if (t.texture && !t.in_use && frame_ - t.released_frame > kTemporaryFrames)
            t.texture->Destroy();
    std::erase_if(temporaries_, [](const Temporary& t) { return !t.texture; });
}

// Drops the references to one target, so it is neither left active nor handed out again by
// GetTemporary.
void RenderSystem::ForgetTarget(RenderTexture* target) {
    if (active_.get() == target)
        active_.Reset();
    std::erase_if(temporaries_, [target](const Temporary& t) { return t.texture.get() == target; });
}

RectInt RenderSystem::TargetRect(RenderTexture* target) const {
    if (target)
        return {0, 0, target->width(), target->height()};
    return {0, 0, screen_width_, screen_height_};
}

std::vector<uint8_t>& RenderSystem::CpuScreen() {
    const size_t size = static_cast<size_t>(screen_width_) * screen_height_ * 4;
    if (cpu_screen_.size() != size)
        cpu_screen_.assign(size, 0);
    return cpu_screen_;
}

bool RenderSystem::ReadTarget(RenderTexture* target, RectInt rect, std::vector<uint8_t>* rgba) {
    if (failing_read_backs > 0) {
        --failing_read_backs;
        Log::Error("[Render] ReadPixels: the read-back failed");
        return false;
    }
    const RectInt whole = TargetRect(target);
    if (rect.empty() || !(rect.Intersect(whole) == rect)) {
        Log::Error("[Render] ReadPixels: the rectangle is not inside the target");
        return false;
    }
    if (device_)
        return device_->ReadPixels(target, rect, rgba);
    std::vector<uint8_t>& image = target ? target->CpuPixels() : CpuScreen();
    rgba->resize(static_cast<size_t>(rect.width) * rect.height * 4);
    for (int y = 0; y < rect.height; ++y)
        std::copy_n(&image[(static_cast<size_t>(rect.y + y) * whole.width + rect.x) * 4],
                    static_cast<size_t>(rect.width) * 4,
                    &(*rgba)[static_cast<size_t>(y) * rect.width * 4]);
    return true;
}

void RenderSystem::Blit(Texture* source, RenderTexture* dest) {
    if (!source) {
        Log::Error("[Render] Blit: no source texture");
        return;
    }
    if (device_) {
        device_->Blit(source, dest);
        return;
    }
    // The CPU stand-in: a bilinear stretch of the source's pixels.
    int sw = source->width(), sh = source->height(), channels = 4;
    const uint8_t* src = nullptr;
    if (auto* t2 = dynamic_cast<Texture2D*>(source)) {
        src = t2->DevicePixels().empty() ? nullptr : t2->DevicePixels().data();
        channels = t2->channels();
    } else if (auto* rt = dynamic_cast<RenderTexture*>(source)) {
        src = rt->CpuPixels().data();
    }
    const RectInt to = TargetRect(dest);
    std::vector<uint8_t>& out = dest ? dest->CpuPixels() : CpuScreen();
    if (!src) {
        Fill(out, to.width, to, Color::black());
        return;
    }
    auto texel = [&](int x, int y, int k) -> float {
        x = std::clamp(x, 0, sw - 1);
        y = std::clamp(y, 0, sh - 1);
        if (k == 3 && channels == 3)
            return 255.0f;
        return src[(static_cast<size_t>(y) * sw + x) * channels + k];
    };
    for (int y = 0; y < to.height; ++y) {
        const float fy = (y + 0.5f) * sh / to.height - 0.5f;
        const int y0 = static_cast<int>(std::floor(fy));
        const float wy = fy - y0;
        for (int x = 0; x < to.width; ++x) {
            const float fx = (x + 0.5f) * sw / to.width - 0.5f;
            const int x0 = static_cast<int>(std::floor(fx));
            const float wx = fx - x0;
            for (int k = 0; k < 4; ++k) {
                const float top = texel(x0, y0 + 1, k) * (1 - wx) + texel(x0 + 1, y0 + 1, k) * wx;
                const float bottom = texel(x0, y0, k) * (1 - wx) + texel(x0 + 1, y0, k) * wx;
                out[(static_cast<size_t>(y) * to.width + x) * 4 + k] =
                    static_cast<uint8_t>(std::lround(bottom * (1 - wy) + top * wy));
            }
        }
    }
}

// ---- drawing ----

void RenderSystem::ClearOnCpu(const Camera& camera) {
    if (camera.clearFlags != CameraClearFlags::SolidColor &&
        camera.clearFlags != CameraClearFlags::Skybox)
        return;
    const Color color = camera.clearFlags == CameraClearFlags::SolidColor ? camera.backgroundColor
                                                                          : environment().skyColor;
    RenderTexture* target = camera.targetTexture.get();
    const RectInt rect = camera.PixelRect();
    if (rect.empty())
        return;
    std::vector<uint8_t>& image = target ? target->CpuPixels() : CpuScreen();
    Fill(image, target ? target->width() : screen_width_, rect, color);
}

void RenderSystem::PrefetchAhead(size_t index) const {
    // Steps apart, each pointer is in the cache by the time the next one is read from it: the
    // renderer, then its object and parts, then the object's transform and the parts' parts.
    constexpr size_t kRenderer = 12, kObject = 8, kTransform = 4;
    const size_t count = renderers_.size();
    if (index + kRenderer < count)
        PrefetchBytes<sizeof(MeshRenderer)>(renderers_[index + kRenderer]);
    if (index + kObject < count) {
        const Renderer* r = renderers_[index + kObject];
        r->PrefetchParts(0);
        if (const GameObject* go = r->gameObject())
            PrefetchBytes<sizeof(GameObject)>(go);
    }
    if (index + kTransform < count) {
        const Renderer* r = renderers_[index + kTransform];
        r->PrefetchParts(1);
        if (const GameObject* go = r->gameObject())
            PrefetchBytes<sizeof(Transform)>(go->transform());
    }
}

void RenderSystem::BuildCameraFrame(Camera& camera, CameraFrame* frame, DrawCollector* geometry) {
    Camera* const one[] = {&camera};
    BuildCameraFrames(one, 1, frame, geometry);
}

void RenderSystem::BuildCameraFrames(Camera* const* cameras, size_t count, CameraFrame* frames,
                                     DrawCollector* geometry) {
    struct View {
        Camera* camera;
        CameraFrame* frame;
        DrawCollector* geometry;
        Frustum frustum;
        Vector3 forward;
    };
    std::vector<View> views;
    views.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Camera& camera = *cameras[i];
        CameraFrame* frame = &frames[i];
        frame->view = camera.WorldToCameraMatrix();
        frame->projection = camera.ProjectionMatrix();
        frame->position = camera.transform()->position();
        frame->orthographic = camera.orthographic;
        frame->viewport = camera.PixelRect();
        frame->target = camera.targetTexture.get();
        frame->clear = camera.clearFlags;
        frame->background = camera.backgroundColor;
        frame->environment = environment();
        frame->light = LightState{};
        if (Light* light = sun()) {
            frame->light.present = true;
            frame->light.direction = light->transform()->forward();
            frame->light.color = light->color;
            frame->light.intensity = light->intensity;
        }
        frame->opaque.clear();
        frame->transparent.clear();
        frame->debug_lines.clear();
        frame->geometry = &geometry[i];
        views.push_back({&camera, frame, &geometry[i], Frustum(frame->projection * frame->view),
                         camera.transform()->forward()});
    }

    // One walk over the renderers for every camera: a renderer's bounds are found once. The
    // renderers and their objects lie scattered, and the driver's work since the last frame has
    // pushed them out of the cache: the ones further on are asked for ahead of the walk.
    const size_t renderer_count = renderers_.size();
    for (size_t index = 0; index < renderer_count; ++index) {
        PrefetchAhead(index);
        Renderer* r = renderers_[index];
        const int layer = r->gameObject()->layer();
        int bounded = -1;  // not asked yet
        BoundingBox b;
        for (View& v : views) {
            if (!v.camera->SeesLayer(layer))
                continue;
            if (bounded < 0)
                bounded = r->GetWorldBounds(&b) ? 1 : 0;
            if (!bounded)
                break;
            if (!v.frustum.Touches(b)) {
                ++stats_.culled;
                continue;
            }
            ++stats_.visible;
            const size_t before = v.geometry->items.size();
            r->Collect(*v.camera, *v.geometry);
            for (size_t i = before; i < v.geometry->items.size(); ++i) {
                DrawItem& item = v.geometry->items[i];
                item.queue = item.material->renderQueue();
                const float distance =
                    v.camera->orthographic
                        ? glm::dot(item.sort_center - v.frame->position, v.forward)
                        : glm::distance(item.sort_center, v.frame->position);
                // An item somewhere past measuring goes last.
                item.distance = std::isnan(distance) ? std::numeric_limits<float>::max() : distance;
            }
        }
    }

    // Opaque items in queue order front to back, transparent ones back to front, each in the
    // order collected where they tie. The keys are sorted and the items copied once, in order.
    for (View& v : views) {
        opaque_keys_.clear();
        transparent_keys_.clear();
        const std::vector<DrawItem>& items = v.geometry->items;
        for (uint32_t i = 0; i < items.size(); ++i) {
            const DrawItem& item = items[i];
            if (item.material->transparent())
                transparent_keys_.push_back({item.queue, -item.distance, i});
            else
                opaque_keys_.push_back({item.queue, item.distance, i});
        }
        auto in_order = [](const SortKey& a, const SortKey& b) {
            if (a.queue != b.queue)
                return a.queue < b.queue;
            if (a.distance != b.distance)
                return a.distance < b.distance;
            return a.index < b.index;
        };
        std::sort(opaque_keys_.begin(), opaque_keys_.end(), in_order);
        std::sort(transparent_keys_.begin(), transparent_keys_.end(), in_order);
        v.frame->opaque.reserve(opaque_keys_.size());
        for (const SortKey& k : opaque_keys_)
            v.frame->opaque.push_back(items[k.index]);
        v.frame->transparent.reserve(transparent_keys_.size());
        for (const SortKey& k : transparent_keys_)
            v.frame->transparent.push_back(items[k.index]);
        if (show_debug_lines)
            v.frame->debug_lines = debug_lines_;
    }
}

void RenderSystem::RenderCamera(Camera& camera) {
    if (!camera.gameObject() || !camera.alive())
        return;
    ++stats_.cameras;
    if (!device_) {
        ClearOnCpu(camera);
        return;
    }
    geometry_.Clear();
    BuildCameraFrame(camera, &frame_items_, &geometry_);
    device_->DrawCamera(frame_items_);
}

void RenderSystem::RenderFrame() {
    ++frame_;
    assets_.FreeDestroyed();
    AgeTemporaries();
    stats_ = RenderStats{};
    if (!device_) {
        // Without a device only targets are cleared: nothing reads a CPU screen every frame.
        for (Camera* camera : cameras())
            if (camera->targetTexture)
                RenderCamera(*camera);
        overlay_.Clear();
        for (auto& fill : overlay_phase)
            fill(overlay_);
    } else {
        // Every camera's items and the interface first, then all of the frame's drawing in one
        // run: a software driver's threads fall asleep in the gaps culling and layout would
        // leave between the passes, and waking them costs the main thread.
        drawn_.clear();
        for (Camera* camera : cameras())
            if (camera->gameObject() && camera->alive())
                drawn_.push_back(camera);
        stats_.cameras = static_cast<int>(drawn_.size());
        const size_t count = drawn_.size();
        if (prepared_frames_.size() < count) {
            prepared_frames_.resize(count);
            prepared_geometry_.resize(count);
        }
        for (size_t i = 0; i < count; ++i)
            prepared_geometry_[i].Clear();
        BuildCameraFrames(drawn_.data(), count, prepared_frames_.data(), prepared_geometry_.data());
        overlay_.Clear();
        for (auto& fill : overlay_phase)
            fill(overlay_);
        device_->BeginFrame();
        const WorldPictureSize world = world_picture_size();
        device_->SetWorldPicture(world.width, world.height, world.samples);
        for (size_t i = 0; i < count; ++i)
            device_->DrawCamera(prepared_frames_[i]);
        device_->PresentWorld();
        device_->DrawOverlay(overlay_);
        stats_.draw_calls = device_->FrameStats().draw_calls;
        stats_.triangles = device_->FrameStats().triangles;
    }
    const double now = engine_.time().time;
    std::erase_if(debug_lines_, [now](const DebugLine& l) { return l.until <= now; });
}

// At time 10 a duration of 0 gives an end of 10, so the line is drawn and then removed as 10 <=
// 10, while a duration of 2 keeps it until 12. Negative, infinite and NaN durations count as one
// frame, so no line stays for good.
void RenderSystem::AddDebugLine(Vector3 from, Vector3 to, Color color, float duration) {
    const double now = engine_.time().time;
    // A line for one frame lasts to the end of this frame's render phase.
    const double until = duration > 0 && std::isfinite(duration) ? now + duration : now;
    debug_lines_.push_back({from, to, color, until});
}

}  // namespace engine
