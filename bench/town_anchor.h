#pragma once

// The anchor for the town frame's cost: a bare OpenGL program drawing what the game's frame
// drew, from a copy taken after one of the game's frames.
//
// It draws every camera's items (the driving camera and the minimap camera into its target),
// each item its own draw from one buffer per mesh in the device's vertex layout, with shader
// variants of the same lighting and fog, the sky of each camera that clears to it, the line
// geometry uploaded each frame into a buffer kept from frame to frame, the world picture at the
// game's size and samples stretched over the screen, and the interface's triangles from one
// buffer in as few draws as their textures allow (untextured triangles join any texture).
// Textures have the game's sizes, formats, mipmaps and sampling, not its pixels. What it leaves
// to the game: simulation, culling, sorting and laying out the interface each frame.
#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/gl_programs.h"
#include "platform/render/gl_vertex_array.h"
#include "platform/render/gpu_resource_cache.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/render/texture_2d.h"

namespace bench {

class TownAnchor {
  public:
    TownAnchor() = default;
    TownAnchor(const TownAnchor&) = delete;
    TownAnchor& operator=(const TownAnchor&) = delete;
    ~TownAnchor() { Free(); }

    // Copies what the game draws now (its last frame's interface) and makes the GL objects.
    // With tint_in_vertices the material's colour goes through the vertex stage, as the
    // device's shader takes it (the software renderer copies the fragment stage's state for
    // each draw that changes a fragment uniform); without, the plain way, a fragment uniform.
    bool Capture(engine::RenderSystem& system, engine::RenderDevice& device, std::string* why,
                 bool tint_in_vertices = false) {
        Free();
        if (!Programs(why, tint_in_vertices))
            return false;
        screen_width_ = system.ScreenWidth();
        screen_height_ = system.ScreenHeight();
        const engine::RenderDevice::WorldPictureInfo world = device.world_picture();
        MakeWorld(world);
        for (engine::Camera* camera : system.cameras()) {
            engine::CameraFrame frame;
            engine::DrawCollector geometry;
            system.BuildCameraFrame(*camera, &frame, &geometry);
            if (!frame.viewport.empty())
                AddPass(frame, geometry);
        }
        AddOverlay(system.overlay());
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return glGetError() == GL_NO_ERROR;
    }

    // One whole frame, not waited for.
    void DrawFrame() {
        draw_calls_ = triangles_ = 0;
        glActiveTexture(GL_TEXTURE0);
        if (world_.fbo) {
            glBindFramebuffer(GL_FRAMEBUFFER, world_.fbo);
            glViewport(0, 0, world_.width, world_.height);
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        for (const Pass& pass : passes_)
            DrawPass(pass);
        Present();
        DrawOverlay();
        glBindVertexArray(0);
    }

    int draw_calls() const { return draw_calls_; }
    int triangles() const { return triangles_; }
    // The world picture's width (0: the cameras draw straight to the screen).
    int world_width() const { return world_.width; }

  private:
    using enum engine::MeshFeature;
    struct Program {
        GLuint id = 0;
        GLint model = -1, normal = -1, color = -1, st = -1, view_proj = -1, light_dir = -1,
              light_color = -1, ambient_sky = -1, ambient_ground = -1, camera = -1, fog = -1,
              fog_color = -1, texture = -1;
    };
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<std::pair<uint32_t, uint32_t>> parts;
    };
    struct Draw {
        GLuint vao = 0;
        uint32_t first = 0, count = 0;
        int features = 0;
        GLuint texture = 0;
        engine::Matrix4 model{1};
        glm::mat3 normal{1};
        engine::Vector4 color{1}, st{1, 1, 0, 0};
        bool blended = false;
    };
    struct Pass {
        GLuint fbo = 0;
        engine::RectInt viewport;
        bool scissor = false;
        engine::CameraClearFlags clear = engine::CameraClearFlags::Skybox;
        engine::Color background;
        engine::Matrix4 view_proj{1}, inverse_view_proj{1};
        engine::Vector3 sky{0}, horizon{0}, ground{0};
        engine::Vector3 light_dir{0, -1, 0}, light_color{0}, ambient_sky{0}, ambient_ground{0},
            camera{0}, fog{0}, fog_color{0};
        std::vector<Draw> draws;
        std::vector<engine::DrawVertex> vertices;
        std::vector<uint32_t> indices;
        GLuint dynamic_vao = 0, dynamic_vbo = 0;
    };
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
    };
    struct World {
        int width = 0, height = 0, samples = 1;
        GLuint fbo = 0, color = 0, color_samples = 0, depth = 0, resolve_fbo = 0, resolve_color = 0;
    };
    struct OverlayRun {
        GLuint texture = 0;
        uint32_t first = 0, count = 0;
    };

