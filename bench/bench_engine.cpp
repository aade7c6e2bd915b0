// Costs of the engine runtime: a frame of many components, a scene load, a preference save.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/engine.h"

namespace {

// Shared by the plain loop and the engine frames, so that their times cover the same number of
// updates.
constexpr int kComponents = 10000;

// The update is a single addition, so the cost of reaching each component dominates the time.
// Registration lets the scene file written below name the type as "Spinner".
struct Spinner : engine::Component {
    float angle = 0;
    void Update() override { angle += 0.5f; }
    static void Fields(engine::TypeBuilder<Spinner>& t) { t.Field("angle", &Spinner::angle); }
};
ENGINE_REGISTER_COMPONENT(Spinner);

}  // namespace

// The same work without the engine: a virtual call per heap object. Outside the anonymous
// namespace and with two implementations, so the compiler cannot turn the calls into direct
// ones the engine could never make.
// Out of line, every call left virtual. GCC's speculative devirtualisation is switched off;
// Clang has no such switch.
#if defined(__clang__)
#define BENCH_VIRTUAL_CALLS __attribute__((noinline))
#else
#define BENCH_VIRTUAL_CALLS __attribute__((noinline, optimize("no-devirtualize-speculatively")))
#endif

namespace bench_plain {
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
struct PlainSpinner : Plain {
    float angle = 0;
    void Update() override { angle += 0.5f; }
};
struct PlainCounter : Plain {
    int count = 0;
    void Update() override { ++count; }
};
BENCH_VIRTUAL_CALLS void UpdateAll(std::vector<std::unique_ptr<Plain>>& objects) {
    for (auto& o : objects)
        o->Update();
}
// Calls Update on engine components directly, without the engine's frame around it. This is the
// baseline for BM_EngineFrameOverVirtualLoop.
BENCH_VIRTUAL_CALLS void UpdateAll(const std::vector<engine::Component*>& components) {
    for (engine::Component* c : components)
        c->Update();
}
}  // namespace bench_plain

namespace {

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<bench_plain::Plain>> objects;
    for (int i = 0; i < kComponents; ++i) {
        // Indices 99, 199 and so on up to 9999 become counters: 100 counters among 9,900 spinners.
        // Both implementations are therefore really called through the same loop.
        if (i % 100 == 99)
            objects.push_back(std::make_unique<bench_plain::PlainCounter>());
        else
            objects.push_back(std::make_unique<bench_plain::PlainSpinner>());
    }
    for (auto _ : state) {
        bench_plain::UpdateAll(objects);
        // Makes the compiler assume that memory is read here, so it can't drop the stores to the
        // objects.
        benchmark::ClobberMemory();
    }
    // Reports throughput as objects per second, which can be set beside the figure of
    // BM_EngineFrame.
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_PlainVirtualLoop);

// The floor under BM_EngineFrame: what a frame costs when the benchmark has created no objects.
void BM_EmptyEngineFrame(benchmark::State& state) {
    engine::Log::SetTerminalOutput(false);
    engine::Engine e;
    for (auto _ : state)
        e.Frame(0);
}
BENCHMARK(BM_EmptyEngineFrame);

