#include "platform/render/render_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/gl_programs.h"
#include "platform/render/gpu_resource_cache.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/render/stream_buffers.h"
#include "platform/render/world_picture.h"

namespace engine {

namespace {

// The inverse transpose of a model matrix's 3 x 3 part, which carries normals. For a rotation
// times a scale (any transform without skew) that is each column over its squared length; only
// a skewed one is inverted.
glm::mat3 NormalMatrix(const Matrix4& model) {
    const glm::mat3 m(model);
    // Squared column lengths. A scale of 2 along x gives the column (2,0,0) with l0 = 4, and
    // dividing gives (0.5,0,0), just what the inverse transpose has there.
    const float l0 = glm::dot(m[0], m[0]), l1 = glm::dot(m[1], m[1]), l2 = glm::dot(m[2], m[2]);
    const float tolerance = 1e-5f;
    // Compares the squared cosine between two columns with the tolerance, so neither square roots
    // nor the size of the scale matter: about 0.003 of cosine passes as rounding. The tests for a
    // length above zero guard the divisions below.
    const bool orthogonal = l0 > 0 && l1 > 0 && l2 > 0 &&
                            glm::dot(m[0], m[1]) * glm::dot(m[0], m[1]) <= tolerance * l0 * l1 &&
                            glm::dot(m[0], m[2]) * glm::dot(m[0], m[2]) <= tolerance * l0 * l2 &&
                            glm::dot(m[1], m[2]) * glm::dot(m[1], m[2]) <= tolerance * l1 * l2;
    if (orthogonal)
        return glm::mat3(m[0] / l0, m[1] / l1, m[2] / l2);
    return glm::transpose(glm::inverse(m));
}

void Uniform3(GLint at, Color c) {
    glUniform3f(at, c.r, c.g, c.b);
}

}  // namespace

// The passes: each camera's items, the sky, debug lines, the interface, copies between
// targets; the shader programs, the GPU copies of assets and the world picture are their own.
struct RenderDevice::Impl {
    GlPrograms programs;
    CameraUniforms camera_uniforms;
    uint64_t camera_serial = 0;
    GLuint used_program = 0;  // the mesh variant in use while a camera draws
    GLuint empty_vao = 0;
    StreamBuffers geometry_streams{VertexLayout};
    StreamBuffers overlay_streams{OverlayLayout};
    std::vector<DrawVertex> line_vertices;
    std::vector<uint32_t> line_indices;
    GLuint blit_sampler = 0;
    Stats stats;
    GpuResourceCache cache{stats};
    WorldPicture world;
    bool world_on = false;
    int screen_width = 1, screen_height = 1;
    GLuint screen_fbo = 0;
    RenderSystem* system = nullptr;
    bool warned_invalid_mesh = false;
    bool sort_opaque = true;
    // The ends of the last two frames submitted. Software drivers queue frames without limit
    // where no swap throttles them (offscreen), holding each queued frame's memory.
    GLsync frame_ends[2] = {nullptr, nullptr};

    ~Impl() {
        for (GLsync fence : frame_ends)
            glDeleteSync(fence);
        world.Free();
        glDeleteVertexArrays(1, &empty_vao);
        glDeleteSamplers(1, &blit_sampler);
    }

    void SetWorldPicture(int width, int height, int samples) {
        world_on = world.Set(width, height, samples, screen_width, screen_height, screen_fbo);
    }

    RectInt ToWorld(RectInt r) const { return world.ToWorld(r, screen_width, screen_height); }

    void PresentWorld() {
        if (!world_on)
            return;
        if (const GLuint shown =
                world.Resolve(screen_width, screen_height, screen_fbo, &stats.draw_calls))
            DrawTexture(shown, screen_fbo, screen_width, screen_height);
    }

    // Makes a variant current with this camera's values.
    MeshProgram* UseMesh(int features) {
        MeshProgram* p = programs.MeshVariant(features);
        if (!p)
            return nullptr;
        if (used_program != p->id) {
            glUseProgram(p->id);
            used_program = p->id;
        }
        p->Apply(camera_uniforms, camera_serial);
        return p;
    }

