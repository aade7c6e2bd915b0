#include "cameras/camera_modes_controller.h"

#include <algorithm>
#include <cmath>

#include "cameras/chase_camera_framing.h"
#include "platform/data/layer_mask.h"
#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/input/screen.h"
#include "platform/input/touch_gesture.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/ui/rect_transform_utility.h"

namespace game {

using engine::Input;
using engine::Quaternion;
using engine::Touch;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

namespace {

// Rotated by pitch and yaw, this is the direction from the pivot to the camera; at zero angles the
// camera sits on the -z side.
constexpr Vector3 kBack{0, 0, -1};

engine::Rigidbody* FirstBody(engine::Transform* root) {
    return root ? root->gameObject()->GetComponentInChildren<engine::Rigidbody>(false) : nullptr;
}

}  // namespace

void CameraModesController::Fields(engine::TypeBuilder<CameraModesController>& t) {
    t.Field("playerRoot", &CameraModesController::playerRoot);
    t.Field("interiorAnchor", &CameraModesController::interiorAnchor);
    t.Field("startMode", &CameraModesController::startMode);
    // The layer mask has its own JSON reader, ReadLayerMask, so it cannot go through a plain
    // Field.
    t.Custom("collisionMask",
             [](CameraModesController& c, const engine::Json& j, engine::ReadContext& ctx) {
                 engine::ReadLayerMask(j, c.collisionMask, ctx);
             });
    t.Field("camCollisionRadius", &CameraModesController::camCollisionRadius);
    t.Field("collisionPushSmooth", &CameraModesController::collisionPushSmooth);
    t.Field("interiorPosOffset", &CameraModesController::interiorPosOffset);
    t.Field("interiorEuler", &CameraModesController::interiorEuler);
    t.Field("interiorLookEnabled", &CameraModesController::interiorLookEnabled);
    t.Field("interiorYawMax", &CameraModesController::interiorYawMax);
    t.Field("interiorYawSensitivity", &CameraModesController::interiorYawSensitivity);
    t.Field("interiorYawInertia", &CameraModesController::interiorYawInertia);
    t.Field("interiorYawFriction", &CameraModesController::interiorYawFriction);
    t.Field("interiorAutoReturn", &CameraModesController::interiorAutoReturn);
    t.Field("orbitTargetOffset", &CameraModesController::orbitTargetOffset);
    t.Field("orbitDistance", &CameraModesController::orbitDistance);
    t.Field("orbitMinDistance", &CameraModesController::orbitMinDistance);
    t.Field("orbitMaxDistance", &CameraModesController::orbitMaxDistance);
    t.Field("orbitPitch", &CameraModesController::orbitPitch);
    t.Field("orbitYaw", &CameraModesController::orbitYaw);
    t.Field("orbitPitchMin", &CameraModesController::orbitPitchMin);
    t.Field("orbitPitchMax", &CameraModesController::orbitPitchMax);
    t.Field("orbitRotateSensitivity", &CameraModesController::orbitRotateSensitivity);
    t.Field("orbitZoomSensitivity", &CameraModesController::orbitZoomSensitivity);
    t.Field("orbitInputDeadzone", &CameraModesController::orbitInputDeadzone);
    t.Field("orbitInertia", &CameraModesController::orbitInertia);
    t.Field("orbitFriction", &CameraModesController::orbitFriction);
    t.Field("orbitZoomDamp", &CameraModesController::orbitZoomDamp);
    t.Field("tpLocalOffset", &CameraModesController::tpLocalOffset);
    t.Field("tpFollowPosDamp", &CameraModesController::tpFollowPosDamp);
    t.Field("tpFollowRotDamp", &CameraModesController::tpFollowRotDamp);
    t.Field("tpLookAhead", &CameraModesController::tpLookAhead);
    t.Field("tpAlignWithVelocity", &CameraModesController::tpAlignWithVelocity);
    t.Field("uiIgnoreAreas", &CameraModesController::uiIgnoreAreas);
    // SetMode is overloaded; the cast picks the int version to register under this name.
    t.Method("SetMode",
             static_cast<void (CameraModesController::*)(int)>(&CameraModesController::SetMode));
}

ENGINE_REGISTER_COMPONENT(CameraModesController);

void CameraModesController::SetPlayer(engine::Ref<engine::Transform> newPlayer,
                                      engine::Ref<engine::Transform> newInteriorAnchor) {
    playerRoot = newPlayer;
    if (newInteriorAnchor) {
        interiorAnchor = newInteriorAnchor;
    } else {
        interiorAnchor = nullptr;
        if (playerRoot)
            interiorAnchor = playerRoot->FindDeep("InteriorAnchor");
    }
    _playerRb = FirstBody(playerRoot.get());
    // The truck's own chase framing, when it has one; else the rig keeps its values.
    if (playerRoot)
        if (const auto* framing = playerRoot->GetComponent<ChaseCameraFraming>())
            framing->ApplyTo(*this);
}

// Sets the starting mode and seeds the orbit. With a player, the camera's placement overrides the
// orbitDistance, orbitPitch and orbitYaw fields; without one, those fields are used as they are.
void CameraModesController::Awake() {
    mode = startMode;
    if (!interiorAnchor && playerRoot)
        interiorAnchor = playerRoot->Find("InteriorAnchor");
    _playerRb = FirstBody(playerRoot.get());
    if (!playerRoot) {
        _currYaw = orbitYaw;
        _currPitch = orbitPitch;
        _currDist = orbitDistance;
        return;
    }
    // Start the orbit from where the camera stands.
    const Vector3 u = transform()->position() - (playerRoot->position() + orbitTargetOffset);
    const float length = glm::length(u);
    const float d = math::Clamp(length, orbitMinDistance, orbitMaxDistance);
    float pitch = 0;
    float yaw = 0;
    // A camera standing on the pivot has no direction: pitch and yaw stay 0 and the division by
    // zero is avoided.
    if (length > 0.00001f) {
        const Vector3 n = u / length;
        pitch = math::AsinDeg(n.y);
        // The inverse of the placement in UpdateOrbit. Before the limits, an offset of (0, 5, -5)
        // gives distance 7.07, pitch 45 and yaw 0.
        yaw = math::Atan2Deg(-n.x, -n.z);
    }
    pitch = math::Clamp(pitch, orbitPitchMin, orbitPitchMax);
    // Wanted and current distance start equal, so the first orbit frame does not zoom.
    orbitDistance = _currDist = d;
    orbitPitch = _currPitch = pitch;
    orbitYaw = _currYaw = yaw;
}

// Keys come before the inputs, so a drag in the same frame already acts on the new view. With
// several keys down at once the highest number wins, as the later tests overwrite the mode.
void CameraModesController::Update() {
    if (Input::GetKeyDown(engine::KeyCode::Alpha1))
        mode = CamMode::Interior;
    if (Input::GetKeyDown(engine::KeyCode::Alpha2))
        mode = CamMode::Orbit;
    if (Input::GetKeyDown(engine::KeyCode::Alpha3))
        mode = CamMode::ThirdPerson;
    HandleInputs();
}

void CameraModesController::HandleInputs() {
    if (Input::TouchSupported())
        HandleTouches();
    else
        HandleMouse();
}

bool CameraModesController::IsInIgnoredUIArea(Vector2 screenPos) const {
    for (const auto& area : uiIgnoreAreas) {
        if (area &&
            engine::RectTransformUtility::RectangleContainsScreenPoint(area.get(), screenPos))
            return true;
    }
    return false;
}

std::vector<Touch> CameraModesController::ValidTouches() const {
    std::vector<Touch> valid = engine::UnlockedTouches(engine::CurrentTouches(), _uiLockedFingers);
    // A finger that began outside is skipped while it is over an area.
    std::erase_if(valid, [this](const Touch& touch) { return IsInIgnoredUIArea(touch.position); });
    return valid;
}

bool CameraModesController::IsAnyValidLookInput() const {
    if (!Input::TouchSupported())
        return Input::GetMouseButton(0) && !_mouseLockedByUI;
    for (const Touch& touch : ValidTouches()) {
        if (touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary)
            return true;
    }
    return false;
}

void CameraModesController::HandleTouches() {
    engine::UpdateLockedFingers(
        _uiLockedFingers, engine::CurrentTouches(),
        [this](const Touch& touch) { return IsInIgnoredUIArea(touch.position); });
    const std::vector<Touch> valid = ValidTouches();
    const float udt = engine::Time::UnscaledDeltaTime();
    switch (mode) {
        case CamMode::Interior:
            if (interiorLookEnabled && !valid.empty() && valid[0].phase == TouchPhase::Moved)
                _intYawVel += udt * interiorYawSensitivity *
                              (valid[0].deltaPosition.x * 0.02f * 120) * (1 - interiorYawInertia);
            break;
        case CamMode::Orbit:
            if (valid.size() == 1) {
                if (valid[0].phase == TouchPhase::Moved)
                    TurnStep(valid[0].deltaPosition.x * 0.02f, valid[0].deltaPosition.y * 0.02f);
            } else if (valid.size() >= 2) {
                // A screen that reports no density counts pixels as inches.
                const float z = engine::PinchSpanChange(valid[0], valid[1]) /
                                std::max(engine::Screen::dpi(), 1.0f) * 25;
                if (std::abs(z) > 0.0001f)
                    ZoomStep(z);
            }
            break;
        default:
            break;
    }
}

void CameraModesController::HandleMouse() {
    if (Input::GetMouseButtonDown(0) || Input::GetMouseButtonDown(1))
        _mouseLockedByUI = IsInIgnoredUIArea(Input::MousePosition());
    const float udt = engine::Time::UnscaledDeltaTime();
    if (mode == CamMode::Interior) {
        if (interiorLookEnabled && Input::GetMouseButton(0) && !_mouseLockedByUI) {
            const float x = Input::GetAxis("Mouse X");
            if (std::abs(x) > 0.0001f)
                _intYawVel += udt * (x * 120 * interiorYawSensitivity * (1 - interiorYawInertia));
        }
    } else if (mode == CamMode::Orbit) {
        const float wheel = Input::MouseScrollDelta().y;
        if (Input::GetMouseButton(1) || (Input::GetMouseButton(0) && !_mouseLockedByUI))
            TurnStep(Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y"));
        if (std::abs(wheel) > 0.0001f)
            ZoomStep(wheel);
    }
    if (Input::GetMouseButtonUp(0) || Input::GetMouseButtonUp(1))
        _mouseLockedByUI = false;
}

void CameraModesController::TurnStep(float a, float b) {
    if (a * a + b * b <= orbitInputDeadzone * orbitInputDeadzone)
        return;
    const float udt = engine::Time::UnscaledDeltaTime();
    const float gain = 120 * orbitRotateSensitivity * (1 - orbitInertia);
    _yawVel += udt * (a * gain);
    _pitchVel -= udt * (b * gain);
}

void CameraModesController::ZoomStep(float z) {
    const float udt = engine::Time::UnscaledDeltaTime();
    orbitDistance = math::Clamp(orbitDistance - 8 * z * orbitZoomSensitivity * udt,
                                orbitMinDistance, orbitMaxDistance);
}

// Without a player, or with a mode outside the enum, the camera stays where it is.
void CameraModesController::LateUpdate() {
    if (!playerRoot)
        return;
    switch (mode) {
        case CamMode::Interior:
            UpdateInterior();
            break;
        case CamMode::Orbit:
            UpdateOrbit();
            break;
        case CamMode::ThirdPerson:
            UpdateThirdPerson();
            break;
    }
}

void CameraModesController::UpdateInterior() {
    engine::Transform* mount = interiorAnchor ? interiorAnchor.get() : playerRoot.get();
    const Vector3 position = mount->position() + mount->TransformVector(interiorPosOffset);
    const float udt = engine::Time::UnscaledDeltaTime();
    if (interiorLookEnabled) {
        _intYaw = math::Clamp(_intYaw + _intYawVel * udt, -interiorYawMax, interiorYawMax);
        _intYawVel *= std::exp(-interiorYawFriction * udt);
        if (interiorAutoReturn > 0.0001f && !IsAnyValidLookInput())
            _intYaw = math::MoveTowards(_intYaw, 0,
                                        std::min(std::abs(_intYaw), interiorAutoReturn * udt * 60));
    } else {
        _intYaw = 0;
        _intYawVel = 0;
    }
    const Quaternion base =
        interiorAnchor ? interiorAnchor->rotation() : math::LookRotation(playerRoot->forward());
    const Quaternion look =
        math::Euler(interiorEuler.x, interiorEuler.y + _intYaw, interiorEuler.z);
    transform()->SetPositionAndRotation(position, base * look);
}

void CameraModesController::UpdateOrbit() {
    const Vector3 pivot = playerRoot->position() + orbitTargetOffset;
    const float udt = engine::Time::UnscaledDeltaTime();
    const float dt = engine::Time::DeltaTime();
    _currYaw += _yawVel * udt;
    _currPitch = math::Clamp(_currPitch + _pitchVel * udt, orbitPitchMin, orbitPitchMax);
    const float k = std::exp(-orbitFriction * udt);
    _yawVel *= k;
    _pitchVel *= k;
    _currDist += (orbitDistance - _currDist) * math::ExpBlend(orbitZoomDamp, udt);

    const Vector3 desired = pivot + _currDist * (math::Euler(_currPitch, _currYaw, 0) * kBack);
    const Vector3 target = ResolveCollision(pivot, desired, camCollisionRadius, collisionMask);
    const float f = math::ExpBlend(collisionPushSmooth + 8, dt);
    engine::Transform* t = transform();
    const Vector3 position = t->position() + (target - t->position()) * f;
    t->SetPosition(position);
    TurnToward(pivot - position, f);
}

void CameraModesController::UpdateThirdPerson() {
    const Vector3 root = playerRoot->position();
    Vector3 forward = playerRoot->forward();
    if (tpAlignWithVelocity && _playerRb) {
        const Vector3 v = _playerRb->velocity();
        if (glm::dot(v, v) > 0.2f && v.x * v.x + v.z * v.z > 0.001f)
            forward = math::Normalize(Vector3(v.x, 0, v.z));
    }
    const Vector3 desired = root + math::LookRotation(forward) * tpLocalOffset;
    const Vector3 pivot = root + Vector3(0, 1, 0) * std::max(tpLocalOffset.y * 0.6f, 1.5f);
    const Vector3 target = ResolveCollision(pivot, desired, camCollisionRadius, collisionMask);
    const float dt = engine::Time::DeltaTime();
    engine::Transform* t = transform();
    const Vector3 position =
        t->position() + (target - t->position()) * math::ExpBlend(tpFollowPosDamp, dt);
    t->SetPosition(position);
    TurnToward(pivot + forward * tpLookAhead - position, math::ExpBlend(tpFollowRotDamp, dt));
}

Vector3 CameraModesController::ResolveCollision(Vector3 from, Vector3 to, float radius,
                                                int mask) const {
    const Vector3 v = to - from;
    const float length = glm::length(v);
    if (!(length >= 0.001f))
        return to;
    const Vector3 direction = v / length;
    engine::RaycastHit hit;
    if (!engine::Physics::SphereCast(from, radius, direction, hit, length, mask,
                                     engine::QueryTriggerInteraction::Ignore))
        return to;
    const Vector3 safe = from + direction * std::max(hit.distance - 0.02f, 0.0f);
    const Vector3 current = transform()->position();
    return current +
           (safe - current) * math::ExpBlend(collisionPushSmooth, engine::Time::DeltaTime());
}

void CameraModesController::TurnToward(Vector3 direction, float t) {
    if (math::Normalize(direction) == Vector3(0))
        return;
    engine::Transform* self = transform();
    self->SetRotation(math::Slerp(self->rotation(), math::LookRotation(direction), t));
}

}  // namespace game
