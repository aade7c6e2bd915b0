#include "platform/nav/nav_mesh_data.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/asset_database.h"
#include "platform/nav/nav_mesh_builder.h"

namespace engine {
namespace {

constexpr char kMagic[8] = {'T', 'G', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr uint32_t kVersion = 1;
// 8 bytes of magic and three 4-byte numbers: the tile starts at byte 20.
constexpr size_t kFileHeaderSize = sizeof(kMagic) + 3 * sizeof(uint32_t);

// The 32-bit FNV-1a hash. The cast keeps the result the same whether char is signed or not, and
// the multiplication is meant to wrap.
uint32_t Fnv1a(std::string_view bytes) {
    uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// Writes the lowest byte first whatever the machine's own order, so 1 becomes the bytes 1, 0, 0,
// 0.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The caller must make sure that four bytes exist from `at`. Without the inner cast a byte above
// 0x7f could sign-extend and spoil the higher bits.
uint32_t GetU32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

// Finite and within reach of the origin.
bool AllUsable(const float* v, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!(std::abs(v[i]) <= NavMeshData::kMaxCoordinate))
            return false;
    return true;
}

// Whether a polygon's detail triangles mark one of its edges as lying on its boundary: Detour
// measures a point beside the polygon against those edges alone, and reads through a null
// pointer when there are none.
bool HasBoundaryEdge(const unsigned char* tris, int count) {
    for (int t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            if (dtGetDetailTriEdgeFlags(tris[t * 4 + 3], k) & DT_DETAIL_EDGE_BOUNDARY)
                return true;
    return false;
}

// What Detour's addTile trusts without checking: every count, index and number in the tile.
bool CheckTile(const std::string& tile, std::string* error) {
    auto fail = [error](const std::string& what) {
        *error = "the tile " + what;
        return false;
    };
    if (tile.size() < sizeof(dtMeshHeader))
        return fail("is shorter than its header");
    // The string's buffer is aligned for any type; Detour reads the tile in place the same way.
    const auto* base = reinterpret_cast<const unsigned char*>(tile.data());
    const auto* h = reinterpret_cast<const dtMeshHeader*>(base);
    if (h->magic != DT_NAVMESH_MAGIC || h->version != DT_NAVMESH_VERSION)
        return fail("is not a Detour tile of this version");
    const int counts[] = {h->polyCount,       h->vertCount,       h->maxLinkCount,
                          h->detailMeshCount, h->detailVertCount, h->detailTriCount,
                          h->bvNodeCount};
    for (int c : counts)
        if (c < 0 || c > (1 << 20))
            return fail("has a count out of range");
    if (h->offMeshConCount != 0)
        return fail("has off-mesh links, which no bake makes");
    if (h->polyCount == 0 || h->vertCount == 0)
        return fail("has no polygons");
    // Detour threads its free list of links through this room, writing before it when empty.
    if (h->maxLinkCount == 0)
        return fail("has no room for links");
    if (h->detailMeshCount != h->polyCount)
        return fail("has a detail mesh count unlike its polygon count");
    const size_t sizes[] = {
        static_cast<size_t>(dtAlign4(sizeof(dtMeshHeader))),
        static_cast<size_t>(dtAlign4(sizeof(float) * 3 * h->vertCount)),
        static_cast<size_t>(dtAlign4(sizeof(dtPoly) * h->polyCount)),
        static_cast<size_t>(dtAlign4(sizeof(dtLink) * h->maxLinkCount)),
        static_cast<size_t>(dtAlign4(sizeof(dtPolyDetail) * h->detailMeshCount)),
        static_cast<size_t>(dtAlign4(sizeof(float) * 3 * h->detailVertCount)),
        static_cast<size_t>(dtAlign4(sizeof(unsigned char) * 4 * h->detailTriCount)),
        static_cast<size_t>(dtAlign4(sizeof(dtBVNode) * h->bvNodeCount))};
    size_t offsets[8];
    size_t total = 0;
    for (int i = 0; i < 8; ++i) {
        offsets[i] = total;
        total += sizes[i];
    }
    if (total != tile.size())
        return fail("is " + std::to_string(tile.size()) + " bytes where its counts make " +
                    std::to_string(total));
    const float numbers[] = {h->walkableHeight, h->walkableRadius, h->walkableClimb, h->bmin[0],
                             h->bmin[1],        h->bmin[2],        h->bmax[0],       h->bmax[1],
                             h->bmax[2],        h->bvQuantFactor};
    if (!AllUsable(numbers, std::size(numbers)) || !(h->bvQuantFactor > 0))
        return fail("has a bound or scale that isn't a usable number");
    // Detour walks every tile-sized cell a query box covers: a sliver of a tile would make a
    // small search walk millions of them.
    if (!(h->bmax[0] - h->bmin[0] >= NavMeshData::kMinTileSide) ||
        !(h->bmax[2] - h->bmin[2] >= NavMeshData::kMinTileSide) || !(h->bmax[1] >= h->bmin[1]))
        return fail("has bounds too small to hold a road");
    // Searches quantize points within the bounds to 16 bits.
    for (int k = 0; k < 3 && h->bvNodeCount > 0; ++k)
        if (!(h->bvQuantFactor * (h->bmax[k] - h->bmin[k]) <= 65535.0f))
            return fail("has a search scale its bounds overflow");
    const auto* verts = reinterpret_cast<const float*>(base + offsets[1]);
    const auto* polys = reinterpret_cast<const dtPoly*>(base + offsets[2]);
    const auto* details = reinterpret_cast<const dtPolyDetail*>(base + offsets[4]);
    const auto* detail_verts = reinterpret_cast<const float*>(base + offsets[5]);
    const auto* detail_tris = base + offsets[6];
    const auto* nodes = reinterpret_cast<const dtBVNode*>(base + offsets[7]);
    if (!AllUsable(verts, 3 * static_cast<size_t>(h->vertCount)) ||
        !AllUsable(detail_verts, 3 * static_cast<size_t>(h->detailVertCount)))
        return fail("has a vertex that isn't a usable number");
    // Queries look for polygons within the bounds only.
    const float margin_x = 0.01f * (h->bmax[0] - h->bmin[0]);
    const float margin_z = 0.01f * (h->bmax[2] - h->bmin[2]);
    for (int i = 0; i < h->vertCount; ++i) {
        const float* v = verts + 3 * i;
        if (!(v[0] >= h->bmin[0] - margin_x && v[0] <= h->bmax[0] + margin_x &&
              v[2] >= h->bmin[2] - margin_z && v[2] <= h->bmax[2] + margin_z))
            return fail("has a vertex outside its bounds");
    }
    for (int i = 0; i < h->polyCount; ++i) {
        const dtPoly& p = polys[i];
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON ||
            p.getType() != DT_POLYTYPE_GROUND || p.getArea() >= kNavAreaCount)
            return fail("has a malformed polygon");
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h->vertCount)
                return fail("has a polygon with a vertex that isn't there");
            const unsigned short nei = p.neis[k];
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei > h->polyCount)
                return fail("has a polygon with a neighbour that isn't there");
            if (nei == i + 1)
                return fail("has a polygon that neighbours itself");
        }
        const dtPolyDetail& d = details[i];
        if (static_cast<size_t>(d.vertBase) + d.vertCount >
                static_cast<size_t>(h->detailVertCount) ||
            static_cast<size_t>(d.triBase) + d.triCount > static_cast<size_t>(h->detailTriCount))
            return fail("has a detail mesh out of range");
        if (d.triCount == 0)
            return fail("has a polygon without detail triangles");
        for (int t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (detail_tris[(d.triBase + t) * 4 + k] >= p.vertCount + d.vertCount)
                    return fail("has a detail triangle with a vertex that isn't there");
        if (!HasBoundaryEdge(detail_tris + static_cast<size_t>(d.triBase) * 4, d.triCount))
            return fail("has a polygon whose detail triangles mark none of its edges");
    }
    // A leaf names a polygon; an inner node skips forward over its subtree, within the tree.
    for (int i = 0; i < h->bvNodeCount; ++i) {
        const int n = nodes[i].i;
        if (n >= h->polyCount || (n < 0 && (n == std::numeric_limits<int>::min() ||
                                            i + static_cast<int64_t>(-n) > h->bvNodeCount)))
            return fail("has a search tree out of range");
    }
    return true;
}

std::unique_ptr<Object> LoadNavMeshFile(const std::filesystem::path& file,
                                        const std::string& relative) {
    std::string error;
    std::optional<std::string> bytes = ReadFileBytes(file, &error);
    std::unique_ptr<NavMeshData> data;
    if (bytes)
        data = NavMeshData::FromFileBytes(*bytes, &error);
    if (!data) {
        Log::Error("NavMesh: " + relative + ": " + error + "; no navigation there");
        return nullptr;
    }
    data->SetName(std::filesystem::path(relative).stem().string());
    return data;
}

// The variable exists so that its initialiser runs at start-up and registers the loader.
const bool loader_registered = [] {
    AssetDatabase::AddDefaultLoader(".navmesh", LoadNavMeshFile);
    return true;
}();

}  // namespace