    bool Init(std::string* error) {
        if (!programs.Init(error))
            return false;
        glGenVertexArrays(1, &empty_vao);

        glGenSamplers(1, &blit_sampler);
        glSamplerParameteri(blit_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(blit_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(blit_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(blit_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return glGetError() == GL_NO_ERROR;
    }

    // Keeps at most one earlier frame in flight: waits until the one before the last is drawn.
    void Throttle() {
        if (GLsync oldest = frame_ends[0]) {
            // The flush bit makes sure the fence has been handed to the driver, without which the
            // wait might never see it signalled. The timeout is in nanoseconds, so a stalled
            // driver holds the frame up for at most one second.
            glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
            glDeleteSync(oldest);
        }
        frame_ends[0] = frame_ends[1];
        frame_ends[1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }

    void BindTarget(RenderTexture* target, GLenum which = GL_FRAMEBUFFER) {
        glBindFramebuffer(which, target ? cache.TargetFor(*target)->fbo : screen_fbo);
    }

    // ---- drawing ----

    // An item as it is drawn: what it binds, found once.
    struct Submission {
        const DrawItem* item = nullptr;
        GLuint vao = 0;
        uint32_t first = 0, count = 0;
        Texture* texture = nullptr;
        int features = 0;
        int state = 0;  // the variant and culling, in one key
    };
    std::vector<Submission> submissions;  // kept from pass to pass with its room

    // The items that can be drawn, with their vertex arrays, ranges and shader variants.
    void Prepare(const std::vector<DrawItem>& items, GLuint geometry_vao) {
        submissions.clear();
        const Mesh* last_mesh = nullptr;
        GpuResourceCache::GpuMesh* last_gpu = nullptr;
        for (const DrawItem& item : items) {
            Submission d;
            d.item = &item;
            d.vao = geometry_vao;
            d.first = item.first_index;
            d.count = item.index_count;
            if (item.mesh) {
                // Neighbours often share a mesh: the lookup is kept for the next item.
                GpuResourceCache::GpuMesh* g =
                    item.mesh == last_mesh && last_gpu->version == item.mesh->version()
                        ? last_gpu
                        : cache.MeshFor(*item.mesh);
                last_mesh = item.mesh;
                last_gpu = g;
                if (!g->valid) {
                    if (!warned_invalid_mesh)
                        Log::Error("[Render] Mesh '" + item.mesh->name() +
                                   "' has indices beyond its vertices; it is not drawn");
                    warned_invalid_mesh = true;
                    continue;
                }
                if (static_cast<size_t>(item.submesh) >= g->submeshes.size())
                    continue;
                std::tie(d.first, d.count) = g->submeshes[static_cast<size_t>(item.submesh)];
                d.vao = g->vao;
            }
            const Shader& s = *item.material->shader();
            d.texture = item.material->ResolveTexture(item.block);
            d.features = (d.texture ? kTextured : 0) |
                         (s.VertexColors() || !item.mesh ? kVertexColors : 0) |
                         (s.lit() ? kLit : 0) | (s.lit() && s.TwoSided() ? kTwoSided : 0);
            d.state = d.features * 2 + (s.TwoSided() ? 0 : 1);
            submissions.push_back(d);
        }
    }

    // Opaque items are drawn with the depth test and depth writes on: the nearest surface shows
    // whatever the order, save where two lie at exactly the same depth. So within each queue
    // (queues keep their order) they go in groups of one shader variant and culling, each group
    // front to back as the items came, and the driver switches programs a few times instead of
    // at every other item.
    void SortOpaqueByState() {
        std::stable_sort(submissions.begin(), submissions.end(),
                         [](const Submission& a, const Submission& b) {
                             if (a.item->queue != b.item->queue)
                                 return a.item->queue < b.item->queue;
                             return a.state < b.state;
                         });
    }

    // geometry_vao holds the frame's own geometry, drawn by items without a mesh.
    void DrawItems(const std::vector<DrawItem>& items, bool blended, GLuint geometry_vao) {
        if (items.empty())
            return;
        Prepare(items, geometry_vao);
        if (!blended && sort_opaque)
            SortOpaqueByState();
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        glActiveTexture(GL_TEXTURE0);
        // What is bound, so that a repeat is not set again.
        int culling = -1;
        GLuint vao = 0;
        const Texture* bound = nullptr;
        for (const Submission& d : submissions) {
            const DrawItem& item = *d.item;
            const Material& m = *item.material;
            MeshProgram* p = UseMesh(d.features);
            if (!p)
                continue;
            if (culling != (d.state & 1)) {
                culling = d.state & 1;
                if (culling)
                    glEnable(GL_CULL_FACE);
                else
                    glDisable(GL_CULL_FACE);
            }
            if (d.texture) {
                if (d.texture != bound) {
                    cache.Sampled(d.texture);  // binds it
                    bound = d.texture;
                }
                p->SetST(m.ResolveTextureST(item.block));
            }
            p->SetColor(m.ResolveColor(item.block));
            glUniformMatrix4fv(p->model, 1, GL_FALSE, &item.model[0][0]);
            if (d.features & kLit) {
                const glm::mat3 normal = NormalMatrix(item.model);
                glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, &normal[0][0]);
            }
            if (vao != d.vao) {
                glBindVertexArray(d.vao);
                vao = d.vao;
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(d.first) * 4));
            stats.triangles += static_cast<int>(d.count / 3);
            ++stats.draw_calls;
        }
    }

    void DrawSky(const CameraFrame& frame) {
        const Matrix4 inverse = glm::inverse(frame.projection * frame.view);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(programs.sky);
        glUniformMatrix4fv(programs.sky_inverse, 1, GL_FALSE, &inverse[0][0]);
        Uniform3(programs.sky_sky, frame.environment.skyColor);
        Uniform3(programs.sky_horizon, frame.environment.horizonColor);
        Uniform3(programs.sky_ground, frame.environment.groundColor);
        glBindVertexArray(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.draw_calls;
    }

    void DrawDebugLines(const CameraFrame& frame) {
        if (frame.debug_lines.empty())
            return;
        std::vector<DrawVertex>& vertices = line_vertices;
        std::vector<uint32_t>& indices = line_indices;
        vertices.clear();
        indices.clear();
        for (const DebugLine& l : frame.debug_lines) {
            const Color32 c = ToColor32(l.color);
            indices.push_back(static_cast<uint32_t>(vertices.size()));
            vertices.push_back({l.from, Vector3(0, 1, 0), Vector2(0), c});
            indices.push_back(static_cast<uint32_t>(vertices.size()));
            vertices.push_back({l.to, Vector3(0, 1, 0), Vector2(0), c});
        }
        MeshProgram* p = UseMesh(kVertexColors);
        if (!p)
            return;
        const Matrix4 identity(1);
        glUniformMatrix4fv(p->model, 1, GL_FALSE, &identity[0][0]);
        p->SetColor(Color::white());
        // Lines show through fog; the variant gets the camera's fog back at its next use.
        glUniform3f(p->fog, 0, 0, 0);
        p->camera_serial = 0;
        geometry_streams.Upload(vertices.data(), vertices.size() * sizeof(DrawVertex),
                                indices.data(), indices.size() * sizeof(uint32_t));
        glDisable(GL_BLEND);
        glDrawElements(GL_LINES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
        ++stats.draw_calls;
    }

    // Gathers the camera's values once; each mesh variant fetches them through Apply when it is
    // first used. It must come before DrawItems and DrawDebugLines.
    void SetCameraUniforms(const CameraFrame& frame) {
        CameraUniforms& u = camera_uniforms;
        u.view_proj = frame.projection * frame.view;
        const LightState& light = frame.light;
        u.light_dir = math::Normalize(light.direction);
        // Without a light, or with a negative intensity, the strength is 0 and lit surfaces show
        // the ambient colours alone.
        const float strength = light.present ? std::max(light.intensity, 0.0f) : 0.0f;
        u.light_color = Vector3(light.color.r, light.color.g, light.color.b) * strength;
        const EnvironmentSettings& env = frame.environment;
        auto rgb = [](Color c) { return Vector3(c.r, c.g, c.b); };
        u.ambient_sky = rgb(env.ambientSkyColor);
        u.ambient_ground = rgb(env.ambientGroundColor);
        u.camera = frame.position;
        // Top-down map cameras (orthographic) see no fog.
        u.fog = Vector3(env.fogStartDistance, env.fogEndDistance,
                        env.fog && !frame.orthographic ? 1.0f : 0.0f);
        u.fog_color = rgb(env.fogColor);
        // The new serial makes the values held by every variant out of date, even if this camera
        // equals the last.
        ++camera_serial;
        // Other passes use their own programs in between.
        used_program = 0;
    }

    void DrawCamera(const CameraFrame& frame) {
        if (frame.viewport.empty())
            return;
        const bool to_world = !frame.target && world_on;
        const RectInt vp = to_world ? ToWorld(frame.viewport) : frame.viewport;
        if (to_world)
            world.Bind();
        else
            BindTarget(frame.target);
        glViewport(vp.x, vp.y, vp.width, vp.height);
        // Only a part of the target needs the scissor (for its clear); it costs the software
        // rasteriser on every triangle.
        const RectInt whole = frame.target
                                  ? RectInt{0, 0, frame.target->width(), frame.target->height()}
                              : to_world ? RectInt{0, 0, world.width, world.height}
                                         : RectInt{0, 0, screen_width, screen_height};
        if (vp == whole) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glScissor(vp.x, vp.y, vp.width, vp.height);
            glEnable(GL_SCISSOR_TEST);
        }
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        switch (frame.clear) {
            case CameraClearFlags::Skybox:
                glClearDepth(1);
                glClear(GL_DEPTH_BUFFER_BIT);
                DrawSky(frame);
                break;
            case CameraClearFlags::SolidColor:
                glClearColor(frame.background.r, frame.background.g, frame.background.b,
                             frame.background.a);
                glClearDepth(1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Depth:
                glClearDepth(1);
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Nothing:
                break;
        }

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);

        SetCameraUniforms(frame);

        GLuint geometry_vao = 0;
        if (frame.geometry && !frame.geometry->indices.empty()) {
            const DrawCollector& g = *frame.geometry;
            geometry_vao =
                geometry_streams.Upload(g.vertices.data(), g.vertices.size() * sizeof(DrawVertex),
                                        g.indices.data(), g.indices.size() * sizeof(uint32_t));
        }
        DrawItems(frame.opaque, false, geometry_vao);
        DrawDebugLines(frame);
        DrawItems(frame.transparent, true, geometry_vao);

        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        if (frame.target)
            frame.target->Create();
    }

    void DrawOverlay(const OverlayDrawList& list) {
        if (list.empty())
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
        glViewport(0, 0, screen_width, screen_height);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(programs.overlay);
        glUniform2f(programs.overlay_screen, static_cast<float>(screen_width),
                    static_cast<float>(screen_height));
        glUniform1i(programs.overlay_texture, 0);
        overlay_streams.Upload(list.vertices().data(),
                               list.vertices().size() * sizeof(OverlayDrawList::Vertex),
                               list.indices().data(), list.indices().size() * sizeof(uint32_t));
        glDisable(GL_SCISSOR_TEST);
        for (const OverlayDrawList::Command& c : list.commands()) {
            if (c.index_count == 0)
                continue;
            glActiveTexture(GL_TEXTURE0);
            // A destroyed texture shows nothing: white under the vertex colour.
            const GLuint tex = cache.Sampled(c.texture.get());
            glBindTexture(GL_TEXTURE_2D, tex);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.index_count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(c.first_index) * 4));
            ++stats.draw_calls;
            stats.triangles += static_cast<int>(c.index_count / 3);
        }
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    void Blit(Texture* source, RenderTexture* dest) {
        if (source == dest) {
            Log::Error("[Render] Blit: a target can't be copied onto itself");
            return;
        }
        glActiveTexture(GL_TEXTURE0);
        const GLuint tex = cache.Sampled(source, true);  // a copy takes the newest content
        const GLuint fbo = dest ? cache.TargetFor(*dest)->fbo : screen_fbo;
        DrawTexture(tex, fbo, dest ? dest->width() : screen_width,
                    dest ? dest->height() : screen_height);
    }

    // Stretches a GL texture over a whole framebuffer, sampling bilinearly.
    void DrawTexture(GLuint tex, GLuint fbo, int w, int h) {
        glActiveTexture(GL_TEXTURE0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(programs.blit);
        glUniform1i(programs.blit_texture, 0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindSampler(0, blit_sampler);
        glBindVertexArray(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindSampler(0, 0);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        ++stats.draw_calls;
    }

    bool ReadPixels(RenderTexture* source, RectInt rect, std::vector<uint8_t>* rgba) {
        BindTarget(source, GL_READ_FRAMEBUFFER);
        // A window's own framebuffer, number 0, has a back buffer and no colour attachments; any
        // other framebuffer is read from its first attachment.
        if (source)
            glReadBuffer(GL_COLOR_ATTACHMENT0);
        else
            glReadBuffer(screen_fbo == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
        // Sized for 4 bytes a pixel, replacing what the vector held. GL delivers rows from the
        // bottom up.
        rgba->resize(static_cast<size_t>(rect.width) * rect.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba->data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_fbo);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            Log::Error("[Render] ReadPixels failed (GL error " + std::to_string(error) + ")");
            return false;
        }
        return true;
    }

    void* InsertFence() {
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Without a flush a driver that waits for more work might never reach the fence.
        glFlush();
        return fence;
    }

    bool FenceReached(void* fence, bool wait) {
        if (!fence)
            return true;
        const GLenum state =
            glClientWaitSync(static_cast<GLsync>(fence), wait ? GL_SYNC_FLUSH_COMMANDS_BIT : 0,
                             wait ? GLuint64{60} * 1000 * 1000 * 1000 : 0);
        return state != GL_TIMEOUT_EXPIRED;
    }
};

// Makes no GL calls: a device is ready for use only after Init, which Create runs.
RenderDevice::RenderDevice() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<RenderDevice> RenderDevice::Create(std::string* error) {
    std::string local;
    if (!error)
        error = &local;
    // The version is 10 times the major number plus the minor, so 33 means 3.3. OpenGL ES contexts
    // are refused whatever their version.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        *error = "an OpenGL 3.3 context must be current";
        return nullptr;
    }
    std::unique_ptr<RenderDevice> device(new RenderDevice());
    if (!device->impl_->Init(error)) {
        // Init can fail on a recorded GL error without writing a text, and callers should always
        // get one.
        if (error->empty())
            *error = "setting up the device failed";
        return nullptr;
    }
    return device;
}

// The system lets go of the device first, while impl_ still exists; the GL objects are freed after
// this body, with Impl.
RenderDevice::~RenderDevice() {
    if (impl_->system)
        impl_->system->AttachDevice(nullptr);
}

int RenderDevice::MaxTargetSize() const {
    GLint texture = 0, renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    return std::min(texture, renderbuffer);
}

void RenderDevice::SetScreen(int width, int height, unsigned framebuffer) {
    // At least 1, because ToWorld and the overlay shader divide by the screen's size.
    impl_->screen_width = std::max(width, 1);
    impl_->screen_height = std::max(height, 1);
    impl_->screen_fbo = framebuffer;
}

void RenderDevice::BeginFrame() {
    impl_->stats = Stats{};
    impl_->Throttle();
    impl_->geometry_streams.BeginFrame();
    impl_->overlay_streams.BeginFrame();
    impl_->cache.BeginFrame();
}

void RenderDevice::DrawCamera(const CameraFrame& frame) {
    impl_->DrawCamera(frame);
}

void RenderDevice::DrawOverlay(const OverlayDrawList& list) {
    impl_->DrawOverlay(list);
}

void RenderDevice::Blit(Texture* source, RenderTexture* dest) {
    impl_->Blit(source, dest);
}

void RenderDevice::SetWorldPicture(int width, int height, int samples) {
    impl_->SetWorldPicture(width, height, samples);
}

void RenderDevice::SortOpaqueByState(bool on) {
    impl_->sort_opaque = on;
}

void RenderDevice::PresentWorld() {
    impl_->PresentWorld();
}

RenderDevice::WorldPictureInfo RenderDevice::world_picture() const {
    const WorldPicture& w = impl_->world;
    if (!impl_->world_on)
        return {impl_->screen_width, impl_->screen_height, 1, false};
    return {w.width, w.height, w.samples, true};
}

bool RenderDevice::ReadPixels(RenderTexture* source, RectInt rect, std::vector<uint8_t>* rgba) {
    return impl_->ReadPixels(source, rect, rgba);
}

void* RenderDevice::InsertFence() {
    return impl_->InsertFence();
}

bool RenderDevice::FenceReached(void* fence, bool wait) {
    return impl_->FenceReached(fence, wait);
}

void RenderDevice::DeleteFence(void* fence) {
    if (fence)
        glDeleteSync(static_cast<GLsync>(fence));
}

const RenderDevice::Stats& RenderDevice::FrameStats() const {
    return impl_->stats;
}

size_t RenderDevice::MeshCount() const {
    return impl_->cache.meshes.size();
}

size_t RenderDevice::TextureCount() const {
    return impl_->cache.textures.size() + impl_->cache.targets.size();
}

void RenderDevice::Attached(RenderSystem* system) {
    impl_->system = system;
}

// Ignores a system that is not the current one, so a late call from an earlier system can't cut
// off the one attached since.
void RenderDevice::Detached(RenderSystem* system) {
    if (impl_->system == system)
        impl_->system = nullptr;
}

}  // namespace engine
