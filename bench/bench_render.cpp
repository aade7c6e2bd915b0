// Costs of drawing a town of boxes at 1280 x 720: culling and draw submission on the CPU, and
// the whole frame on the offscreen device (Mesa's software renderer when there is no GPU).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <epoxy/gl.h>

#include "bench/town_on_device.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_device.h"
#include "platform/render/render_environment.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"
#include "platform/uidraw/ui_renderer.h"

namespace {

using namespace engine;
using bench::MakeDevice;
using bench::SharedContext;
using bench::TownOnDevice;

// Measures the same drawing work in layers, so that a cost can be placed by comparing results. A
// town is either built from boxes or loaded from the project, then warmed up outside the timed
// loop where that is needed. Some loops only build a CameraFrame on the CPU, others step whole
// engine frames or just the render phase on a device, and a hand-written GL loop replays the draw
// list of one camera as a reference. Benchmarks that create their own device attach it to the
// render system before drawing and detach it before returning. The last benchmark tracks memory
// rather than time.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A 10 x 10 grid of blocks with four buildings each, roads between them, a sun, fog, a route
// line and a driving camera looking down a street.
Camera* BuildTown() {
    // The fixed seed gives the same town on each run, which keeps timings comparable. Every
    // building takes four numbers, so an added draw changes all the buildings after it.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0, 1);
    // Position is the centre and size the full extent of the box. All boxes share the built-in
    // cube mesh, but each gets a material of its own.
    auto box = [](Vector3 position, Vector3 size, Color color) {
        GameObject* go = GameObject::Create("Box");
        go->transform()->setPosition(position);
        go->transform()->setLocalScale(size);
        go->AddComponent<MeshFilter>()->sharedMesh = Ref<Mesh>(Mesh::Builtin(PrimitiveType::Cube));
        auto* m = NewAsset<Material>();
        m->set_color(color);
        go->AddComponent<MeshRenderer>()->set_sharedMaterial(m);
    };
    box({0, -0.5f, 0}, {400, 1, 400}, Color(0.35f, 0.45f, 0.3f));
    // Eleven roads each way, from -150 to 150. A road centred at 0.01 and 0.04 thick has its top
    // at 0.03, just above the ground's top at 0, so the two surfaces do not coincide.
    for (int i = -5; i <= 5; ++i) {
        box({i * 30.0f, 0.01f, 0}, {8, 0.04f, 400}, Color(0.25f, 0.25f, 0.27f));
        box({0, 0.01f, i * 30.0f}, {400, 0.04f, 8}, Color(0.25f, 0.25f, 0.27f));
    }
    for (int x = -5; x < 5; ++x)
        for (int z = -5; z < 5; ++z)
            for (int k = 0; k < 4; ++k) {
                const float h = 4 + unit(rng) * 20;
                // The low bit of k picks the side in x and the next bit the side in z: k = 2 gives
                // +6 and -6. For x = 0 the block centre is 15, so its buildings, 9 wide, reach
                // from 4.5 to 25.5 and stay clear of the roads, which end at 4 and begin again at
                // 26.
                const float px = x * 30 + 15 + (k % 2 ? -6.0f : 6.0f);
                const float pz = z * 30 + 15 + (k / 2 ? -6.0f : 6.0f);
                box({px, h / 2, pz}, {9, h, 9},
                    Color(0.55f + 0.4f * unit(rng), 0.5f + 0.35f * unit(rng),
                          0.45f + 0.4f * unit(rng)));
            }
    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>();
    sun->transform()->setEulerAngles({50, -30, 0});
    GameObject::Create("Environment")->AddComponent<RenderEnvironment>()->settings.fog = true;
    auto* line = GameObject::Create("Route")->AddComponent<LineRenderer>();
    // The route follows the roads at x = 0 and z = 0, then x = 30, so it has two right-angle turns
    // for the corner vertices to round.
    line->SetPositions({{0, 0.3f, -60}, {0, 0.3f, 0}, {30, 0.3f, 0}, {30, 0.3f, 60}});
    line->SetWidth(2);
    line->numCornerVertices = 4;
    line->numCapVertices = 4;
    line->set_sharedMaterial(NewAsset<Material>(Shader::Find("Lines")));
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->setPosition({0, 5, -80});
    cam->transform()->setEulerAngles({6, 12, 0});
    // The farthest ground corner is about 344 from the camera, so the far plane cuts nothing off
    // and culling depends on the view's sides.
    cam->farClipPlane = 600;
    return cam;
}

// Culling, sorting and line geometry for the driving camera, without a device.
void BM_TownCullAndSort(benchmark::State& state) {
    TestEngine te;
    RenderSystem& system = te.engine().GetService<RenderSystem>();
    system.SetScreenSize(kWidth, kHeight);
    Camera* cam = BuildTown();
    CameraFrame frame;
    DrawCollector geometry;
    for (auto _ : state) {
        // The frame and the collector are reused between rounds; clearing keeps one round's line
        // geometry from being added to the next.
        geometry.Clear();
        system.BuildCameraFrame(*cam, &frame, &geometry);
        benchmark::DoNotOptimize(frame.opaque.data());
    }
    // Draws are what is left after culling, renderers are all that were registered, so the two
    // together show how much was culled.
    state.counters["draws"] = static_cast<double>(frame.opaque.size() + frame.transparent.size());
    state.counters["renderers"] = static_cast<double>(system.renderers().size());
}
BENCHMARK(BM_TownCullAndSort)->Unit(benchmark::kMicrosecond);

// One whole engine frame of the town drawn on the device, waiting for the device to finish.
void BM_TownFrameOnDevice(benchmark::State& state) {
    GlContext* context = SharedContext();
    std::unique_ptr<RenderDevice> device = MakeDevice(context, state);
    if (!device)
        return;
    TestEngine te;
    RenderSystem& system = te.engine().GetService<RenderSystem>();
    system.SetScreenSize(kWidth, kHeight);
    system.AttachDevice(device.get());
    BuildTown();
    te.Step();  // uploads
    for (auto _ : state) {
        te.Step();
        // GL calls may return before the drawing is done. Waiting inside the loop charges each
        // frame's drawing to that frame, and real time is used because the work may happen on
        // other threads or on the GPU.
        glFinish();
    }
    state.counters["draw_calls"] = system.last_frame_stats().draw_calls;
    state.counters["triangles"] = system.last_frame_stats().triangles;
    state.SetLabel(context->renderer());
    // Detached while both are still alive: the locals are destroyed in reverse order, the engine
    // before the device.
    system.AttachDevice(nullptr);
}
BENCHMARK(BM_TownFrameOnDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's own town scene: one engine frame (simulation, culling and submission) with the
// truck standing in the street, on the device (the CPU column is the main thread's time, Mesa's
// share included).
void BM_GameTownFrame(benchmark::State& state) {
    GlContext* context = SharedContext();
    std::unique_ptr<RenderDevice> device = MakeDevice(context, state);
    if (!device)
        return;
    Log::SetTerminalOutput(false);
    TestEngine te({.assets_root = {}, .project_file = "project.json"});
    RenderSystem& system = te.engine().GetService<RenderSystem>();
    system.SetScreenSize(kWidth, kHeight);
    system.AttachDevice(device.get());
    if (!te.LoadScene("Town")) {
        state.SkipWithError("the Town scene did not load");
        // This early return has to detach the device just as the normal end does.
        system.AttachDevice(nullptr);
        return;
    }
    te.Step(30);
    for (auto _ : state) {
        te.Step();
        glFinish();
    }
    state.counters["draw_calls"] = system.last_frame_stats().draw_calls;
    state.counters["renderers"] = static_cast<double>(system.renderers().size());
    system.AttachDevice(nullptr);
}
BENCHMARK(BM_GameTownFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames without a device: simulation, culling and draw lists only.
void BM_GameTownFrameWithoutDevice(benchmark::State& state) {
    Log::SetTerminalOutput(false);
    TestEngine te({.assets_root = {}, .project_file = "project.json"});
    RenderSystem& system = te.engine().GetService<RenderSystem>();
    system.SetScreenSize(kWidth, kHeight);
    if (!te.LoadScene("Town")) {
        state.SkipWithError("the Town scene did not load");
        return;
    }
    te.Step(30);
    CameraFrame frame;
    DrawCollector geometry;
    for (auto _ : state) {
        te.Step();
        // The lists are built by hand here, one camera after another into the same frame, so after
        // the loop it holds the last camera's draws.
        for (Camera* cam : Camera::allCameras()) {
            geometry.Clear();
            system.BuildCameraFrame(*cam, &frame, &geometry);
        }
        benchmark::DoNotOptimize(frame.opaque.data());
    }
}
BENCHMARK(BM_GameTownFrameWithoutDevice)->Unit(benchmark::kMillisecond);

// Only the render phase of the town frame (its cameras, no HUD) on the device.
void BM_TownDrawOnDevice(benchmark::State& state) {
    TownOnDevice town;
    if (!town.Start(SharedContext(), state, false))
        return;
    for (auto _ : state) {
        // No engine step runs between rounds, so each one draws the same unchanged scene.
        town.system->RenderFrame();
        glFinish();
    }
    const RenderStats& stats = town.system->last_frame_stats();
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["triangles"] = stats.triangles;
    state.counters["renderers"] = static_cast<double>(town.system->renderers().size());
}
BENCHMARK(BM_TownDrawOnDevice)->Unit(benchmark::kMillisecond);

// The anchor for BM_TownDrawOnDevice: a bare GL program on the same context drawing the same
// camera items (each its own draw, one mesh buffer each) with a small lit, fogged shader.
const char* kAnchorVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_model;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_normal;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(u_model) * a_normal;
    gl_Position = u_view_proj * world;
}
)";
// The ambient light blends from a ground tone to a sky tone as the normal turns from down to up.
// Fog is linear in distance: keep is 1 up to 90, 0.5 at 275 and 0 from 460 on, where only the fog
// colour is left.
const char* kAnchorFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
uniform vec4 u_color;
uniform vec3 u_light_dir;
uniform vec3 u_camera;
out vec4 o_color;
void main() {
    vec3 n = normalize(v_normal);
    vec3 ambient = mix(vec3(0.34, 0.32, 0.28), vec3(0.5, 0.55, 0.62), n.y * 0.5 + 0.5);
    vec3 c = u_color.rgb * (ambient + max(dot(n, -u_light_dir), 0.0));
    float keep = clamp((460.0 - length(v_world - u_camera)) / 370.0, 0.0, 1.0);
    o_color = vec4(mix(vec3(0.78, 0.85, 0.92), c, keep), u_color.a);
}
)";

