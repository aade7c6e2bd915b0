#pragma once

#include "platform/render/renderer.h"

namespace engine {

class Mesh;
class MeshFilter;

// Draws the mesh of the MeshFilter on its object, sub-mesh i with material slot i.
class MeshRenderer : public Renderer {
  public:
    bool GetWorldBounds(BoundingBox* out) override;
    void Collect(const Camera& camera, DrawCollector& out) override;
    void PrefetchParts(int step) const override;

    static void Fields(TypeBuilder<MeshRenderer>& t);

  private:
    MeshFilter* Filter();
    Ref<MeshFilter> filter_;
    BoundingBox world_bounds_;
    uint64_t bounds_transform_ = ~uint64_t{0};
    uint64_t bounds_mesh_ = 0;
    const Mesh* bounds_mesh_ptr_ = nullptr;
};

}  // namespace engine
