#pragma once

// The device's shader programs: the mesh shader in its variants, linked on first use, and the
// programs of the full-screen passes (the sky, stretching a texture) and of the interface.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "platform/core/math.h"
#include "platform/render/color.h"

namespace engine {

// kTwoSided only with kLit: back faces turn their normals round.
enum MeshFeature : int { kTextured = 1, kVertexColors = 2, kLit = 4, kTwoSided = 8 };
constexpr int kMeshVariants = 16;
// The version line and a define for each feature (TEXTURED, VERTEX_COLORS, LIT, TWO_SIDED) that
// open a mesh shader's source.
std::string MeshFeatureHeader(int features);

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

// A program of the two stages; none, with *error, when one fails to compile or they fail to link.
GLuint LinkProgram(const char* vertex, const char* fragment, std::string* error);

// The sources of the full-screen passes (one triangle over the target: the sky and stretching a
// texture) and of the interface's triangles, for the device and for programs measured against it.
extern const char* const kFullscreenVertex;
extern const char* const kBlitFragment;
extern const char* const kSkyFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;

struct GlPrograms {
    MeshProgram mesh[kMeshVariants];
    GLuint blit = 0, sky = 0, overlay = 0;
    GLint blit_texture = -1, sky_inverse = -1, sky_sky = -1, sky_horizon = -1, sky_ground = -1;
    GLint overlay_screen = -1, overlay_texture = -1;

    GlPrograms() = default;
    GlPrograms(const GlPrograms&) = delete;
    GlPrograms& operator=(const GlPrograms&) = delete;
    ~GlPrograms();

    // Links the passes' programs and the mesh variant with every feature; false, with *error,
    // when one fails.
    bool Init(std::string* error);
    // The variant for a set of MeshFeature bits, linked on first use; none when it fails.
    MeshProgram* MeshVariant(int features, std::string* error = nullptr);
};

}  // namespace engine
