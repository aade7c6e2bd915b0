/*
 * Turns a screen point into a line, intersects it with a rectangle's plane, and reports the hit in
 * world or local space. The rectangle methods check their argument and refresh its layout, then
 * share ScreenPointToPlane; the containment test builds on the local-space one. A failed lookup
 * returns false and leaves the caller's output untouched.
 */
#include "platform/ui/rect_transform_utility.h"

#include <cmath>

#include "platform/scene/transform.h"

namespace engine {

bool RectTransformUtility::ScreenPointToPlane(const Transform& plane, Vector2 screenPoint,
                                              const ScreenCamera* camera, Vector3* world,
                                              Vector2* local) {
    Vector3 origin(screenPoint.x, screenPoint.y, 0);
    // Without a camera, world units are pixels, so the line passes through the point itself along
    // z.
    Vector3 direction(0, 0, 1);
    if (camera)
        camera->ScreenPointToRay(screenPoint, &origin, &direction);
    const Vector3 normal = plane.rotation() * Vector3(0, 0, 1);
    // Near zero, the line runs parallel to the plane and the division below would blow up. A
    // rotation holding NaN is caught here too.
    const float denom = glm::dot(direction, normal);
    if (!std::isfinite(denom) || std::fabs(denom) < 1e-6f)
        return false;
    const float distance = glm::dot(plane.position() - origin, normal) / denom;
    // Without a camera the line runs both ways: an overlay has no eye to be behind.
    if (!std::isfinite(distance) || (camera && distance < 0))
        return false;
    const Vector3 hit = origin + direction * distance;
    // The inverse transform undoes rotation and scale: 190 units from the pivot at scale 2 becomes
    // 95. A scale of zero can yield non-finite values, which are refused below.
    const Vector3 p = plane.InverseTransformPoint(hit);
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    // Either output may be null, and both are written after the last check.
    if (world)
        *world = hit;
    if (local)
        *local = Vector2(p.x, p.y);
    return true;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect,
                                                              Vector2 screenPoint,
                                                              const ScreenCamera* camera,
                                                              Vector3* world) {
    if (!rect || !rect->alive() || !rect->transform())
        return false;
    // Pending anchor or size changes must reach the transform before the plane is taken from it.
    rect->UpdateLayout();
    return ScreenPointToPlane(*rect->transform(), screenPoint, camera, world, nullptr);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect,
                                                              Vector2 screenPoint,
                                                              const ScreenCamera* camera,
                                                              Vector2* local) {
    if (!rect || !rect->alive() || !rect->transform())
        return false;
    rect->UpdateLayout();
    return ScreenPointToPlane(*rect->transform(), screenPoint, camera, nullptr, local);
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint,
                                                        const ScreenCamera* camera) {
    Vector2 local;
    // The order matters: a null rectangle or a missed plane ends the expression before the
    // rectangle or the unset point is read.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, &local) &&
           rect->rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const ScreenCamera* camera, Vector3 world) {
    if (!camera)
        return {world.x, world.y};
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace engine