// Takes the tile by value and moves it into the object only once it has passed, so a refused tile
// yields null and a reason in *error.
std::unique_ptr<NavMeshData> NavMeshData::FromTile(std::string tile, std::string* error) {
    if (!CheckTile(tile, error))
        return nullptr;
    auto data = std::make_unique<NavMeshData>();
    data->tile_ = std::move(tile);
    return data;
}

std::unique_ptr<NavMeshData> NavMeshData::FromFileBytes(std::string_view bytes,
                                                        std::string* error) {
    // The length is tested first, so that the magic and the three numbers can be read without
    // running past the end.
    if (bytes.size() < kFileHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
        *error = "not a navigation mesh file";
        return nullptr;
    }
    const uint32_t version = GetU32(bytes, sizeof(kMagic));
    if (version != kVersion) {
        *error = "navigation mesh file version " + std::to_string(version) + ", not " +
                 std::to_string(kVersion);
        return nullptr;
    }
    const uint32_t size = GetU32(bytes, sizeof(kMagic) + 4);
    const uint32_t hash = GetU32(bytes, sizeof(kMagic) + 8);
    const std::string_view tile = bytes.substr(kFileHeaderSize);
    // Tested before the checksum so that a cut-off file is reported by its length. For a tile of
    // 1000 bytes the file must have 1020.
    if (tile.size() != size) {
        *error = "the file is " + std::to_string(bytes.size()) + " bytes, its header says " +
                 std::to_string(kFileHeaderSize + size) + " (truncated or damaged)";
        return nullptr;
    }
    if (Fnv1a(tile) != hash) {
        *error = "the tile's checksum doesn't match (damaged)";
        return nullptr;
    }
    // A matching checksum shows only that the bytes are as they were written, so the contents
    // still go through CheckTile.
    return FromTile(std::string(tile), error);
}

std::string NavMeshData::ToFileBytes() const {
    return FileBytesOf(tile_);
}

std::string NavMeshData::FileBytesOf(std::string_view tile) {
    std::string out(kMagic, sizeof(kMagic));
    PutU32(out, kVersion);
    PutU32(out, static_cast<uint32_t>(tile.size()));
    PutU32(out, Fnv1a(tile));
    out += tile;
    return out;
}

}  // namespace engine
