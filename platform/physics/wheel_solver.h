#pragma once

// The ray-cast wheels of one body: suspension load from a ray down the travel, then tyre-forward,
// tyre-side and brake impulses solved together over the body's wheels, applied before Bullet
// steps the body.

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"

namespace engine {

class ProjectSettings;
class Rigidbody;
class WheelCollider;

namespace physics_detail {

class WheelSolver {
  public:
    void Step(Rigidbody& b, float dt, btCollisionWorld& world, const ProjectSettings& project);

  private:
    // The body as the wheels see it during the step.
    struct BodyFrame {
        btRigidBody* rb = nullptr;
        bool dynamic = false;
        float dt = 0;
        float sprung = 0;  // mass each wheel carries
        float gravity = 0;
        float inv_mass = 0;
        glm::mat3 inv_inertia{1};
        Vector3 com{0, 0, 0};
        // The velocity now, and as this step's gravity and forces alone would leave it; the tyre
        // impulses are solved against the latter so that they can hold the body still.
        Vector3 v_now{0, 0, 0};
        Vector3 w_now{0, 0, 0};
        Vector3 v{0, 0, 0};
        Vector3 w{0, 0, 0};

        void Apply(Vector3 impulse, Vector3 r);
    };
    struct Contact {
        WheelCollider* wheel;
        btRigidBody* ground = nullptr;  // a dynamic body under the wheel
        Vector3 point;
        Vector3 normal;
        Vector3 up;  // suspension direction
        Vector3 forward;
        Vector3 side;
        Vector3 r;  // application point from the centre of mass
        Vector3 ground_velocity{0, 0, 0};
        float load;
        float k_forward;  // inverse effective masses
        float k_side;
        float inv_wheel_inertia;
        float wheel_radius;
        float limit_forward;  // impulse limits
        float limit_side;
        float limit_total;
        float limit_brake;
        float brake;             // brake torque, N m
        float motor_free_omega;  // spin after the motor alone
        float omega;
        float lambda_forward;
        float lambda_side;
        float lambda_brake;

        Vector3 PointVelocity(const BodyFrame& f) const;
    };

    static BodyFrame MakeFrame(Rigidbody& b, float dt);
    // Spins the wheel up by its motor and casts its ray; adds a contact when it touches.
    void Suspension(WheelCollider& wheel, const BodyFrame& f, Rigidbody& b, btCollisionWorld& world,
                    const ProjectSettings& project);
    // Tyre frame and grip from the friction curves at the slip the step starts with, and the
    // warm start from the last step.
    static void PrepareTyre(Contact& c, BodyFrame& f);
    void SolveTyres(BodyFrame& f);
    void WriteBack(const BodyFrame& f);

    std::vector<Contact> contacts_;
};

}  // namespace physics_detail
}  // namespace engine
