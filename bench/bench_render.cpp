// Costs of drawing a town of boxes at 1280 x 720: culling and draw submission on the CPU, and
// the whole frame on the offscreen device (Mesa's software renderer when there is no GPU).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <epoxy/gl.h>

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

namespace {

using namespace engine;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A 10 x 10 grid of blocks with four buildings each, roads between them, a sun, fog, a route
// line and a driving camera looking down a street.
Camera* BuildTown() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0, 1);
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
    for (int i = -5; i <= 5; ++i) {
        box({i * 30.0f, 0.01f, 0}, {8, 0.04f, 400}, Color(0.25f, 0.25f, 0.27f));
        box({0, 0.01f, i * 30.0f}, {400, 0.04f, 8}, Color(0.25f, 0.25f, 0.27f));
    }
    for (int x = -5; x < 5; ++x)
        for (int z = -5; z < 5; ++z)
            for (int k = 0; k < 4; ++k) {
                const float h = 4 + unit(rng) * 20;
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
    line->SetPositions({{0, 0.3f, -60}, {0, 0.3f, 0}, {30, 0.3f, 0}, {30, 0.3f, 60}});
    line->SetWidth(2);
    line->numCornerVertices = 4;
    line->numCapVertices = 4;
    line->set_sharedMaterial(NewAsset<Material>(Shader::Find("Lines")));
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->setPosition({0, 5, -80});
    cam->transform()->setEulerAngles({6, 12, 0});
    cam->farClipPlane = 600;
    return cam;
}

GlContext* SharedContext() {
    std::string error;
    GlContext* context = GlContext::SharedOffscreen(kWidth, kHeight, &error);
    static bool warned = false;
    if (!context && !warned) {
        warned = true;
        Log::Warning("[Bench] No OpenGL context: " + error);
    }
    return context;
}

// A device on the shared context; none (the benchmark marked skipped) when there is no GPU path.
std::unique_ptr<RenderDevice> MakeDevice(GlContext* context, benchmark::State& state) {
    if (!context) {
        state.SkipWithError("no OpenGL context");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<RenderDevice> device = RenderDevice::Create(&error);
    if (!device)
        state.SkipWithError(error.c_str());
    return device;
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
        geometry.Clear();
        system.BuildCameraFrame(*cam, &frame, &geometry);
        benchmark::DoNotOptimize(frame.opaque.data());
    }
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
        glFinish();
    }
    state.counters["draw_calls"] = system.last_frame_stats().draw_calls;
    state.counters["triangles"] = system.last_frame_stats().triangles;
    state.SetLabel(context->renderer());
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
        for (Camera* cam : Camera::allCameras()) {
            geometry.Clear();
            system.BuildCameraFrame(*cam, &frame, &geometry);
        }
        benchmark::DoNotOptimize(frame.opaque.data());
    }
}
BENCHMARK(BM_GameTownFrameWithoutDevice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
