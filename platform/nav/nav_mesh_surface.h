#pragma once

#include "platform/core/ref.h"
#include "platform/nav/nav_mesh_builder.h"
#include "platform/nav/nav_mesh_data.h"
#include "platform/scene/component.h"

namespace engine {

template <class T>
class TypeBuilder;

// A scene's navigation mesh: while enabled, its baked data is what NavMesh queries. The other
// fields say how the bake (tools/nav_baker) makes the data: the static, solid colliders on
// `layerMask` inside the box at `center` of `size` (world space), as area `defaultArea`.
class NavMeshSurface : public Component {
  public:
    Ref<NavMeshData> navMeshData;
    int layerMask = -1;
    int defaultArea = 0;
    Vector3 center{0, 0, 0};
    Vector3 size{0, 0, 0};
    float agentRadius = 1.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.1f;
    float agentSlope = 30.0f;
    float cellSize = 0.3f;
    float cellHeight = 0.05f;

    NavMeshBuildSettings BuildSettings() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Fields(TypeBuilder<NavMeshSurface>& t);
};

}  // namespace engine
