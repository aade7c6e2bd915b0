#pragma once

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/input/touch.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"

namespace game {

enum class CamMode { Interior = 1, Orbit = 2, ThirdPerson = 3 };

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::CamMode> {
    static constexpr std::array names = {std::pair{game::CamMode::Interior, "Interior"},
                                         std::pair{game::CamMode::Orbit, "Orbit"},
                                         std::pair{game::CamMode::ThirdPerson, "ThirdPerson"}};
};
}  // namespace engine

namespace game {

// The camera rig that follows the player's truck; it sits on a camera object and only moves and
// turns that object. Three views: Interior (on a mount in the cab, a drag looks sideways and the
// view swings back), Orbit (circles a pivot above the truck: drag turns, pinch or wheel zooms)
// and ThirdPerson (trails the truck along its direction of travel). Input is read in Update, the
// view is placed in LateUpdate.
//
// Orbit and chase cameras keep out of walls with a sphere cast from the pivot against
// collisionMask. The cast ignores colliders the sphere starts inside, but the truck's own
// colliders still lie between pivot and camera, so scene data leaves the truck's layers
// ("Vehicle") out of collisionMask. Touches that begin inside uiIgnoreAreas never move the
// camera until they end.
class CameraModesController : public engine::Component {
  public:
    // Scene references.
    engine::Ref<engine::Transform> playerRoot;
    engine::Ref<engine::Transform> interiorAnchor;

    // Common.
    CamMode startMode = CamMode::ThirdPerson;
    int collisionMask = -1;
    float camCollisionRadius = 0.22f;
    float collisionPushSmooth = 14;

    // Interior.
    engine::Vector3 interiorPosOffset{0, 0, 0};
    engine::Vector3 interiorEuler{0, 0, 0};
    bool interiorLookEnabled = true;
    float interiorYawMax = 70;
    float interiorYawSensitivity = 0.6f;
    float interiorYawInertia = 0.9f;
    float interiorYawFriction = 6;
    float interiorAutoReturn = 1.2f;

    // Orbit.
    engine::Vector3 orbitTargetOffset{0, 1.8f, 0};
    float orbitDistance = 7.5f;
    float orbitMinDistance = 3;
    float orbitMaxDistance = 20;
    float orbitPitch = 15;
    float orbitYaw = 0;
    float orbitPitchMin = -5;
    float orbitPitchMax = 70;
    float orbitRotateSensitivity = 1;
    float orbitZoomSensitivity = 1;
    float orbitInputDeadzone = 0.001f;
    float orbitInertia = 0.9f;
    float orbitFriction = 6;
    float orbitZoomDamp = 10;

    // Third person.
    engine::Vector3 tpLocalOffset{0, 3, -7.5f};
    float tpFollowPosDamp = 10;
    float tpFollowRotDamp = 12;
    float tpLookAhead = 6;
    bool tpAlignWithVelocity = true;

    // Screen areas (on-screen controls) whose touches never move the camera.
    std::vector<engine::Ref<engine::RectTransform>> uiIgnoreAreas;

    // The current view; the mode button writes it directly. Set from startMode when created.
    CamMode mode = CamMode::ThirdPerson;

    // Binds the rig to a truck. Without an anchor the first object named "InteriorAnchor" under
    // the truck (inactive ones included) becomes the mount. The views keep their state; a
    // ChaseCameraFraming on the truck's root sets the third-person offset and look-ahead.
    void SetPlayer(engine::Ref<engine::Transform> newPlayer,
                   engine::Ref<engine::Transform> newInteriorAnchor = nullptr);
    void SetMode(CamMode m) { mode = m; }
    // For scene-data bindings, which pass numbers: 1 Interior, 2 Orbit, 3 ThirdPerson.
    void SetMode(int m) { mode = static_cast<CamMode>(m); }

    // Whether a screen point lies in one of uiIgnoreAreas (overlay screen space).
    bool IsInIgnoredUIArea(engine::Vector2 screenPos) const;
    // A look drag or a finger resting on open screen.
    bool IsAnyValidLookInput() const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

    // Run-time state.
    float intYaw() const { return _intYaw; }
    float intYawVel() const { return _intYawVel; }
    float yawVel() const { return _yawVel; }
    float pitchVel() const { return _pitchVel; }
    float currYaw() const { return _currYaw; }
    float currPitch() const { return _currPitch; }
    float currDist() const { return _currDist; }
    engine::Rigidbody* playerRb() const { return _playerRb.get(); }
    const std::set<int>& uiLockedFingers() const { return _uiLockedFingers; }
    bool mouseLockedByUI() const { return _mouseLockedByUI; }

    static void Fields(engine::TypeBuilder<CameraModesController>& t);

  private:
    void HandleInputs();
    void HandleTouches();
    void HandleMouse();
    // Touches neither locked nor over an area, in index order.
    std::vector<engine::Touch> ValidTouches() const;
    void TurnStep(float a, float b);
    void ZoomStep(float z);

    void UpdateInterior();
    void UpdateOrbit();
    void UpdateThirdPerson();
    engine::Vector3 ResolveCollision(engine::Vector3 from, engine::Vector3 to, float radius,
                                     int mask) const;
    // Turns the camera toward a direction by t; a zero direction keeps the rotation.
    void TurnToward(engine::Vector3 direction, float t);

    float _intYaw = 0;
    float _intYawVel = 0;
    float _yawVel = 0;
    float _pitchVel = 0;
    float _currYaw = 0;
    float _currPitch = 0;
    float _currDist = 0;
    std::set<int> _uiLockedFingers;
    bool _mouseLockedByUI = false;
    engine::Ref<engine::Rigidbody> _playerRb;
};

}  // namespace game
