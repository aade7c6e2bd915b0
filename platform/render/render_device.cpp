#include "platform/render/render_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture_2d.h"

namespace engine {

namespace {

// The mesh shader's sources, compiled once per combination of MeshFeature: a draw passes on and
// samples only what its material uses.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_proj;
// The material's colour reaches the fragments through the vertices: the software renderer
// keeps a copy of the fragment stage's whole state for every draw that changes its uniforms.
uniform vec4 u_color;
flat out vec4 v_tint;
out vec3 v_world;
#ifdef LIT
uniform mat3 u_normal_matrix;
out vec3 v_normal;
#endif
#ifdef TEXTURED
uniform vec4 u_st;
out vec2 v_uv;
#endif
#ifdef VERTEX_COLORS
out vec4 v_color;
#endif
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_tint = u_color;
#ifdef LIT
    v_normal = u_normal_matrix * a_normal;
#endif
#ifdef TEXTURED
    v_uv = a_uv * u_st.xy + u_st.zw;
#endif
#ifdef VERTEX_COLORS
    v_color = a_color;
#endif
    gl_Position = u_view_proj * world;
}
)";

const char* kMeshFragment = R"(
in vec3 v_world;
flat in vec4 v_tint;
uniform vec3 u_camera;
uniform vec3 u_fog;  // start, end, on
uniform vec3 u_fog_color;
#ifdef LIT
in vec3 v_normal;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
#endif
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
#ifdef VERTEX_COLORS
in vec4 v_color;
#endif
out vec4 o_color;
void main() {
    vec4 c = v_tint;
#ifdef TEXTURED
    c = texture(u_texture, v_uv) * c;
#endif
#ifdef VERTEX_COLORS
    c *= v_color;
#endif
#ifdef LIT
    vec3 n = normalize(v_normal);
#ifdef TWO_SIDED
    if (!gl_FrontFacing)
        n = -n;
#endif
    vec3 ambient = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
    float diffuse = max(dot(n, -u_light_dir), 0.0);
    c.rgb *= ambient + u_light_color * diffuse;
#endif
    if (u_fog.z > 0.5) {
        float d = length(v_world - u_camera);
        float keep = clamp((u_fog.y - d) / max(u_fog.y - u_fog.x, 1e-4), 0.0, 1.0);
        c.rgb = mix(u_fog_color, c.rgb, keep);
    }
    o_color = c;
}
)";

// kTwoSided only with kLit: back faces turn their normals round.
enum MeshFeature : int { kTextured = 1, kVertexColors = 2, kLit = 4, kTwoSided = 8 };
constexpr int kMeshVariants = 16;

std::string MeshSource(const char* body, int features) {
    std::string source = "#version 330 core\n";
    if (features & kTextured)
        source += "#define TEXTURED\n";
    if (features & kVertexColors)
        source += "#define VERTEX_COLORS\n";
    if (features & kLit)
        source += "#define LIT\n";
    if (features & kTwoSided)
        source += "#define TWO_SIDED\n";
    return source + body;
}

const char* kFullscreenVertex = R"(#version 330 core
out vec2 v_uv;
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    v_ndc = p * 2.0 - 1.0;
    gl_Position = vec4(v_ndc, 0.0, 1.0);
}
)";

const char* kBlitFragment = R"(#version 330 core
in vec2 v_uv;
in vec2 v_ndc;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    o_color = texture(u_texture, v_uv);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec2 v_uv;
in vec2 v_ndc;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_sky;
uniform vec3 u_horizon;
uniform vec3 u_ground;
out vec4 o_color;
void main() {
    vec4 near = u_inverse_view_proj * vec4(v_ndc, -1.0, 1.0);
    vec4 far = u_inverse_view_proj * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    vec3 c = dir.y >= 0.0 ? mix(u_horizon, u_sky, sqrt(dir.y))
                          : mix(u_horizon, u_ground, min(1.0, -dir.y * 6.0));
    o_color = vec4(c, 1.0);
}
)";