    static GLuint Link(const std::string& vertex, const std::string& fragment) {
        std::string error;
        return engine::LinkProgram(vertex.c_str(), fragment.c_str(), &error);
    }

    bool Programs(std::string* why, bool tint_in_vertices) {
        static const char* kVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal;
uniform vec4 u_st;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
#ifdef VERTEX_TINT
uniform vec4 u_color;
flat out vec4 v_tint;
#endif
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
#ifdef VERTEX_TINT
    v_tint = u_color;
#endif
    v_world = world.xyz;
    v_normal = u_normal * a_normal;
    v_uv = a_uv * u_st.xy + u_st.zw;
    v_color = a_color;
    gl_Position = u_view_proj * world;
}
)";
        static const char* kFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
#ifdef VERTEX_TINT
flat in vec4 v_tint;
#else
uniform vec4 u_color;
#endif
uniform vec3 u_camera, u_fog, u_fog_color, u_light_dir, u_light_color, u_ambient_sky,
    u_ambient_ground;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
#ifdef VERTEX_TINT
    vec4 c = v_tint;
#else
    vec4 c = u_color;
#endif
#ifdef TEXTURED
    c *= texture(u_texture, v_uv);
#endif
#ifdef VERTEX_COLORS
    c *= v_color;
#endif
#ifdef LIT
    vec3 n = normalize(v_normal);
#ifdef TWO_SIDED
    if (!gl_FrontFacing) n = -n;
#endif
    c.rgb *= mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5) +
             u_light_color * max(dot(n, -u_light_dir), 0.0);
