#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/object.h"

namespace engine {

// A baked navigation mesh as its file holds it: one checked Detour tile. Loaded by the asset
// database from ".navmesh" files.
//
// File: "TGNAVMSH", then little-endian uint32 version (1), tile size and the tile's FNV-1a hash,
// then the tile.
class NavMeshData : public Object {
  public:
    // Every coordinate of an accepted tile lies within this of the origin, so Detour's sums of
    // squares stay finite; its sides are at least kMinTileSide long.
    static constexpr float kMaxCoordinate = 1e5f;
    static constexpr float kMinTileSide = 1.0f;

    // The tile as Detour reads it (its links are written into a copy).
    const std::string& tile() const { return tile_; }

    // The data of a file's bytes; none with *error when the file is damaged, truncated or holds
    // a tile whose counts, indices or numbers are out of range.
    static std::unique_ptr<NavMeshData> FromFileBytes(std::string_view bytes, std::string* error);
    // A freshly baked tile, checked like a file's.
    static std::unique_ptr<NavMeshData> FromTile(std::string tile, std::string* error);
    std::string ToFileBytes() const;
    // A file holding the tile as it stands, unchecked (its size and checksum made to match).
    static std::string FileBytesOf(std::string_view tile);

  private:
    std::string tile_;
};

}  // namespace engine
