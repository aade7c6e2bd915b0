#include "platform/render/mesh_filter.h"

#include "platform/data/type_registry.h"

namespace engine {

Mesh* MeshFilter::mesh() {
    if (own_ && own_ == sharedMesh)
        return own_.get();
    auto* copy = NewAsset<Mesh>();
    if (Mesh* source = sharedMesh.get()) {
        copy->SetVertices(source->vertices());
        copy->SetNormals(source->normals());
        copy->SetUVs(source->uv());
        copy->SetColors(source->colors32());
        copy->SetSubMeshCount(source->SubMeshCount());
        for (int i = 0; i < source->SubMeshCount(); ++i)
            copy->SetTriangles(source->GetTriangles(i), i);
        copy->RecalculateBounds();
        copy->SetName(source->name() + " Instance");
    }
    Destroy(own_.get());
    own_ = Ref<Mesh>(copy);
    sharedMesh = own_;
    return copy;
}

void MeshFilter::OnDestroy() {
    Destroy(own_.get());
}

void MeshFilter::Fields(TypeBuilder<MeshFilter>& t) {
    t.Custom("mesh", [](MeshFilter& f, const Json& j, ReadContext& ctx) {
        if (j.is_string()) {
            PrimitiveType type{};
            // A name that does not read as a primitive leaves sharedMesh as it was.
            if (FieldCodec<PrimitiveType>::Read(j, type, ctx))
                f.sharedMesh = Ref<Mesh>(Mesh::Builtin(type));
            return;
        }
        FieldCodec<Ref<Mesh>>::Read(j, f.sharedMesh, ctx);
    });
}

ENGINE_REGISTER_COMPONENT(MeshFilter);

}  // namespace engine
