// Costs of drawing a town of boxes at 1280 x 720: culling and draw submission on the CPU, and
// the whole frame on the offscreen device (Mesa's software renderer when there is no GPU).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "bench/town_anchor.h"
#include "bench/town_on_device.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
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
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0, 1);
    auto box = [](Vector3 position, Vector3 size, Color color) {
        GameObject* go = GameObject::Create("Box");
        go->transform()->SetPosition(position);
        go->transform()->SetLocalScale(size);
        go->AddComponent<MeshFilter>()->sharedMesh = Ref<Mesh>(Mesh::Builtin(PrimitiveType::Cube));
        auto* m = NewAsset<Material>();
        m->SetColor(color);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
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
    sun->transform()->SetEulerAngles({50, -30, 0});
    GameObject::Create("Environment")->AddComponent<RenderEnvironment>()->settings.fog = true;
    auto* line = GameObject::Create("Route")->AddComponent<LineRenderer>();
    line->SetPositions({{0, 0.3f, -60}, {0, 0.3f, 0}, {30, 0.3f, 0}, {30, 0.3f, 60}});
    line->SetWidth(2);
    line->numCornerVertices = 4;
    line->numCapVertices = 4;
    line->SetSharedMaterial(NewAsset<Material>(Shader::Find("Lines")));
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 5, -80});
    cam->transform()->SetEulerAngles({6, 12, 0});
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
        glFinish();
    }
    state.counters["draw_calls"] = system.LastFrameStats().draw_calls;
    state.counters["triangles"] = system.LastFrameStats().triangles;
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
    state.counters["draw_calls"] = system.LastFrameStats().draw_calls;
    state.counters["renderers"] = static_cast<double>(system.renderers().size());
    system.AttachDevice(nullptr);
}
BENCHMARK(BM_GameTownFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames without a device: simulation, culling and draw lists only, with or without
// the interface laid out and filled in (the game's share of the frame, nothing drawn).
// Sweeps a buffer larger than the last-level cache: on the device the driver's work pushes
// the game's objects out of the cache between frames, and the game's frame then waits on them.
void EvictCaches() {
    static std::vector<uint64_t> sweep(64u << 20 >> 3, 1);
    uint64_t sum = 0;
    for (size_t i = 0; i < sweep.size(); i += 8)
        sum += ++sweep[i];
    benchmark::DoNotOptimize(sum);
}

void TownFramesWithoutDevice(benchmark::State& state, bool interface, bool cold = false) {
    Log::SetTerminalOutput(false);
    TestEngine te({.assets_root = {}, .project_file = "project.json"});
    RenderSystem& system = te.engine().GetService<RenderSystem>();
    system.SetScreenSize(kWidth, kHeight);
    if (interface)
        UiRenderer::Install(te.engine());
    if (!te.LoadScene("Town")) {
        state.SkipWithError("the Town scene did not load");
        return;
    }
    te.Step(30);
    CameraFrame frame;
    DrawCollector geometry;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            EvictCaches();
            state.ResumeTiming();
        }
        te.Step();
        for (Camera* cam : Camera::AllCameras()) {
            geometry.Clear();
            system.BuildCameraFrame(*cam, &frame, &geometry);
        }
        benchmark::DoNotOptimize(frame.opaque.data());
    }
    if (interface)
        state.counters["overlay_draws"] = static_cast<double>(system.overlay().commands().size());
}

void BM_GameTownFrameWithoutDevice(benchmark::State& state) {
    TownFramesWithoutDevice(state, false);
}
BENCHMARK(BM_GameTownFrameWithoutDevice)->Unit(benchmark::kMillisecond);

// The same with the caches swept before every frame, as the driver leaves them.
void BM_GameTownFrameWithoutDeviceCold(benchmark::State& state) {
    TownFramesWithoutDevice(state, false, true);
}
BENCHMARK(BM_GameTownFrameWithoutDeviceCold)->Unit(benchmark::kMillisecond);

// Only the render phase of the town frame (its cameras, no HUD) on the device.
void BM_TownDrawOnDevice(benchmark::State& state) {
    TownOnDevice town;
    if (!town.Start(SharedContext(), state, false))
        return;
    for (auto _ : state) {
        town.system->RenderFrame();
        glFinish();
    }
    const RenderStats& stats = town.system->LastFrameStats();
    state.counters["mesh_uploads"] = town.device->FrameStats().mesh_uploads;
    state.counters["texture_uploads"] = town.device->FrameStats().texture_uploads;
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["triangles"] = stats.triangles;
    state.counters["renderers"] = static_cast<double>(town.system->renderers().size());
}
BENCHMARK(BM_TownDrawOnDevice)->Unit(benchmark::kMillisecond);