const char* kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Untextured triangles (OverlayDrawList::kUntextured) show white under their colour.
const char* kOverlayFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    o_color = (v_uv.x < -32768.0 ? vec4(1.0) : t) * v_color;
}
)";

GLuint Compile(GLenum kind, const char* source, std::string* error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        *error = std::string("shader compile failed: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs)
        return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        *error = std::string("shader link failed: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The per-camera values every mesh program draws with.
struct CameraUniforms {
    Matrix4 view_proj{1};
    Vector3 light_dir{0, -1, 0};
    Vector3 light_color{0};
    Vector3 ambient_sky{0};
    Vector3 ambient_ground{0};
    Vector3 camera{0};
    Vector3 fog{0};  // start, end, on
    Vector3 fog_color{0};
};

// One variant of the mesh shader, with the values last given to its per-draw uniforms so that
// a repeat is not sent again.
struct MeshProgram {
    GLuint id = 0;
    bool failed = false;
    GLint model = -1, view_proj = -1, normal_matrix = -1, st = -1, texture = -1, color = -1,
          light_dir = -1, light_color = -1, ambient_sky = -1, ambient_ground = -1, camera = -1,
          fog = -1, fog_color = -1;
    uint64_t camera_serial = 0;  // the CameraUniforms it holds
    Vector4 last_color{-1};
    Vector4 last_st{-1};

    void Find() {
        model = glGetUniformLocation(id, "u_model");
        view_proj = glGetUniformLocation(id, "u_view_proj");
        normal_matrix = glGetUniformLocation(id, "u_normal_matrix");
        st = glGetUniformLocation(id, "u_st");
        texture = glGetUniformLocation(id, "u_texture");
        color = glGetUniformLocation(id, "u_color");
        light_dir = glGetUniformLocation(id, "u_light_dir");
        light_color = glGetUniformLocation(id, "u_light_color");
        ambient_sky = glGetUniformLocation(id, "u_ambient_sky");
        ambient_ground = glGetUniformLocation(id, "u_ambient_ground");
        camera = glGetUniformLocation(id, "u_camera");
        fog = glGetUniformLocation(id, "u_fog");
        fog_color = glGetUniformLocation(id, "u_fog_color");
    }
    void Apply(const CameraUniforms& u, uint64_t serial) {
        if (camera_serial == serial)
            return;
        camera_serial = serial;
        glUniformMatrix4fv(view_proj, 1, GL_FALSE, &u.view_proj[0][0]);
        glUniform1i(texture, 0);
        glUniform3fv(light_dir, 1, &u.light_dir[0]);
        glUniform3fv(light_color, 1, &u.light_color[0]);
        glUniform3fv(ambient_sky, 1, &u.ambient_sky[0]);
        glUniform3fv(ambient_ground, 1, &u.ambient_ground[0]);
        glUniform3fv(camera, 1, &u.camera[0]);
        glUniform3fv(fog, 1, &u.fog[0]);
        glUniform3fv(fog_color, 1, &u.fog_color[0]);
    }
    void SetColor(Color c) {
        const Vector4 v(c.r, c.g, c.b, c.a);
        if (v == last_color)
            return;
        last_color = v;
        glUniform4fv(color, 1, &v[0]);
    }
    void SetST(const Vector4& v) {
        if (v == last_st)
            return;
        last_st = v;
        glUniform4fv(st, 1, &v[0]);
    }
};

// The inverse transpose of a model matrix's 3 x 3 part, which carries normals. For a rotation
// times a scale (any transform without skew) that is each column over its squared length; only
// a skewed one is inverted.
glm::mat3 NormalMatrix(const Matrix4& model) {
    const glm::mat3 m(model);
    const float l0 = glm::dot(m[0], m[0]), l1 = glm::dot(m[1], m[1]), l2 = glm::dot(m[2], m[2]);
    const float tolerance = 1e-5f;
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

// The layout of DrawVertex in a bound array buffer.
void VertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(DrawVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, color)));
}

GLint MinFilter(FilterMode mode, bool mips) {
    switch (mode) {
        case FilterMode::Point:
            return mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        case FilterMode::Bilinear:
            return mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        case FilterMode::Trilinear:
            return mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    }
    return GL_LINEAR;
}

GLint Wrap(TextureWrapMode mode) {
    switch (mode) {
        case TextureWrapMode::Repeat:
            return GL_REPEAT;
        case TextureWrapMode::Clamp:
            return GL_CLAMP_TO_EDGE;
        case TextureWrapMode::Mirror:
            return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

void ApplySampling(const Texture& t, bool mips) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(t.filterMode(), mips));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    t.filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(t.wrapMode()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(t.wrapMode()));
}

// A vertex array with a vertex and an index buffer of its own, laid out by layout; left bound.
void MakeVertexArray(GLuint* vao, GLuint* vbo, GLuint* ibo, void (*layout)()) {
    glGenVertexArrays(1, vao);
    glGenBuffers(1, vbo);
    glGenBuffers(1, ibo);
    glBindVertexArray(*vao);
    glBindBuffer(GL_ARRAY_BUFFER, *vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
    layout();
}

void FreeVertexArray(GLuint vao, GLuint vbo, GLuint ibo) {
    glDeleteVertexArrays(1, &vao);
    const GLuint buffers[] = {vbo, ibo};
    glDeleteBuffers(2, buffers);
}

// Buffers for geometry made each frame, kept with their storage from frame to frame: uploads
// write into them in place. A frame takes them in turn, and the ones it takes were last drawn
// from three frames before, which the device has seen finished (it keeps at most one earlier
// frame in flight), so a write never waits for the driver.
class StreamBuffers {
  public:
    explicit StreamBuffers(void (*layout)()) : layout_(layout) {}
    StreamBuffers(const StreamBuffers&) = delete;
    StreamBuffers& operator=(const StreamBuffers&) = delete;
    ~StreamBuffers() {
        for (auto& frame : streams_)
            for (const Stream& s : frame)
                FreeVertexArray(s.vao, s.vbo, s.ibo);
    }

    void BeginFrame() {
        frame_ = (frame_ + 1) % kFrames;
        next_ = 0;
    }
    // Leaves bound a vertex array whose buffers hold the vertices and indices.
    GLuint Upload(const void* vertices, size_t vertex_bytes, const void* indices,
                  size_t index_bytes) {
        // Drawing without frames (a camera rendered by hand, again and again) goes round a
        // frame's buffers; the driver keeps that right, at the cost of a wait.
        if (next_ == kMaxPerFrame)
            next_ = 0;
        std::vector<Stream>& frame = streams_[frame_];
        if (next_ == frame.size()) {
            Stream& s = frame.emplace_back();
            MakeVertexArray(&s.vao, &s.vbo, &s.ibo, layout_);
        }
        Stream& s = frame[next_++];
        glBindVertexArray(s.vao);
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        Write(GL_ARRAY_BUFFER, &s.vbo_bytes, vertices, vertex_bytes);
        Write(GL_ELEMENT_ARRAY_BUFFER, &s.ibo_bytes, indices, index_bytes);
        return s.vao;
    }

  private:
    struct Stream {
        GLuint vao = 0, vbo = 0, ibo = 0;
        size_t vbo_bytes = 0, ibo_bytes = 0;
    };
    static constexpr int kFrames = 3;
    static constexpr size_t kMaxPerFrame = 16;

    // Storage grows by halves again, so a growing frame settles after a few.
    static void Write(GLenum target, size_t* capacity, const void* data, size_t bytes) {
        if (*capacity < bytes) {
            *capacity = std::max(bytes, *capacity + *capacity / 2);
            glBufferData(target, static_cast<GLsizeiptr>(*capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    void (*layout_)();
    std::vector<Stream> streams_[kFrames];
    int frame_ = 0;
    size_t next_ = 0;
};

// The layout of OverlayDrawList::Vertex in a bound array buffer.
void OverlayLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(OverlayDrawList::Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayDrawList::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayDrawList::Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayDrawList::Vertex, color)));
}

}  // namespace

struct RenderDevice::Impl {
    struct GpuMesh {
        std::shared_ptr<LifeBlock> life;
        uint64_t version = 0;
        bool valid = false;
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<std::pair<uint32_t, uint32_t>> submeshes;  // first index, count
    };
    struct GpuTexture {
        std::shared_ptr<LifeBlock> life;
        uint64_t content = 0;
        uint64_t sampler = 0;
        GLuint id = 0;
        bool mips = false;
    };
    struct GpuTarget {
        std::shared_ptr<LifeBlock> life;
        uint64_t storage = 0;
        uint64_t sampler = 0;
        GLuint fbo = 0, color = 0, depth = 0;
    };
    // The offscreen picture the screen's cameras draw into when it is smaller than the screen
    // or multisampled; multisampled storage is resolved into resolve_color before it is shown.
    struct WorldPicture {
        int width = 0, height = 0, samples = 1;
        GLuint fbo = 0, color = 0, color_samples = 0, depth = 0;
        GLuint resolve_fbo = 0, resolve_color = 0;
    };

    MeshProgram mesh[kMeshVariants];
    CameraUniforms camera_uniforms;
    uint64_t camera_serial = 0;
    GLuint used_program = 0;  // the mesh variant in use while a camera draws
    GLuint blit = 0, sky = 0, overlay = 0;
    GLint blit_texture = -1, sky_inverse = -1, sky_sky = -1, sky_horizon = -1, sky_ground = -1;
    GLint overlay_screen = -1, overlay_texture = -1;
    GLuint empty_vao = 0;
    StreamBuffers geometry_streams{VertexLayout};
    StreamBuffers overlay_streams{OverlayLayout};
    std::vector<DrawVertex> line_vertices;
    std::vector<uint32_t> line_indices;
    GLuint blit_sampler = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_map<uint64_t, GpuTarget> targets;
    WorldPicture world;
    bool world_on = false;
    int screen_width = 1, screen_height = 1;
    GLuint screen_fbo = 0;
    RenderSystem* system = nullptr;
    Stats stats;
    bool warned_invalid_mesh = false;
    // The ends of the last two frames submitted. Software drivers queue frames without limit
    // where no swap throttles them (offscreen), holding each queued frame's memory.
    GLsync frame_ends[2] = {nullptr, nullptr};

    ~Impl() {
        for (GLsync fence : frame_ends)
            glDeleteSync(fence);
        for (auto& [id, m] : meshes)
            FreeMesh(m);
        for (auto& [id, t] : textures)
            glDeleteTextures(1, &t.id);
        for (auto& [id, t] : targets)
            FreeTarget(t);
        FreeWorld();
        glDeleteVertexArrays(1, &empty_vao);
        glDeleteSamplers(1, &blit_sampler);
        for (const MeshProgram& p : mesh)
            glDeleteProgram(p.id);
        for (GLuint p : {blit, sky, overlay})
            glDeleteProgram(p);
    }

    static void FreeMesh(const GpuMesh& m) { FreeVertexArray(m.vao, m.vbo, m.ibo); }
    static void FreeTarget(const GpuTarget& t) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    void FreeWorld() {
        const GLuint fbos[] = {world.fbo, world.resolve_fbo};
        glDeleteFramebuffers(2, fbos);
        const GLuint colors[] = {world.color, world.resolve_color};
        glDeleteTextures(2, colors);
        const GLuint buffers[] = {world.color_samples, world.depth};
        glDeleteRenderbuffers(2, buffers);
        world = WorldPicture{};
    }

    static GLuint ColorTexture(int width, int height) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        return id;
    }

    void SetWorldPicture(int width, int height, int samples) {
        GLint max_samples = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        samples = std::clamp(samples, 1, std::max(1, static_cast<int>(max_samples)));
        width = std::clamp(width, 1, screen_width);
        height = std::clamp(height, 1, screen_height);
        world_on = width != screen_width || height != screen_height || samples > 1;
        if (!world_on) {
            FreeWorld();
            return;
        }
        if (world.fbo == 0 || world.width != width || world.height != height ||
            world.samples != samples) {
            FreeWorld();
            world.width = width;
            world.height = height;
            world.samples = samples;
            glGenFramebuffers(1, &world.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, world.fbo);
            glGenRenderbuffers(1, &world.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, world.depth);
            if (samples > 1) {
                glGenRenderbuffers(1, &world.color_samples);
                glBindRenderbuffer(GL_RENDERBUFFER, world.color_samples);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                          world.color_samples);
                glBindRenderbuffer(GL_RENDERBUFFER, world.depth);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24,
                                                 width, height);
            } else {
                world.color = ColorTexture(width, height);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       world.color, 0);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
            }
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      world.depth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                Log::Error("[Render] The world picture (" + std::to_string(width) + " x " +
                           std::to_string(height) + ", " + std::to_string(samples) +
                           " samples) is incomplete");
            // Resolved at its own size, then stretched; at the screen's size it resolves
            // straight onto the screen.
            if (samples > 1 && (width != screen_width || height != screen_height)) {
                world.resolve_color = ColorTexture(width, height);
                glGenFramebuffers(1, &world.resolve_fbo);
                glBindFramebuffer(GL_FRAMEBUFFER, world.resolve_fbo);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       world.resolve_color, 0);
            }
        }
        // Where no camera draws, the picture is black, as the screen is.
        glBindFramebuffer(GL_FRAMEBUFFER, world.fbo);
        glViewport(0, 0, world.width, world.height);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
    }

    // A screen rectangle in the world picture's pixels.
    RectInt ToWorld(RectInt r) const {
        auto scale = [](int v, int from, int to) {
            return static_cast<int>(std::lround(static_cast<double>(v) * to / from));
        };
        const int x0 = scale(r.x, screen_width, world.width),
                  x1 = scale(r.xMax(), screen_width, world.width);
        const int y0 = scale(r.y, screen_height, world.height),
                  y1 = scale(r.yMax(), screen_height, world.height);
        return {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
    }

    void PresentWorld() {
        if (!world_on)
            return;
        GLuint shown = world.color;
        if (world.samples > 1) {
            const bool same_size = world.width == screen_width && world.height == screen_height;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, world.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, same_size ? screen_fbo : world.resolve_fbo);
            glDisable(GL_SCISSOR_TEST);
            glBlitFramebuffer(0, 0, world.width, world.height, 0, 0, world.width, world.height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
            ++stats.draw_calls;
            if (same_size)
                return;
            shown = world.resolve_color;
        }
        DrawTexture(shown, screen_fbo, screen_width, screen_height);
    }

    // The variant for a set of MeshFeature bits, linked on first use; none when it fails.
    MeshProgram* MeshVariant(int features, std::string* error = nullptr) {
        MeshProgram& p = mesh[features];
        if (!p.id && !p.failed) {
            std::string local;
            p.id = Link(MeshSource(kMeshVertex, features).c_str(),
                        MeshSource(kMeshFragment, features).c_str(), error ? error : &local);
            p.failed = !p.id;
            if (p.failed && !error)
                Log::Error("[Render] Mesh shader variant " + std::to_string(features) + ": " +
                           local);
            if (p.id)
                p.Find();
        }
        return p.id ? &p : nullptr;
    }

    // Makes a variant current with this camera's values.
    MeshProgram* UseMesh(int features) {
        MeshProgram* p = MeshVariant(features);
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
        // The variant with every feature stands for the others' sources.
        const bool mesh_ok =
            MeshVariant(kTextured | kVertexColors | kLit | kTwoSided, error) != nullptr;
        blit = mesh_ok ? Link(kFullscreenVertex, kBlitFragment, error) : 0;
        sky = blit ? Link(kFullscreenVertex, kSkyFragment, error) : 0;
        overlay = sky ? Link(kOverlayVertex, kOverlayFragment, error) : 0;
        if (!overlay)
            return false;
        blit_texture = glGetUniformLocation(blit, "u_texture");
        sky_inverse = glGetUniformLocation(sky, "u_inverse_view_proj");
        sky_sky = glGetUniformLocation(sky, "u_sky");
        sky_horizon = glGetUniformLocation(sky, "u_horizon");
        sky_ground = glGetUniformLocation(sky, "u_ground");
        overlay_screen = glGetUniformLocation(overlay, "u_screen");
        overlay_texture = glGetUniformLocation(overlay, "u_texture");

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
            glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
            glDeleteSync(oldest);
        }
        frame_ends[0] = frame_ends[1];
        frame_ends[1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }

    void Sweep() {
        std::erase_if(meshes, [](auto& e) {
            if (e.second.life->alive)
                return false;
            FreeMesh(e.second);
            return true;
        });
        std::erase_if(textures, [](auto& e) {
            if (e.second.life->alive)
                return false;
            glDeleteTextures(1, &e.second.id);
            return true;
        });
        std::erase_if(targets, [](auto& e) {
            if (e.second.life->alive)
                return false;
            FreeTarget(e.second);
            return true;
        });
    }

    // ---- resources ----

    GpuMesh* MeshFor(const Mesh& m) {
        GpuMesh& g = meshes[m.instance_id()];
        if (g.vao && g.version == m.version())
            return &g;
        if (!g.vao) {
            g.life = m.life();
            MakeVertexArray(&g.vao, &g.vbo, &g.ibo, VertexLayout);
        } else {
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        }
        g.version = m.version();
        g.valid = m.IsValid();
        g.submeshes.clear();
        const size_t n = m.vertexCount();
        std::vector<DrawVertex> vertices(n);
        const bool normals = m.normals().size() == n, uvs = m.uv().size() == n,
                   colors = m.colors32().size() == n;
        for (size_t i = 0; i < n; ++i) {
            vertices[i].position = m.vertices()[i];
            vertices[i].normal = normals ? m.normals()[i] : Vector3(0, 1, 0);
            vertices[i].uv = uvs ? m.uv()[i] : Vector2(0);
            vertices[i].color = colors ? m.colors32()[i] : Color32{255, 255, 255, 255};
        }
        std::vector<uint32_t> indices;
        for (int s = 0; s < m.subMeshCount(); ++s) {
            const auto& part = m.GetTriangles(s);
            g.submeshes.emplace_back(static_cast<uint32_t>(indices.size()),
                                     static_cast<uint32_t>(part.size()));
            indices.insert(indices.end(), part.begin(), part.end());
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(DrawVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        ++stats.mesh_uploads;
        return &g;
    }

    GLuint TextureFor(Texture2D& t) {
        GpuTexture& g = textures[t.instance_id()];
        const bool mips = t.mipmapCount() > 1;
        if (!g.id) {
            g.life = t.life();
            glGenTextures(1, &g.id);
        }
        glBindTexture(GL_TEXTURE_2D, g.id);
        if (g.content != t.content_version() && !t.device_pixels().empty()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const bool rgba = t.format() == TextureFormat::RGBA32;
            glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, t.width(), t.height(), 0,
                         rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, t.device_pixels().data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            if (mips)
                glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mips ? 1000 : 0);
            g.content = t.content_version();
            g.mips = mips;
            g.sampler = 0;
            ++stats.texture_uploads;
            t.DevicePixelsTaken();
        }
        if (g.sampler != t.sampler_version()) {
            ApplySampling(t, g.mips);
            g.sampler = t.sampler_version();
        }
        return g.id;
    }

    GpuTarget* TargetFor(RenderTexture& rt) {
        GpuTarget& g = targets[rt.instance_id()];
        if (g.fbo && g.storage == rt.storage_version())
            return &g;
        if (g.fbo)
            FreeTarget(g);
        g = GpuTarget{};
        // Made in the middle of other drawing: leave the bindings as they were.
        GLint draw_fbo = 0, read_fbo = 0, viewport[4], scissor[4], texture = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        const GLboolean scissor_on = glIsEnabled(GL_SCISSOR_TEST);
        GLboolean depth_mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
        g.life = rt.life();
        g.storage = rt.storage_version();
        glGenTextures(1, &g.color);
        glBindTexture(GL_TEXTURE_2D, g.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.width(), rt.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenFramebuffers(1, &g.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
        if (rt.depth() > 0) {
            glGenRenderbuffers(1, &g.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
            glRenderbufferStorage(GL_RENDERBUFFER,
                                  rt.depth() <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                                  rt.width(), rt.height());
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      g.depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("[Render] The render target '" + rt.name() + "' is incomplete");
        // A new target starts transparent black.
        glViewport(0, 0, rt.width(), rt.height());
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fbo));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fbo));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        if (scissor_on)
            glEnable(GL_SCISSOR_TEST);
        glDepthMask(depth_mask);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        rt.Create();
        return &g;
    }

    // The GL texture that shows a texture; white for none.
    GLuint Sampled(Texture* t) {
        if (auto* t2 = dynamic_cast<Texture2D*>(t))
            return TextureFor(*t2);
        if (auto* rt = dynamic_cast<RenderTexture*>(t)) {
            GpuTarget* g = TargetFor(*rt);
            glBindTexture(GL_TEXTURE_2D, g->color);
            if (g->sampler != rt->sampler_version()) {
                ApplySampling(*rt, false);
                g->sampler = rt->sampler_version();
            }
            return g->color;
        }
        return TextureFor(*Texture2D::whiteTexture());
    }

    void BindTarget(RenderTexture* target, GLenum which = GL_FRAMEBUFFER) {
        glBindFramebuffer(which, target ? TargetFor(*target)->fbo : screen_fbo);
    }

    // ---- drawing ----

    // geometry_vao holds the frame's own geometry, drawn by items without a mesh.
    void DrawItems(const std::vector<DrawItem>& items, bool blended, GLuint geometry_vao) {
        if (items.empty())
            return;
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
        for (const DrawItem& item : items) {
            GLuint item_vao = geometry_vao;
            uint32_t first = item.first_index, count = item.index_count;
            if (item.mesh) {
                GpuMesh* g = MeshFor(*item.mesh);
                if (!g->valid) {
                    if (!warned_invalid_mesh)
                        Log::Error("[Render] Mesh '" + item.mesh->name() +
                                   "' has indices beyond its vertices; it is not drawn");
                    warned_invalid_mesh = true;
                    continue;
                }
                if (static_cast<size_t>(item.submesh) >= g->submeshes.size())
                    continue;
                std::tie(first, count) = g->submeshes[static_cast<size_t>(item.submesh)];
                item_vao = g->vao;
            }
            const Material& m = *item.material;
            const Shader& s = *m.shader();
            Texture* texture = m.ResolveTexture(item.block);
            const int features = (texture ? kTextured : 0) |
                                 (s.vertex_colors() || !item.mesh ? kVertexColors : 0) |
                                 (s.lit() ? kLit : 0) | (s.lit() && s.two_sided() ? kTwoSided : 0);
            MeshProgram* p = UseMesh(features);
            if (!p)
                continue;
            if (culling != (s.two_sided() ? 0 : 1)) {
                culling = s.two_sided() ? 0 : 1;
                if (culling)
                    glEnable(GL_CULL_FACE);
                else
                    glDisable(GL_CULL_FACE);
            }
            if (texture) {
                if (texture != bound) {
                    glBindTexture(GL_TEXTURE_2D, Sampled(texture));
                    bound = texture;
                }
                p->SetST(m.ResolveTextureST(item.block));
            }
            p->SetColor(m.ResolveColor(item.block));
            glUniformMatrix4fv(p->model, 1, GL_FALSE, &item.model[0][0]);
            if (features & kLit) {
                const glm::mat3 normal = NormalMatrix(item.model);
                glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, &normal[0][0]);
            }
            if (vao != item_vao) {
                glBindVertexArray(item_vao);
                vao = item_vao;
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 4));
            stats.triangles += static_cast<int>(count / 3);
            ++stats.draw_calls;
        }
    }

    void DrawSky(const CameraFrame& frame) {
        const Matrix4 inverse = glm::inverse(frame.projection * frame.view);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(sky);
        glUniformMatrix4fv(sky_inverse, 1, GL_FALSE, &inverse[0][0]);
        Uniform3(sky_sky, frame.environment.skyColor);
        Uniform3(sky_horizon, frame.environment.horizonColor);
        Uniform3(sky_ground, frame.environment.groundColor);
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

    void SetCameraUniforms(const CameraFrame& frame) {
        CameraUniforms& u = camera_uniforms;
        u.view_proj = frame.projection * frame.view;
        const LightState& light = frame.light;
        u.light_dir = math::Normalize(light.direction);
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
            glBindFramebuffer(GL_FRAMEBUFFER, world.fbo);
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
        glUseProgram(overlay);
        glUniform2f(overlay_screen, static_cast<float>(screen_width),
                    static_cast<float>(screen_height));
        glUniform1i(overlay_texture, 0);
        overlay_streams.Upload(list.vertices().data(),
                               list.vertices().size() * sizeof(OverlayDrawList::Vertex),
                               list.indices().data(), list.indices().size() * sizeof(uint32_t));
        glDisable(GL_SCISSOR_TEST);
        for (const OverlayDrawList::Command& c : list.commands()) {
            if (c.index_count == 0)
                continue;
            glActiveTexture(GL_TEXTURE0);
            // A destroyed texture shows nothing: white under the vertex colour.
            const GLuint tex = Sampled(c.texture.get());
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
        const GLuint tex = Sampled(source);
        const GLuint fbo = dest ? TargetFor(*dest)->fbo : screen_fbo;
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
        glUseProgram(blit);
        glUniform1i(blit_texture, 0);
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
        if (source)
            glReadBuffer(GL_COLOR_ATTACHMENT0);
        else
            glReadBuffer(screen_fbo == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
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
};

RenderDevice::RenderDevice() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<RenderDevice> RenderDevice::Create(std::string* error) {
    std::string local;
    if (!error)
        error = &local;
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        *error = "an OpenGL 3.3 context must be current";
        return nullptr;
    }
    std::unique_ptr<RenderDevice> device(new RenderDevice());
    if (!device->impl_->Init(error)) {
        if (error->empty())
            *error = "setting up the device failed";
        return nullptr;
    }
    return device;
}

RenderDevice::~RenderDevice() {
    if (impl_->system)
        impl_->system->AttachDevice(nullptr);
}

int RenderDevice::max_target_size() const {
    GLint texture = 0, renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    return std::min(texture, renderbuffer);
}

void RenderDevice::SetScreen(int width, int height, unsigned framebuffer) {
    impl_->screen_width = std::max(width, 1);
    impl_->screen_height = std::max(height, 1);
    impl_->screen_fbo = framebuffer;
}

void RenderDevice::BeginFrame() {
    impl_->stats = Stats{};
    impl_->Throttle();
    impl_->geometry_streams.BeginFrame();
    impl_->overlay_streams.BeginFrame();
    impl_->Sweep();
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

void RenderDevice::PresentWorld() {
    impl_->PresentWorld();
}

RenderDevice::WorldPictureInfo RenderDevice::world_picture() const {
    const Impl::WorldPicture& w = impl_->world;
    if (!impl_->world_on)
        return {impl_->screen_width, impl_->screen_height, 1, false};
    return {w.width, w.height, w.samples, true};
}

bool RenderDevice::ReadPixels(RenderTexture* source, RectInt rect, std::vector<uint8_t>* rgba) {
    return impl_->ReadPixels(source, rect, rgba);
}

const RenderDevice::Stats& RenderDevice::frame_stats() const {
    return impl_->stats;
}

size_t RenderDevice::mesh_count() const {
    return impl_->meshes.size();
}

size_t RenderDevice::texture_count() const {
    return impl_->textures.size() + impl_->targets.size();
}

void RenderDevice::Attached(RenderSystem* system) {
    impl_->system = system;
}

void RenderDevice::Detached(RenderSystem* system) {
    if (impl_->system == system)
        impl_->system = nullptr;
}

}  // namespace engine
