#pragma once

// The device's copies of meshes, textures and render targets: made when first drawn, made again
// when their asset changes, let go of once their asset is destroyed.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/gl_vertex_array.h"
#include "platform/render/render_device.h"

namespace engine {

class Mesh;
class RenderTexture;
class Texture;
class Texture2D;

// Sets the bound 2D texture's filtering and wrapping from the texture's.
void ApplySampling(const Texture& t, bool mips);

struct GpuResourceCache {
    struct GpuMesh {
        std::shared_ptr<LifeBlock> life;
        uint64_t version = 0;
        bool valid = false;
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<std::pair<uint32_t, uint32_t>> submeshes;  // first index, count
    };
    // A large texture's new content going to the device a band of rows at a time, into a GL
    // texture of its own, while the previous picture keeps being drawn.
    // The storage of a GL texture: a large one let go of is kept a while for the next upload of
    // its size, since the driver clears the memory of a new one, which takes a frame's time.
    struct Storage {
        GLuint id = 0;
        int width = 0, height = 0;
        GLint format = 0;
        uint64_t frame = 0;  // when it was let go of
        size_t bytes() const;
        bool operator==(const Storage& o) const {
            return width == o.width && height == o.height && format == o.format;
        }
    };
    struct BandedUpload {
        uint64_t content = 0;  // 0: none
        uint64_t since = 0;    // the frame it began in
        Storage storage;       // id 0: none yet
        int rows_done = 0;
    };
    struct GpuTexture {
        std::shared_ptr<LifeBlock> life;
        uint64_t content = 0;
        uint64_t sampler = 0;
        Storage storage;  // of the picture drawn; id 0: none yet
        bool mips = false;
        BandedUpload upload;
    };
    struct GpuTarget {
        std::shared_ptr<LifeBlock> life;
        uint64_t storage = 0;
        uint64_t sampler = 0;
        GLuint fbo = 0, color = 0, depth = 0;
    };

    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_map<uint64_t, GpuTarget> targets;
    RenderDevice::Stats& stats;  // counts the uploads

    explicit GpuResourceCache(RenderDevice::Stats& frame_stats) : stats(frame_stats) {}
    GpuResourceCache(const GpuResourceCache&) = delete;
    GpuResourceCache& operator=(const GpuResourceCache&) = delete;
    ~GpuResourceCache();

    // Textures of more bytes than this go up in bands of about kBandBytes, that many bytes a
    // frame at most, so that no frame takes a whole large upload.
    static constexpr size_t kBandedBytes = size_t{4} << 20;
    static constexpr size_t kBandBytes = size_t{2} << 20;
    // Large GL textures let go of, kept this many frames at most, this many at once.
    static constexpr uint64_t kSpareFrames = 600;
    static constexpr size_t kSpareCount = 2;
    size_t band_budget = kBandBytes;
    uint64_t frame = 0;
    std::vector<Storage> spares;

    // Lets go of what belonged to destroyed assets and starts a frame's budget for bands.
    void BeginFrame();
    void Sweep();
    GpuMesh* MeshFor(const Mesh& m);
    // The GL texture to draw a texture with, bound. A large texture's new content goes up in
    // bands over the frames it is drawn in; until it is complete the previous picture is drawn
    // (white when there is none). With `whole` the content is complete on return.
    GLuint TextureFor(Texture2D& t, bool whole = false);
    // Made in the middle of other drawing, it leaves the bindings as they were.
    GpuTarget* TargetFor(RenderTexture& rt);
    // The GL texture that shows a texture, bound; white for none.
    GLuint Sampled(Texture* t, bool whole = false);

    static void FreeMesh(const GpuMesh& m);
    // A GL texture let go of: kept as a spare when large, else deleted.
    void Release(Storage storage);
    GLuint TakeSpare(const Storage& like);
    static void FreeTarget(const GpuTarget& t);
};

}  // namespace engine
