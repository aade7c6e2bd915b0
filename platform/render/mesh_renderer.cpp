#include "platform/render/mesh_renderer.h"

#include "platform/data/type_registry.h"
#include "platform/render/draw_list.h"
#include "platform/render/mesh_filter.h"
#include "platform/scene/game_object.h"

namespace engine {

MeshFilter* MeshRenderer::Filter() {
    if (!filter_)
        filter_ = Ref<MeshFilter>(GetComponent<MeshFilter>());
    return filter_.get();
}

bool MeshRenderer::GetWorldBounds(BoundingBox* out) {
    MeshFilter* filter = Filter();
    const Mesh* mesh = filter ? filter->sharedMesh.get() : nullptr;
    if (!mesh || mesh->VertexCount() == 0)
        return false;
    const uint64_t version = transform()->version();
    if (version != bounds_transform_ || mesh != bounds_mesh_ptr_ ||
        mesh->version() != bounds_mesh_) {
        world_bounds_ = mesh->bounds().Transformed(WorldMatrix());
        bounds_transform_ = version;
        bounds_mesh_ = mesh->version();
        bounds_mesh_ptr_ = mesh;
    }
    *out = world_bounds_;
    return true;
}

void MeshRenderer::PrefetchParts(int step) const {
    PrefetchMaterials(step);
    if (step == 0)
        filter_.Prefetch();
    else if (const MeshFilter* filter = filter_.get())
        filter->sharedMesh.Prefetch();
}

void MeshRenderer::Collect(const Camera&, DrawCollector& out) {
    MeshFilter* filter = Filter();
    Mesh* mesh = filter ? filter->sharedMesh.get() : nullptr;
    if (!mesh)
        return;
    const int slots = std::min(mesh->SubMeshCount(), DrawMaterialCount());
    for (int i = 0; i < slots; ++i) {
        Material* material = DrawMaterial(i);
        if (!material || mesh->GetTriangles(i).empty())
            continue;
        DrawItem item;
        item.mesh = mesh;
        item.submesh = i;
        item.material = material;
        item.block = PropertyBlock(i);
        item.model = WorldMatrix();
        item.sort_center = world_bounds_.center;
        out.Add(item);
    }
}

void MeshRenderer::Fields(TypeBuilder<MeshRenderer>& t) {
    t.Inherit<Renderer>();
}

ENGINE_REGISTER_COMPONENT(MeshRenderer);

}  // namespace engine
