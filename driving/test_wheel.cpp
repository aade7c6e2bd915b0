/*
 * Draws the wheel collider of its own object each frame, after the updates; the centre is
 * converted from local to world space, the radius is passed as it is.
 */
#include "driving/test_wheel.h"

#include "platform/data/type_registry.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/debug_draw.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace game {

void TestWheel::Fields(engine::TypeBuilder<TestWheel>&) {}
ENGINE_REGISTER_COMPONENT(TestWheel);

void TestWheel::LateUpdate() {
    auto* wheel = GetComponent<engine::WheelCollider>();
    if (!wheel)
        return;
    engine::DebugDraw::WireSphere(transform()->TransformPoint(wheel->center), wheel->radius,
                                  engine::Color::green());
}

}  // namespace game
