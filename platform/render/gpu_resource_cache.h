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
    struct GpuTexture {
        std::shared_ptr<LifeBlock> life;
        uint64_t content = 0;
        uint64_t sampler = 0;
        GLuint id = 0;
        bool mips = false;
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

    // Lets go of what belonged to destroyed assets.
    void Sweep();
    GpuMesh* MeshFor(const Mesh& m);
    GLuint TextureFor(Texture2D& t);
    // Made in the middle of other drawing, it leaves the bindings as they were.
    GpuTarget* TargetFor(RenderTexture& rt);
    // The GL texture that shows a texture, bound; white for none.
    GLuint Sampled(Texture* t);

    static void FreeMesh(const GpuMesh& m);
    static void FreeTarget(const GpuTarget& t);
};

}  // namespace engine