#endif
    if (u_fog.z > 0.5) {
        float keep = clamp((u_fog.y - length(v_world - u_camera)) / max(u_fog.y - u_fog.x, 1e-4),
                           0.0, 1.0);
        c.rgb = mix(u_fog_color, c.rgb, keep);
    }
    o_color = c;
}
)";
        for (int f = 0; f < 16; ++f) {
            std::string defines = engine::MeshFeatureHeader(f);
            if (tint_in_vertices)
                defines += "#define VERTEX_TINT\n";
            Program& p = mesh_[f];
            p.id = Link(defines + kVertex, defines + kFragment);
            if (!p.id) {
                *why = "the anchor's mesh shader did not link";
                return false;
            }
            auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
            p.model = at("u_model");
            p.normal = at("u_normal");
            p.color = at("u_color");
            p.st = at("u_st");
            p.view_proj = at("u_view_proj");
            p.light_dir = at("u_light_dir");
            p.light_color = at("u_light_color");
            p.ambient_sky = at("u_ambient_sky");
            p.ambient_ground = at("u_ambient_ground");
            p.camera = at("u_camera");
            p.fog = at("u_fog");
            p.fog_color = at("u_fog_color");
            p.texture = at("u_texture");
        }
        sky_ = Link(engine::kFullscreenVertex, engine::kSkyFragment);
        stretch_ = Link(engine::kFullscreenVertex, engine::kBlitFragment);
        overlay_ = Link(engine::kOverlayVertex, engine::kOverlayFragment);
        if (!sky_ || !stretch_ || !overlay_) {
            *why = "the anchor's shaders did not link";
            return false;
        }
        sky_inverse_ = glGetUniformLocation(sky_, "u_inverse_view_proj");
        sky_colors_[0] = glGetUniformLocation(sky_, "u_sky");
        sky_colors_[1] = glGetUniformLocation(sky_, "u_horizon");
        sky_colors_[2] = glGetUniformLocation(sky_, "u_ground");
        overlay_screen_ = glGetUniformLocation(overlay_, "u_screen");
        glGenVertexArrays(1, &empty_vao_);
        glGenSamplers(1, &linear_);
        glSamplerParameteri(linear_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(linear_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(linear_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(linear_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }

    static GLuint ColorTexture(int width, int height) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        return id;
    }

    void MakeWorld(const engine::RenderDevice::WorldPictureInfo& info) {
        if (!info.offscreen)
            return;
        World& w = world_;
        w.width = info.width;
        w.height = info.height;
        w.samples = info.samples;
        glGenFramebuffers(1, &w.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, w.fbo);
        glGenRenderbuffers(1, &w.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, w.depth);
        if (w.samples > 1) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, w.samples, GL_DEPTH_COMPONENT24,
                                             w.width, w.height);
            glGenRenderbuffers(1, &w.color_samples);
            glBindRenderbuffer(GL_RENDERBUFFER, w.color_samples);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, w.samples, GL_RGBA8, w.width,
                                             w.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      w.color_samples);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w.width, w.height);
            w.color = ColorTexture(w.width, w.height);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, w.color, 0);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, w.depth);
        if (w.samples > 1 && (w.width != screen_width_ || w.height != screen_height_)) {
            w.resolve_color = ColorTexture(w.width, w.height);
            glGenFramebuffers(1, &w.resolve_fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, w.resolve_fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   w.resolve_color, 0);
        }
    }

    Target& TargetFor(engine::RenderTexture& rt) {
        Target& t = targets_[&rt];
        if (t.fbo)
            return t;
        t.color = ColorTexture(rt.width(), rt.height());
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        if (rt.depth() > 0) {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rt.width(), rt.height());
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      t.depth);
        }
        return t;
    }

    // A texture of the same size, format, mipmaps and sampling (not the same pixels).
    GLuint TextureFor(engine::Texture* texture) {
        if (!texture)
            texture = engine::Texture2D::WhiteTexture();
        if (texture->kind() == engine::TextureKind::RenderTexture)
            return TargetFor(static_cast<engine::RenderTexture&>(*texture)).color;
        GLuint& id = textures_[texture];
        if (id)
            return id;
        auto* t2 = static_cast<engine::Texture2D*>(texture);
        const bool rgba = t2->format() == engine::TextureFormat::RGBA32;
        const bool mips = t2->MipmapCount() > 1;
        std::vector<uint8_t> gray(static_cast<size_t>(t2->width()) * t2->height() * 4, 160);
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, t2->width(), t2->height(), 0,
                     rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, gray.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (mips)
            glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mips ? 1000 : 0);
        engine::ApplySampling(*t2, mips);
        return id;
    }

    Mesh& MeshFor(const engine::Mesh& m) {
        Mesh& g = meshes_[&m];
        if (g.vao)
            return g;
        std::vector<engine::DrawVertex> vertices(m.VertexCount());
        for (size_t i = 0; i < vertices.size(); ++i) {
            vertices[i].position = m.vertices()[i];
            vertices[i].normal =
                m.normals().size() == vertices.size() ? m.normals()[i] : engine::Vector3(0, 1, 0);
            vertices[i].uv = m.uv().size() == vertices.size() ? m.uv()[i] : engine::Vector2(0);
            vertices[i].color = m.colors32().size() == vertices.size()
                                    ? m.colors32()[i]
                                    : engine::Color32{255, 255, 255, 255};
        }
        std::vector<uint32_t> indices;
        for (int s = 0; s < m.SubMeshCount(); ++s) {
            const auto& part = m.GetTriangles(s);
            g.parts.emplace_back(static_cast<uint32_t>(indices.size()),
                                 static_cast<uint32_t>(part.size()));
            indices.insert(indices.end(), part.begin(), part.end());
        }
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(vertices.size() * sizeof(engine::DrawVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &g.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        engine::VertexLayout();
        glBindVertexArray(0);
        return g;
    }

    // The inverse transpose of the model's 3 x 3 part.
    static glm::mat3 NormalMatrix(const engine::Matrix4& model) {
        return glm::transpose(glm::inverse(glm::mat3(model)));
    }

    void AddPass(const engine::CameraFrame& frame, const engine::DrawCollector& geometry) {
        Pass pass;
        const bool to_world = !frame.target && world_.fbo;
        engine::RectInt vp = frame.viewport;
        engine::RectInt whole{0, 0, screen_width_, screen_height_};
        if (frame.target) {
            pass.fbo = TargetFor(*frame.target).fbo;
            whole = {0, 0, frame.target->width(), frame.target->height()};
        } else if (to_world) {
            pass.fbo = world_.fbo;
            auto scale = [](int v, int from, int to) {
                return static_cast<int>(std::lround(static_cast<double>(v) * to / from));
            };
            const int x0 = scale(vp.x, screen_width_, world_.width),
                      x1 = scale(vp.XMax(), screen_width_, world_.width),
                      y0 = scale(vp.y, screen_height_, world_.height),
                      y1 = scale(vp.YMax(), screen_height_, world_.height);
            vp = {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
            whole = {0, 0, world_.width, world_.height};
        }
        pass.viewport = vp;
        pass.scissor = !(vp == whole);
        pass.clear = frame.clear;
        pass.background = frame.background;
        pass.view_proj = frame.projection * frame.view;
        pass.inverse_view_proj = glm::inverse(pass.view_proj);
        auto rgb = [](engine::Color c) { return engine::Vector3(c.r, c.g, c.b); };
        const engine::EnvironmentSettings& env = frame.environment;
        pass.sky = rgb(env.skyColor);
        pass.horizon = rgb(env.horizonColor);
        pass.ground = rgb(env.groundColor);
        pass.light_dir = glm::normalize(frame.light.direction);
        pass.light_color = rgb(frame.light.color) *
                           (frame.light.present ? std::max(frame.light.intensity, 0.0f) : 0.0f);
        pass.ambient_sky = rgb(env.ambientSkyColor);
        pass.ambient_ground = rgb(env.ambientGroundColor);
        pass.camera = frame.position;
        pass.fog = engine::Vector3(env.fogStartDistance, env.fogEndDistance,
                                   env.fog && !frame.orthographic ? 1.0f : 0.0f);
        pass.fog_color = rgb(env.fogColor);
        pass.vertices = geometry.vertices;
        pass.indices = geometry.indices;
        if (!pass.indices.empty()) {
            glGenVertexArrays(1, &pass.dynamic_vao);
            dynamic_.push_back(pass.dynamic_vao);
            glBindVertexArray(pass.dynamic_vao);
            GLuint buffers[2];
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(pass.vertices.size() * sizeof(engine::DrawVertex)),
                         nullptr, GL_DYNAMIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(pass.indices.size() * sizeof(uint32_t)), nullptr,
                         GL_DYNAMIC_DRAW);
            buffers_.insert(buffers_.end(), buffers, buffers + 2);
            pass.dynamic_vbo = buffers[0];
            engine::VertexLayout();
        }
        auto add = [&](const engine::DrawItem& item, bool blended) {
            Draw d;
            d.first = item.first_index;
            d.count = item.index_count;
            d.vao = pass.dynamic_vao;
            if (item.mesh) {
                if (!item.mesh->IsValid())
                    return;
                Mesh& m = MeshFor(*item.mesh);
                if (static_cast<size_t>(item.submesh) >= m.parts.size())
                    return;
                d.vao = m.vao;
                std::tie(d.first, d.count) = m.parts[static_cast<size_t>(item.submesh)];
            }
            if (!d.vao || d.count == 0)
                return;
            const engine::Shader& s = *item.material->shader();
            engine::Texture* texture = item.material->ResolveTexture(item.block);
            d.features = (texture ? kTextured : 0) |
                         (s.VertexColors() || !item.mesh ? kVertexColors : 0) |
                         (s.lit() ? kLit : 0) | (s.lit() && s.TwoSided() ? kTwoSided : 0);
            if (texture) {
                d.texture = TextureFor(texture);
                d.st = item.material->ResolveTextureST(item.block);
            }
            const engine::Color c = item.material->ResolveColor(item.block);
            d.color = engine::Vector4(c.r, c.g, c.b, c.a);
            d.model = item.model;
            d.normal = NormalMatrix(item.model);
            d.blended = blended;
            if (!s.TwoSided())
                d.features |= 16;  // culled
            pass.draws.push_back(d);
        };
        for (const engine::DrawItem& item : frame.opaque)
            add(item, false);
        for (const engine::DrawItem& item : frame.transparent)
            add(item, true);
        passes_.push_back(std::move(pass));
    }

    void AddOverlay(const engine::OverlayDrawList& list) {
        overlay_vertices_ = list.vertices();
        overlay_indices_ = list.indices();
        // Untextured triangles sample nothing (the list marks them): they join any run.
        for (const engine::OverlayDrawList::Command& c : list.commands()) {
            if (c.index_count == 0)
                continue;
            const GLuint texture = c.textured ? TextureFor(c.texture.get()) : 0;
            if (!runs_.empty()) {
                OverlayRun& last = runs_.back();
                if ((texture == 0 || last.texture == 0 || last.texture == texture) &&
                    last.first + last.count == c.first_index) {
                    if (!last.texture)
                        last.texture = texture;
                    last.count += c.index_count;
                    continue;
                }
            }
            runs_.push_back({texture, c.first_index, c.index_count});
        }
        for (OverlayRun& run : runs_)
            if (!run.texture)
                run.texture = TextureFor(nullptr);
        glGenVertexArrays(1, &overlay_vao_);
        glBindVertexArray(overlay_vao_);
        glGenBuffers(1, &overlay_vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, overlay_vbo_);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(overlay_vertices_.size() *
                                             sizeof(engine::OverlayDrawList::Vertex)),
                     nullptr, GL_DYNAMIC_DRAW);
        glGenBuffers(1, &overlay_ibo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlay_ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(overlay_indices_.size() * sizeof(uint32_t)), nullptr,
                     GL_DYNAMIC_DRAW);
        engine::OverlayLayout();
    }

    void DrawPass(const Pass& pass) {
        glBindFramebuffer(GL_FRAMEBUFFER, pass.fbo);
        glViewport(pass.viewport.x, pass.viewport.y, pass.viewport.width, pass.viewport.height);
        if (pass.scissor) {
            glScissor(pass.viewport.x, pass.viewport.y, pass.viewport.width, pass.viewport.height);
            glEnable(GL_SCISSOR_TEST);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDepthMask(GL_TRUE);
        glClearDepth(1);
        if (pass.clear == engine::CameraClearFlags::SolidColor) {
            glClearColor(pass.background.r, pass.background.g, pass.background.b,
                         pass.background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (pass.clear != engine::CameraClearFlags::Nothing) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        if (pass.clear == engine::CameraClearFlags::Skybox) {
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glDisable(GL_BLEND);
            glUseProgram(sky_);
            glUniformMatrix4fv(sky_inverse_, 1, GL_FALSE, &pass.inverse_view_proj[0][0]);
            glUniform3fv(sky_colors_[0], 1, &pass.sky[0]);
            glUniform3fv(sky_colors_[1], 1, &pass.horizon[0]);
            glUniform3fv(sky_colors_[2], 1, &pass.ground[0]);
            glBindVertexArray(empty_vao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++draw_calls_;
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        if (!pass.indices.empty()) {
            // The array buffer is not the vertex array's: it is bound apart.
            glBindVertexArray(pass.dynamic_vao);
            glBindBuffer(GL_ARRAY_BUFFER, pass.dynamic_vbo);
            glBufferSubData(
                GL_ARRAY_BUFFER, 0,
                static_cast<GLsizeiptr>(pass.vertices.size() * sizeof(engine::DrawVertex)),
                pass.vertices.data());
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                            static_cast<GLsizeiptr>(pass.indices.size() * sizeof(uint32_t)),
                            pass.indices.data());
        }
        GLuint program = 0, vao = 0, texture = 0;
        int culled = -1, blended = -1;
        for (const Draw& d : pass.draws) {
            const Program& p = mesh_[d.features & 15];
            if (p.id != program) {
                program = p.id;
                glUseProgram(program);
                glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, &pass.view_proj[0][0]);
                glUniform3fv(p.light_dir, 1, &pass.light_dir[0]);
                glUniform3fv(p.light_color, 1, &pass.light_color[0]);
                glUniform3fv(p.ambient_sky, 1, &pass.ambient_sky[0]);
                glUniform3fv(p.ambient_ground, 1, &pass.ambient_ground[0]);
                glUniform3fv(p.camera, 1, &pass.camera[0]);
                glUniform3fv(p.fog, 1, &pass.fog[0]);
                glUniform3fv(p.fog_color, 1, &pass.fog_color[0]);
                glUniform1i(p.texture, 0);
            }
            if (culled != ((d.features & 16) != 0)) {
                culled = (d.features & 16) != 0;
                culled ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            }
            if (blended != d.blended) {
                blended = d.blended;
                if (blended) {
                    glEnable(GL_BLEND);
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                        GL_ONE_MINUS_SRC_ALPHA);
                    glDepthMask(GL_FALSE);
                } else {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                }
            }
            if (d.texture && d.texture != texture) {
                texture = d.texture;
                glBindTexture(GL_TEXTURE_2D, texture);
            }
            if (d.features & kTextured)
                glUniform4fv(p.st, 1, &d.st[0]);
            glUniform4fv(p.color, 1, &d.color[0]);
            glUniformMatrix4fv(p.model, 1, GL_FALSE, &d.model[0][0]);
            if (d.features & kLit)
                glUniformMatrix3fv(p.normal, 1, GL_FALSE, &d.normal[0][0]);
            if (d.vao != vao) {
                vao = d.vao;
                glBindVertexArray(vao);
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(d.first) * 4));
            ++draw_calls_;
            triangles_ += static_cast<int>(d.count / 3);
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
    }

    void Present() {
        if (!world_.fbo)
            return;
        GLuint shown = world_.color;
        glDisable(GL_SCISSOR_TEST);
        if (world_.samples > 1) {
            const bool same = !world_.resolve_fbo;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, world_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, same ? 0 : world_.resolve_fbo);
            glBlitFramebuffer(0, 0, world_.width, world_.height, 0, 0, world_.width, world_.height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            ++draw_calls_;
            if (same)
                return;
            shown = world_.resolve_color;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screen_width_, screen_height_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(stretch_);
        glBindTexture(GL_TEXTURE_2D, shown);
        glBindSampler(0, linear_);
        glBindVertexArray(empty_vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindSampler(0, 0);
        ++draw_calls_;
    }

    void DrawOverlay() {
        if (runs_.empty())
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screen_width_, screen_height_);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(overlay_);
        glUniform2f(overlay_screen_, static_cast<float>(screen_width_),
                    static_cast<float>(screen_height_));
        glBindVertexArray(overlay_vao_);
        glBindBuffer(GL_ARRAY_BUFFER, overlay_vbo_);
        using V = engine::OverlayDrawList::Vertex;
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(overlay_vertices_.size() * sizeof(V)),
                        overlay_vertices_.data());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(overlay_indices_.size() * sizeof(uint32_t)),
                        overlay_indices_.data());
        glDisable(GL_SCISSOR_TEST);
        for (const OverlayRun& run : runs_) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(run.first) * 4));
            ++draw_calls_;
            triangles_ += static_cast<int>(run.count / 3);
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    void Free() {
        for (auto& [m, g] : meshes_) {
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ibo);
        }
        for (auto& [t, id] : textures_)
            glDeleteTextures(1, &id);
        for (auto& [rt, t] : targets_) {
            glDeleteFramebuffers(1, &t.fbo);
            glDeleteTextures(1, &t.color);
            glDeleteRenderbuffers(1, &t.depth);
        }
        const GLuint fbos[] = {world_.fbo, world_.resolve_fbo};
        glDeleteFramebuffers(2, fbos);
        const GLuint colors[] = {world_.color, world_.resolve_color};
        glDeleteTextures(2, colors);
        const GLuint rbs[] = {world_.color_samples, world_.depth};
        glDeleteRenderbuffers(2, rbs);
        glDeleteVertexArrays(static_cast<GLsizei>(dynamic_.size()), dynamic_.data());
        glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
        const GLuint overlay_buffers[] = {overlay_vbo_, overlay_ibo_};
        glDeleteBuffers(2, overlay_buffers);
        glDeleteVertexArrays(1, &overlay_vao_);
        glDeleteVertexArrays(1, &empty_vao_);
        glDeleteSamplers(1, &linear_);
        for (Program& p : mesh_)
            glDeleteProgram(p.id);
        for (GLuint p : {sky_, stretch_, overlay_})
            glDeleteProgram(p);
        meshes_.clear();
        textures_.clear();
        targets_.clear();
        world_ = World{};
        passes_.clear();
        dynamic_.clear();
        buffers_.clear();
        runs_.clear();
        overlay_vao_ = overlay_vbo_ = overlay_ibo_ = empty_vao_ = linear_ = 0;
        for (Program& p : mesh_)
            p = Program{};
        sky_ = stretch_ = overlay_ = 0;
    }

    Program mesh_[16];
    GLuint sky_ = 0, stretch_ = 0, overlay_ = 0, empty_vao_ = 0, linear_ = 0;
    GLint sky_inverse_ = -1, sky_colors_[3] = {-1, -1, -1}, overlay_screen_ = -1;
    int screen_width_ = 1, screen_height_ = 1;
    World world_;
    std::map<const engine::Mesh*, Mesh> meshes_;
    std::map<const engine::Texture*, GLuint> textures_;
    std::map<const engine::RenderTexture*, Target> targets_;
    std::vector<Pass> passes_;
    std::vector<GLuint> dynamic_, buffers_;
    std::vector<engine::OverlayDrawList::Vertex> overlay_vertices_;
    std::vector<uint32_t> overlay_indices_;
    std::vector<OverlayRun> runs_;
    GLuint overlay_vao_ = 0, overlay_vbo_ = 0, overlay_ibo_ = 0;
    int draw_calls_ = 0, triangles_ = 0;
};

}  // namespace bench
