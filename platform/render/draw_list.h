#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/render/color.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/rect.h"
#include "platform/render/render_environment.h"

namespace engine {

// A vertex of geometry made each frame (lines); the device uploads meshes in the same layout.
struct DrawVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
    Color32 color;
};

// One draw: a sub-mesh of a mesh, or a range of the frame's own geometry when mesh is none.
struct DrawItem {
    const Mesh* mesh = nullptr;
    int submesh = 0;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    const Material* material = nullptr;
    const MaterialPropertyBlock* block = nullptr;
    Matrix4 model{1};
    Vector3 sort_center{0};
    int queue = 2000;
    float distance = 0;
};

// What renderers hand over for one camera.
struct DrawCollector {
    std::vector<DrawItem> items;
    std::vector<DrawVertex> vertices;
    std::vector<uint32_t> indices;

    void Add(const DrawItem& item) { items.push_back(item); }
    void Clear() {
        items.clear();
        vertices.clear();
        indices.clear();
    }
};

struct DebugLine {
    Vector3 from;
    Vector3 to;
    Color color;
    double until = 0;  // game time it shows up to (one frame when 0)
};

struct LightState {
    bool present = false;
    Vector3 direction{0, -1, 0};  // the way the light travels
    Color color = Color::white();
    float intensity = 1;
};

// Everything the device needs to draw one camera.
struct CameraFrame {
    Matrix4 view{1};
    Matrix4 projection{1};
    Vector3 position{0};
    bool orthographic = false;
    RectInt viewport;
    RenderTexture* target = nullptr;
    CameraClearFlags clear = CameraClearFlags::Skybox;
    Color background;
    LightState light;
    EnvironmentSettings environment;
    // Opaque in queue order front to back, then transparent back to front.
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent;
    const DrawCollector* geometry = nullptr;
    std::vector<DebugLine> debug_lines;
};

}  // namespace engine