// The game's whole town frame against its anchor (bench/town_anchor.h says what the anchor
// draws), in turns in one process: rounds of frames of each, the medians of the rounds' mean
// main-thread CPU time and wall time per frame, every frame waited for.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
double WallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The town's frame-time scaler would move the world picture's size while measured: the game
// draws at the factor in force when the anchor copied it, every frame.
struct FixedFactor {
    QualitySettings* quality = nullptr;
    float factor = 1;
    void Hold() const { quality->SetFactor(factor); }
};

bool StartTownAndAnchor(TownOnDevice& town, bench::TownAnchor& anchor, benchmark::State& state,
                        FixedFactor* fixed, bool tint_in_vertices = false) {
    if (!town.Start(SharedContext(), state, true))
        return false;
    fixed->quality = &town.te->engine().GetService<QualitySettings>();
    fixed->factor = fixed->quality->factor();
    fixed->Hold();
    town.te->Step();
    std::string why;
    if (!anchor.Capture(*town.system, *town.device, &why, tint_in_vertices)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    return true;
}

// Argument 1: the anchor's colour through the vertex stage as the device does it (0: plain).
void BM_TownFrameAgainstAnchor(benchmark::State& state) {
    TownOnDevice town;
    bench::TownAnchor anchor;
    FixedFactor fixed;
    if (!StartTownAndAnchor(town, anchor, state, &fixed, state.range(0) != 0))
        return;
    constexpr int kRounds = 9, kFrames = 30;
    std::vector<double> game_cpu, anchor_cpu, game_wall, anchor_wall, ratio;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double cpu = ThreadCpuMs(), wall = WallMs();
            for (int i = 0; i < kFrames; ++i) {
                fixed.Hold();
                town.te->Step();
                glFinish();
            }
            game_cpu.push_back((ThreadCpuMs() - cpu) / kFrames);
            game_wall.push_back((WallMs() - wall) / kFrames);
            cpu = ThreadCpuMs();
            wall = WallMs();
            for (int i = 0; i < kFrames; ++i) {
                anchor.DrawFrame();
                glFinish();
            }
            anchor_cpu.push_back((ThreadCpuMs() - cpu) / kFrames);
            anchor_wall.push_back((WallMs() - wall) / kFrames);
            ratio.push_back(game_cpu.back() / anchor_cpu.back());
        }
    }
    const RenderStats& stats = town.system->LastFrameStats();
    state.counters["game_cpu_ms"] = Median(game_cpu);
    state.counters["anchor_cpu_ms"] = Median(anchor_cpu);
    state.counters["cpu_ratio"] = Median(ratio);
    state.counters["game_wall_ms"] = Median(game_wall);
    state.counters["anchor_wall_ms"] = Median(anchor_wall);
    state.counters["game_draws"] = stats.draw_calls;
    state.counters["game_triangles"] = stats.triangles;
    state.counters["anchor_draws"] = anchor.draw_calls();
    state.counters["anchor_triangles"] = anchor.triangles();
    const RenderDevice::WorldPictureInfo world = town.device->world_picture();
    state.counters["world_width"] = world.width;
    state.counters["world_samples"] = world.samples;
    state.counters["anchor_world_width"] = anchor.world_width();
    state.SetLabel(SharedContext()->renderer());
}
BENCHMARK(BM_TownFrameAgainstAnchor)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The anchor's frames alone; argument 1: its colour through the vertex stage (0: plain).
void BM_TownFrameAnchor(benchmark::State& state) {
    TownOnDevice town;
    bench::TownAnchor anchor;
    FixedFactor fixed;
    if (!StartTownAndAnchor(town, anchor, state, &fixed, state.range(0) != 0))
        return;
    for (auto _ : state) {
        anchor.DrawFrame();
        glFinish();
    }
    state.counters["draw_calls"] = anchor.draw_calls();
    state.counters["triangles"] = anchor.triangles();
}
BENCHMARK(BM_TownFrameAnchor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The game's whole town frame with its interface alone.
void BM_TownFrameWithInterface(benchmark::State& state) {
    TownOnDevice town;
    if (!town.Start(SharedContext(), state, true))
        return;
    for (auto _ : state) {
        town.te->Step();
        glFinish();
    }
    state.counters["draw_calls"] = town.system->LastFrameStats().draw_calls;
    state.counters["triangles"] = town.system->LastFrameStats().triangles;
    state.counters["mesh_uploads"] = town.device->FrameStats().mesh_uploads;
    state.counters["texture_uploads"] = town.device->FrameStats().texture_uploads;
}
BENCHMARK(BM_TownFrameWithInterface)->Unit(benchmark::kMillisecond);

void BM_TownFrameWithInterfaceWithoutDevice(benchmark::State& state) {
    TownFramesWithoutDevice(state, true);
}
BENCHMARK(BM_TownFrameWithInterfaceWithoutDevice)->Unit(benchmark::kMillisecond);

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
