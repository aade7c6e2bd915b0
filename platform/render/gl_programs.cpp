#include "platform/render/gl_programs.h"

#include <string>

#include "platform/core/log.h"

namespace engine {

std::string MeshFeatureHeader(int features) {
    std::string source = "#version 330 core\n";
    if (features & kTextured)
        source += "#define TEXTURED\n";
    if (features & kVertexColors)
        source += "#define VERTEX_COLORS\n";
    if (features & kLit)
        source += "#define LIT\n";
    if (features & kTwoSided)
        source += "#define TWO_SIDED\n";
    return source;
}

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

std::string MeshSource(const char* body, int features) {
    return MeshFeatureHeader(features) + body;
}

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

}  // namespace

const char* const kFullscreenVertex = R"(#version 330 core
out vec2 v_uv;
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    v_ndc = p * 2.0 - 1.0;
    gl_Position = vec4(v_ndc, 0.0, 1.0);
}
)";

const char* const kBlitFragment = R"(#version 330 core
in vec2 v_uv;
in vec2 v_ndc;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    o_color = texture(u_texture, v_uv);
}
)";

const char* const kSkyFragment = R"(#version 330 core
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

const char* const kOverlayVertex = R"(#version 330 core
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
const char* const kOverlayFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    o_color = (v_uv.x < -32768.0 ? vec4(1.0) : t) * v_color;
}
)";

GLuint LinkProgram(const char* vertex, const char* fragment, std::string* error) {
    return Link(vertex, fragment, error);
}

GlPrograms::~GlPrograms() {
    for (const MeshProgram& p : mesh)
        glDeleteProgram(p.id);
    for (GLuint p : {blit, sky, overlay})
        glDeleteProgram(p);
}

bool GlPrograms::Init(std::string* error) {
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
    return true;
}

MeshProgram* GlPrograms::MeshVariant(int features, std::string* error) {
    MeshProgram& p = mesh[features];
    if (!p.id && !p.failed) {
        std::string local;
        p.id = Link(MeshSource(kMeshVertex, features).c_str(),
                    MeshSource(kMeshFragment, features).c_str(), error ? error : &local);
        p.failed = !p.id;
        if (p.failed && !error)
            Log::Error("[Render] Mesh shader variant " + std::to_string(features) + ": " + local);
        if (p.id)
            p.Find();
    }
    return p.id ? &p : nullptr;
}

}  // namespace engine
