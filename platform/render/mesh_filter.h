#pragma once

#include "platform/core/ref.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace engine {

// Holds the mesh a MeshRenderer on the same object draws. Scene data names a primitive
// ("mesh": "Cube") or a mesh asset ("mesh": {"asset": "meshes/Ramp.json"}).
class MeshFilter : public Component {
  public:
    Ref<Mesh> sharedMesh;

    // The filter's own copy of its mesh, made on first request, to change without touching the
    // shared one.
    Mesh* mesh();

    void OnDestroy() override;
    static void Fields(TypeBuilder<MeshFilter>& t);

  private:
    Ref<Mesh> own_;
};

}  // namespace engine