GLuint AnchorShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Culling, sorting and buffer uploads happen once ahead of the loop, which leaves only state
// setting, draws and the wait in the timing. Only the main camera's items are drawn.
void BM_TownDrawAnchor(benchmark::State& state) {
    TownOnDevice town;
    if (!town.Start(SharedContext(), state, false))
        return;
    Camera* cam = town.system->main_camera();
    if (!cam) {
        state.SkipWithError("the Town scene has no main camera");
        return;
    }
    CameraFrame frame;
    DrawCollector geometry;
    town.system->BuildCameraFrame(*cam, &frame, &geometry);
    std::vector<DrawItem> items = frame.opaque;
    // Transparent items without a mesh are dropped, since this loop can draw only from mesh
    // buffers.
    for (const DrawItem& item : frame.transparent)
        if (item.mesh)
            items.push_back(item);

    const GLuint program = glCreateProgram();
    const GLuint vs = AnchorShader(GL_VERTEX_SHADER, kAnchorVertex),
                 fs = AnchorShader(GL_FRAGMENT_SHADER, kAnchorFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The shaders are still attached, so this only marks them; GL frees them when the program is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    const GLint u_model = glGetUniformLocation(program, "u_model"),
                u_view_proj = glGetUniformLocation(program, "u_view_proj"),
                u_color = glGetUniformLocation(program, "u_color"),
                u_light_dir = glGetUniformLocation(program, "u_light_dir"),
                u_camera = glGetUniformLocation(program, "u_camera");

    struct Buffers {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    std::map<std::pair<const Mesh*, int>, Buffers> meshes;
    for (const DrawItem& item : items) {
        if (!item.mesh)
            continue;
        // Indexing creates a zeroed entry for a new mesh and submesh pair. GL never hands out 0 as
        // a vertex array name, so a nonzero vao means an earlier item already uploaded this pair.
        // Two submeshes of one mesh get two entries, each with all the vertices but its own
        // indices.
        Buffers& b = meshes[{item.mesh, item.submesh}];
        if (b.vao)
            continue;
        std::vector<float> vertices;
        const Mesh& m = *item.mesh;
        for (size_t i = 0; i < m.vertexCount(); ++i) {
            const Vector3 p = m.vertices()[i];
            const Vector3 n = i < m.normals().size() ? m.normals()[i] : Vector3(0, 1, 0);
            vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        const std::vector<uint32_t>& indices = m.GetTriangles(item.submesh);
        b.count = static_cast<GLsizei>(indices.size());
        glGenVertexArrays(1, &b.vao);
        glBindVertexArray(b.vao);
        glGenBuffers(1, &b.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                     vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &b.ibo);
        // The vertex array records this binding, so it must be bound first and must stay bound
        // until the index buffer is set.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // Each vertex is six floats, 24 bytes, with the normal starting at byte 12. The call
        // captures the buffer bound to GL_ARRAY_BUFFER at this moment.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
    }
    glBindVertexArray(0);

    const Matrix4 view_proj = frame.projection * frame.view;
    // The shader uses this vector in a dot product without normalizing it, so it has to have unit
    // length here.
    const Vector3 light = math::Normalize(frame.light.direction);
    int draws = 0, triangles = 0;
    for (auto _ : state) {
        draws = triangles = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.34f, 0.55f, 0.86f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        // The meshes' front faces wind clockwise, the reverse of GL's default; without this,
        // culling would remove the outer sides.
        glFrontFace(GL_CW);
        glUseProgram(program);
        glUniformMatrix4fv(u_view_proj, 1, GL_FALSE, &view_proj[0][0]);
        glUniform3f(u_light_dir, light.x, light.y, light.z);
        glUniform3f(u_camera, frame.position.x, frame.position.y, frame.position.z);
        for (const DrawItem& item : items) {
            // An opaque item without a mesh got no buffers above, so it is not found and is
            // skipped.
            const auto found = meshes.find({item.mesh, item.submesh});
            if (found == meshes.end())
                continue;
            const Color c = item.material->color();
            glUniform4f(u_color, c.r, c.g, c.b, c.a);
            glUniformMatrix4fv(u_model, 1, GL_FALSE, &item.model[0][0]);
            glBindVertexArray(found->second.vao);
            glDrawElements(GL_TRIANGLES, found->second.count, GL_UNSIGNED_INT, nullptr);
            ++draws;
            triangles += found->second.count / 3;
        }
        glBindVertexArray(0);
        glFinish();
    }
    state.counters["draw_calls"] = draws;
    state.counters["triangles"] = triangles;
    // The context outlives this benchmark, so these objects would stay allocated in it if they
    // were not deleted here.
    for (auto& [key, b] : meshes) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
    }
    glDeleteProgram(program);
}
BENCHMARK(BM_TownDrawAnchor)->Unit(benchmark::kMillisecond);

// Resident memory in MB, from /proc.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Headless town frames as the game runs them (each frame swapped, none waited for): resident
// memory after 300 and after 3000 must stay level.
void BM_HeadlessTownMemory(benchmark::State& state) {
    GlContext* context = SharedContext();
    TownOnDevice town;
    if (!town.Start(context, state, true))
        return;
    double after_300 = 0, after_3000 = 0;
    for (auto _ : state) {
        // All 3000 frames form one iteration. The reading at frame 300 is the baseline, taken once
        // start-up allocations have had time to happen; both values are only reported, and nothing
        // here compares them.
        for (int frame = 1; frame <= 3000; ++frame) {
            town.te->Step();
            context->SwapBuffers();
            if (frame == 300)
                after_300 = ResidentMegabytes();
        }
        after_3000 = ResidentMegabytes();
    }
    state.counters["rss_300_MB"] = after_300;
    state.counters["rss_3000_MB"] = after_3000;
}
// A single iteration is fixed because a second one would take its frame 300 reading in a process
// that had already drawn 3000 frames.
BENCHMARK(BM_HeadlessTownMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
