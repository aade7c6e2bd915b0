// The navigation mesh file as the town loads it, then every query the route line makes. The
// file's size and checksum are made to match, so changes reach the tile itself.

#include <DetourNavMesh.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/data/testing.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_data.h"
#include "platform/nav/nav_mesh_system.h"

namespace {

constexpr size_t kFileHeader = 20;  // magic, version, tile size, checksum
constexpr size_t kChecked = 12;     // the size and checksum follow these

// Points at fractions of the tile's bounds, from outside one side to beyond the other.
engine::Vector3 Within(const dtMeshHeader& h, float fx, float fz) {
    return {h.bmin[0] + fx * (h.bmax[0] - h.bmin[0]), (h.bmin[1] + h.bmax[1]) * 0.5f,
            h.bmin[2] + fz * (h.bmax[2] - h.bmin[2])};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::TestEngine* test = [] {
        engine::Log::SetTerminalOutput(false);
        return new engine::TestEngine;
    }();
    const std::string_view input = engine::fuzz::Bytes(data, size);
    std::string file(input);
    if (input.size() >= kFileHeader) {
        file = engine::NavMeshData::FileBytesOf(input.substr(kFileHeader));
        std::memcpy(file.data(), input.data(), kChecked);
    }
    std::string error;
    std::unique_ptr<engine::NavMeshData> mesh = engine::NavMeshData::FromFileBytes(file, &error);
    if (!mesh)
        return 0;
    engine::NavMeshSystem& system = test->engine().GetService<engine::NavMeshSystem>();
    if (!system.Add(test, *mesh))
        return 0;
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(mesh->tile().data());
    const float fractions[] = {-0.5f, 0.0f, 0.3f, 0.5f, 0.8f, 1.0f, 1.5f};
    engine::NavMeshPath path;
    for (float fx : fractions)
        for (float fz : fractions) {
            const engine::Vector3 p = Within(h, fx, fz);
            engine::NavMeshHit hit;
            engine::NavMesh::SamplePosition(p, 30, engine::NavMesh::AllAreas, &hit);
            if (hit.hit)
                engine::NavMesh::CalculatePath(hit.position, Within(h, 1 - fx, 1 - fz),
                                               engine::NavMesh::AllAreas, path);
            engine::NavMesh::CalculatePath(p, Within(h, fz, fx), engine::NavMesh::AllAreas, path);
        }
    system.Remove(test);
    return 0;
}