void BM_EngineFrame(benchmark::State& state) {
    engine::Log::SetTerminalOutput(false);
    engine::Engine e;
    for (int i = 0; i < kComponents; ++i)
        engine::GameObject::Create("spinner")->AddComponent<Spinner>();
    e.Frame(0);  // Start runs here
    for (auto _ : state) {
        e.Frame(0);  // no fixed steps: the Update phase and the frame's bookkeeping
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_EngineFrame);

// One run, both loops over the same components: the engine's frame against bare virtual calls.
void BM_EngineFrameOverVirtualLoop(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    engine::Log::SetTerminalOutput(false);
    engine::Engine e;
    std::vector<engine::Component*> components;
    for (int i = 0; i < kComponents; ++i)
        components.push_back(engine::GameObject::Create("spinner")->AddComponent<Spinner>());
    // Gets the components' first frame out of the way before either clock total starts.
    e.Frame(0);
    Clock::duration engine_time{}, plain_time{};
    for (auto _ : state) {
        // The middle reading ends the engine's share and starts the plain one, so nothing falls
        // between them. Both loops do the same work on the same components: each adds 0.5 to every
        // angle, 1.0 per iteration.
        auto t0 = Clock::now();
        e.Frame(0);
        auto t1 = Clock::now();
        bench_plain::UpdateAll(components);
        auto t2 = Clock::now();
        engine_time += t1 - t0;
        plain_time += t2 - t1;
        benchmark::ClobberMemory();
    }
    // The totals cover all iterations, so dividing gives microseconds per frame. The ratio below
    // needs no division, since the iteration count cancels out: totals of 30 ms and 20 ms give 1.5
    // however many frames were run.
    state.counters["engine_us"] =
        std::chrono::duration<double, std::micro>(engine_time).count() / state.iterations();
    state.counters["virtual_us"] =
        std::chrono::duration<double, std::micro>(plain_time).count() / state.iterations();
    state.counters["ratio"] = std::chrono::duration<double>(engine_time).count() /
                              std::chrono::duration<double>(plain_time).count();
}
BENCHMARK(BM_EngineFrameOverVirtualLoop);

// Writes a project with one scene, "Big", into a fixed folder under the temporary directory and
// returns that folder, which the caller removes. Both streams are closed by the time it returns,
// the project file at the end of its statement and the scene file with the function's scope, so a
// loader sees complete files.
std::filesystem::path WriteSceneProject(int objects) {
    auto root = std::filesystem::temp_directory_path() / "truckgame-bench-scene";
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "project.json") << R"({"scenes": ["Big"]})";
    std::ofstream scene(root / "scenes" / "Big.json");
    scene << R"({"objects": [)";
    for (int i = 0; i < objects; ++i) {
        // JSON allows no trailing comma, so the separator goes before each object except the
        // first.
        if (i)
            scene << ",";
        // For i = 2 this gives the name "obj2", the position [2, 0, 1] and a Spinner whose angle
        // is 2, so each object has its own values to parse.
        scene << R"({"name": "obj)" << i << R"(", "position": [)" << i << R"(, 0, 1],)"
              << R"("rotation": [0, 90, 0], "components": [{"type": "Spinner", "fields": )"
              << R"({"angle": )" << i << "}}]}";
    }
    scene << "]}";
    return root;
}

void BM_LoadScene1000Objects(benchmark::State& state) {
    engine::Log::SetTerminalOutput(false);
    auto root = WriteSceneProject(1000);
    engine::TestEngineOptions options;
    options.assets_root = root;
    options.project_file = "project.json";
    engine::TestEngine e(options);
    for (auto _ : state) {
        if (!e.LoadScene("Big"))
            state.SkipWithError("scene did not load");
        // Clearing up is kept out of the measured time, and doing it in each iteration keeps old
        // scenes from piling up in memory.
        state.PauseTiming();
        e.Step(1, 0);  // frees the previous scene's objects
        state.ResumeTiming();
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_LoadScene1000Objects)->Unit(benchmark::kMillisecond);

void BM_PreferenceSave(benchmark::State& state) {
    engine::Log::SetTerminalOutput(false);
    auto dir = std::filesystem::temp_directory_path() / "truckgame-bench-prefs";
    std::filesystem::create_directories(dir);
    auto store = engine::PreferenceStore::OpenFile(dir / "prefs.json");
    store->SetInt("PLAYER_CASH", 50000);
    store->SetString("OWNED_TRUCK_IDS", "rusa_bak,kenari_boks,pelikan_datar");
    store->SetString("SELECTED_TRUCK_ID", "kenari_boks");
    store->SetInt("SELECTED_TRUCK_INDEX", 1);
    int cash = 0;
    for (auto _ : state) {
        store->SetInt("PLAYER_CASH", ++cash);
        if (!store->Save())
            state.SkipWithError("save failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreferenceSave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
