// The navigation query of one route refresh in the town: both ends sampled, the path, its
// corners.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/nav/nav_mesh.h"
#include "tools/town_builder/town_layout.h"

namespace {

using engine::NavMesh;
using engine::Vector3;
using G = game::TownGrid;

// Times a navigation query on the loaded town: each run loads the scene once, picks one
// truck-to-target pair, then repeats the two samples and the path search until the library has
// enough iterations. The NavMesh calls name no engine, so the local Town object is what keeps the
// scene loaded while they run.
struct Town {
    Town() : test({.assets_root = {}, .project_file = "project.json"}) {
        engine::Log::SetTerminalOutput(false);
        test.LoadScene("Town");
    }
    engine::TestEngine test;
};

// Truck-to-target pairs: corner to corner, across the middle, along one avenue.
const std::array<std::pair<Vector3, Vector3>, 3> kRoutes = {{
    {{float(G::RoadLine(0)), 0.5f, float(G::RoadLine(0))},
     {float(G::RoadLine(G::kBlocks)), 0.5f, float(G::RoadLine(G::kBlocks))}},
    {{float(G::RoadLine(0)), 0.5f, float(G::BlockCentre(2))},
     {float(G::RoadLine(G::kBlocks)), 0.5f, float(G::BlockCentre(3))}},
    {{float(G::RoadLine(3) + 3), 0.5f, float(G::BlockCentre(0))},
     {float(G::RoadLine(3) + 3), 0.5f, float(G::BlockCentre(4))}},
}};

void BM_RouteRefreshQueryAcrossTown(benchmark::State& state) {
    Town town;
    // The benchmark argument is the index into kRoutes, so the registered range 0 to 2 has to
    // match the three entries.
    const auto& [from, to] = kRoutes[static_cast<size_t>(state.range(0))];
    engine::NavMeshPath path;
    size_t corners = 0;
    for (auto _ : state) {
        engine::NavMeshHit start, end;
        // The order matters: the search takes the sampled positions, not the raw ends, and &&
        // stops at the first failure, so an unfilled hit is never passed on.
        const bool ok =
            NavMesh::SamplePosition(from, 40, NavMesh::AllAreas, &start) &&
            NavMesh::SamplePosition(to, 40, NavMesh::AllAreas, &end) &&
            NavMesh::CalculatePath(start.position, end.position, NavMesh::AllAreas, path);
        if (!ok) {
            state.SkipWithError("no route");
            break;
        }
        corners = path.corners().size();
        benchmark::DoNotOptimize(path.corners().data());
    }
    state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_RouteRefreshQueryAcrossTown)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
