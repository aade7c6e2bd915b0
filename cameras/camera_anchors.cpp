/*
 * Resolves a truck's camera transforms afresh on each call and caches nothing, so an anchor that
 * is reassigned or renamed counts from the next lookup.
 */
#include "cameras/camera_anchors.h"

#include "platform/data/type_registry.h"

namespace game {

void CameraAnchors::Fields(engine::TypeBuilder<CameraAnchors>& t) {
    t.Field("interiorAnchor", &CameraAnchors::interiorAnchor);
    t.Field("orbitPivot", &CameraAnchors::orbitPivot);
    t.Field("interiorAnchorName", &CameraAnchors::interiorAnchorName);
    t.Field("orbitPivotName", &CameraAnchors::orbitPivotName);
}

ENGINE_REGISTER_COMPONENT(CameraAnchors);

engine::Transform* CameraAnchors::GetInteriorAnchor() const {
    if (interiorAnchor)
        return interiorAnchor.get();
    if (interiorAnchorName.empty())
        return nullptr;
    return transform()->Find(interiorAnchorName);
}

engine::Transform* CameraAnchors::GetOrbitPivot() const {
    if (orbitPivot)
        return orbitPivot.get();
    // An empty name skips the search. A name that finds no child also ends at the own transform,
    // where the interior lookup would return null.
    if (!orbitPivotName.empty()) {
        if (engine::Transform* found = transform()->Find(orbitPivotName))
            return found;
    }
    return transform();
}

}  // namespace game
