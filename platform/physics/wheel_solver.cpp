#include "platform/physics/wheel_solver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_queries.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

namespace engine::physics_detail {

namespace {

constexpr float kSlipEpsilon = 0.1f;        // m/s in the slip-ratio denominator
constexpr float kSideSlipReference = 0.5f;  // m/s floor of the slip-angle denominator
constexpr float kStaticGripBelow = 0.3f;    // m/s: full static grip below this speed
constexpr float kStaticGripFadeTo = 1.5f;   // m/s: none above this
constexpr int kWheelIterations = 10;
// Impulse change (N s) below which the tyre iterations have converged.
constexpr float kConverged = 1e-6f;
// Rolling resistance as a share of the load, acting like a light brake.
constexpr float kRollingResistance = 0.01f;

// A NaN or infinite setting is read as 0, so that it cannot spread through the shared body
// velocity to the other wheels.
float FiniteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

Vector3 Cross(Vector3 a, Vector3 b) {
    return glm::cross(a, b);
}

// Positive when the tread runs forward faster than the ground passes. Dividing by the larger speed
// keeps the result within -1 to 1 while both run the same way: 12 m/s of tread over 10 m/s of
// ground gives 2 / 12, about 0.17.
float SlipRatio(float wr, float v_long) {
    return (wr - v_long) / std::max({std::fabs(v_long), std::fabs(wr), kSlipEpsilon});
}

// In radians. The floor keeps a nearly standing wheel from reading a slight drift as a large
// angle: 0.05 m/s sideways at rest gives atan(0.05 / 0.5), about 0.1, not a quarter turn.
float SlipAngle(float v_lat, float v_long) {
    return std::atan2(v_lat, std::max(std::fabs(v_long), kSideSlipReference));
}

// Spin after a brake that can at most stop the wheel.
float Braked(float omega, float stop) {
    // With a stop of 3, a spin of 2 becomes 0 and a spin of -5 becomes -2.
    return std::fabs(omega) <= stop ? 0.0f : omega - std::copysign(stop, omega);
}

}  // namespace

// Changes the predicted velocity only, not the Bullet body. Both vectors are in world axes, with r
// measured from the centre of mass.
void WheelSolver::BodyFrame::Apply(Vector3 impulse, Vector3 r) {
    v += impulse * inv_mass;
    w += inv_inertia * Cross(r, impulse);
}

// Relative to the ground, so a vehicle carried along by a moving platform reads 0. The ground's
// velocity is sampled once in Suspension and stays fixed while the tyres are solved.
Vector3 WheelSolver::Contact::PointVelocity(const BodyFrame& f) const {
    return f.v + Cross(f.w, r) - ground_velocity;
}

WheelSolver::BodyFrame WheelSolver::MakeFrame(Rigidbody& b, float dt) {
    const BodyState& s = b.PhysicsState();
    BodyFrame f;
    btRigidBody* rb = s.body.get();
    f.rb = rb;
    f.dt = dt;
    f.dynamic = !s.built.kinematic;
    f.gravity = rb->getGravity().length();
    f.sprung = f.dynamic ? s.built.mass / static_cast<float>(s.wheels.size()) : 0;
    f.inv_mass = rb->getInvMass();
    const btMatrix3x3& inv_inertia = rb->getInvInertiaTensorWorld();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            f.inv_inertia[col][row] = inv_inertia[row][col];
    f.com = ToGlm(rb->getCenterOfMassPosition());
    f.v_now = ToGlm(rb->getLinearVelocity());
    f.w_now = ToGlm(rb->getAngularVelocity());
    f.v =
        ToGlm(rb->getLinearVelocity() + (rb->getGravity() + rb->getTotalForce() * f.inv_mass) * dt);
    f.w = ToGlm(rb->getAngularVelocity() + inv_inertia * rb->getTotalTorque() * dt);
    return f;
}

void WheelSolver::Suspension(WheelCollider& wheel, const BodyFrame& f, Rigidbody& b,
                             btCollisionWorld& world, const ProjectSettings& project) {
    WheelState& ws = wheel.PhysicsState();
    const float dt = f.dt;
    Transform* t = wheel.transform();
    const Vector3 up = t->rotation() * Vector3(0, 1, 0);
    const Vector3 top = t->TransformPoint(wheel.center);
    const float radius = std::max(FiniteOr0(wheel.radius), 0.01f);
    const float travel = std::max(FiniteOr0(wheel.suspensionDistance), 0.0f);
    const float wheel_mass = std::max(FiniteOr0(wheel.mass), 1.0f);
    const float inertia = 0.5f * wheel_mass * radius * radius;
    const float brake = std::max(FiniteOr0(wheel.brakeTorque), 0.0f);
    if ((!std::isfinite(wheel.motorTorque) || !std::isfinite(wheel.brakeTorque) ||
         !std::isfinite(wheel.steerAngle)) &&
        !ws.warned) {
        Log::Warning("Physics: " + wheel.Label() +
                     " got a non-finite torque or angle; it counts as 0");
        ws.warned = true;
    }
    ws.sprung_mass = f.sprung;
    ws.omega += FiniteOr0(wheel.motorTorque) * dt / inertia;

    QueryFilter filter;
    filter.project = &project;
    filter.exclude_body = &b;
    filter.collide_with_layer = wheel.gameObject()->layer();
    const float length = travel + radius;
    RaycastHit hit;
    if (!IsFinite(top) || !IsFinite(up) ||
        !RayTest(world, filter, top, top - up * length, length, hit)) {
        ws.grounded = false;
        ws.compression = 0;
        ws.ground.Reset();
        ws.hit = WheelHit{};
        ws.lambda_forward = ws.lambda_side = ws.lambda_brake = 0;
        ws.omega = Braked(ws.omega, brake * dt / inertia);
        return;
    }
    const float raw = length - hit.distance;
    ws.compression = std::clamp(raw, 0.0f, travel);
    ws.grounded = true;
    ws.ground = hit.collider;

    Contact c{};
    c.wheel = &wheel;
    c.up = up;
    c.point = hit.point;
    c.normal = hit.normal;
    if (glm::length(c.normal) < 0.5f)
        c.normal = up;
    c.r = c.point + up * FiniteOr0(wheel.forceAppPointDistance) - f.com;
    if (Rigidbody* gb = hit.collider->AttachedRigidbody()) {
        const BodyState& gs = gb->PhysicsState();
        if (gs.body && !gs.built.kinematic)
            c.ground = gs.body.get();
        if (gs.body)
            c.ground_velocity = ToGlm(gs.body->getVelocityInLocalPoint(
                ToBt(c.point) - gs.body->getCenterOfMassPosition()));
    }
    c.wheel_radius = radius;
    c.inv_wheel_inertia = 1.0f / inertia;
    c.motor_free_omega = ws.omega;
    c.brake = brake;

    // Carries the sprung mass at the target point, plus spring and damper.
    const Vector3 rel = f.v_now + Cross(f.w_now, c.r) - c.ground_velocity;
    const float compress_speed = -glm::dot(rel, up);
    const JointSpring& spring = wheel.suspensionSpring;
    const float target = math::Clamp01(FiniteOr0(spring.targetPosition)) * travel;
    float force = f.sprung * f.gravity + FiniteOr0(spring.spring) * (ws.compression - target) +
                  FiniteOr0(spring.damper) * compress_speed;
    if (raw > travel)  // bottomed out: a stiff stop
        force += FiniteOr0(spring.spring) * 10.0f * (raw - travel) +
                 std::max(compress_speed, 0.0f) * f.sprung / dt;
    c.load = std::max(force, 0.0f);
    contacts_.push_back(c);
}

void WheelSolver::PrepareTyre(Contact& c, BodyFrame& f) {
    WheelCollider* wheel = c.wheel;
    const float dt = f.dt;
    const Quaternion steered = wheel->transform()->rotation() *
                               math::AngleAxis(FiniteOr0(wheel->steerAngle), Vector3(0, 1, 0));
    Vector3 fwd = steered * Vector3(0, 0, 1);
    fwd = math::Normalize(fwd - c.normal * glm::dot(fwd, c.normal));
    if (glm::length(fwd) < 0.5f)
        fwd = math::Normalize(Cross(steered * Vector3(1, 0, 0), c.normal));
    c.forward = fwd;
    c.side = math::Normalize(Cross(c.normal, fwd));
    const Vector3 rf = Cross(c.r, c.forward);
    const Vector3 rs = Cross(c.r, c.side);
    const float radius = c.wheel_radius;
    c.k_forward =
        f.inv_mass + glm::dot(rf, f.inv_inertia * rf) + radius * radius * c.inv_wheel_inertia;
    c.k_side = f.inv_mass + glm::dot(rs, f.inv_inertia * rs);

    const Vector3 vc = c.PointVelocity(f);
    const float v_long = glm::dot(vc, c.forward);
    const float v_lat = glm::dot(vc, c.side);
    const float omega_free = Braked(c.motor_free_omega, c.brake * dt * c.inv_wheel_inertia);
    const float slip_long = SlipRatio(omega_free * radius, v_long);
    const float slip_lat = SlipAngle(v_lat, v_long);
    const WheelFrictionCurve& ff = wheel->forwardFriction;
    const WheelFrictionCurve& sf = wheel->sidewaysFriction;
    const float peak_f = std::max(FiniteOr0(ff.extremumValue * ff.stiffness), 0.0f);
    const float peak_s = std::max(FiniteOr0(sf.extremumValue * sf.stiffness), 0.0f);
    const float speed = glm::length(vc - c.normal * glm::dot(vc, c.normal));
    const float grip =
        math::Clamp01((kStaticGripFadeTo - speed) / (kStaticGripFadeTo - kStaticGripBelow));
    const float mu_f = std::max(ff.Evaluate(slip_long), grip * peak_f);
    const float mu_s = std::max(sf.Evaluate(slip_lat), grip * peak_s);
    c.limit_forward = mu_f * c.load * dt;
    c.limit_side = mu_s * c.load * dt;
    c.limit_total = std::max(peak_f, peak_s) * c.load * dt;
    c.limit_brake = (c.brake + kRollingResistance * c.load * radius) * dt;
    c.omega = c.motor_free_omega;
    if (!f.dynamic)
        return;
    const WheelState& ws = wheel->PhysicsState();
    c.lambda_forward = std::clamp(ws.lambda_forward, -c.limit_forward, c.limit_forward);
    c.lambda_side = std::clamp(ws.lambda_side, -c.limit_side, c.limit_side);
    c.lambda_brake = std::clamp(ws.lambda_brake, -c.limit_brake, c.limit_brake);
    f.Apply(c.forward * c.lambda_forward + c.side * c.lambda_side, c.r);
    c.omega += (c.lambda_brake - c.lambda_forward * radius) * c.inv_wheel_inertia;
}

// Each contact corrects its slip against the velocity the previous one left, and repeated passes
// settle the wheels against each other. The clamps act on the accumulated impulses, not on the
// increments, so a later pass can take back what an earlier one gave.
void WheelSolver::SolveTyres(BodyFrame& f) {
    for (int iteration = 0; iteration < kWheelIterations; ++iteration) {
        float largest_change = 0;
        for (Contact& c : contacts_) {
            // Speed of the contact over the tread; 0 means pure rolling.
            const float rel_f = glm::dot(c.PointVelocity(f), c.forward) - c.omega * c.wheel_radius;
            float next_f = std::clamp(c.lambda_forward - rel_f / c.k_forward, -c.limit_forward,
                                      c.limit_forward);
            const float rel_s = glm::dot(c.PointVelocity(f), c.side);
            float next_s =
                std::clamp(c.lambda_side - rel_s / c.k_side, -c.limit_side, c.limit_side);
            // The two directions share one friction budget. With a total limit of 40, wanted
            // impulses of 30 and 40 add up to 50 and are scaled by 0.8 to 24 and 32, keeping their
            // direction.
            const float total = std::hypot(next_f, next_s);
            if (total > c.limit_total && total > 0) {
                next_f *= c.limit_total / total;
                next_s *= c.limit_total / total;
            }
            const float df = next_f - c.lambda_forward;
            const float ds = next_s - c.lambda_side;
            largest_change = std::max({largest_change, std::fabs(df), std::fabs(ds)});
            c.lambda_forward = next_f;
            c.lambda_side = next_s;
            f.Apply(c.forward * df + c.side * ds, c.r);
            c.omega -= df * c.wheel_radius * c.inv_wheel_inertia;
            // Last, so that a brake strong enough leaves the wheel stopped.
            if (c.limit_brake > 0) {
                // The spin divided by the inverse inertia is the angular impulse that would stop
                // the wheel; the clamp holds it to what the brake can give.
                const float next_b = std::clamp(c.lambda_brake - c.omega / c.inv_wheel_inertia,
                                                -c.limit_brake, c.limit_brake);
                largest_change = std::max(largest_change, std::fabs(next_b - c.lambda_brake));
                c.omega += (next_b - c.lambda_brake) * c.inv_wheel_inertia;
                c.lambda_brake = next_b;
            }
        }
        if (largest_change < kConverged)
            break;
    }
}

void WheelSolver::WriteBack(const BodyFrame& f) {
    for (Contact& c : contacts_) {
        WheelState& ws = c.wheel->PhysicsState();
        const Vector3 impulse =
            c.up * (c.load * f.dt) + c.forward * c.lambda_forward + c.side * c.lambda_side;
        const Vector3 vc = c.PointVelocity(f);
        const float v_long = glm::dot(vc, c.forward);
        const float v_lat = glm::dot(vc, c.side);
        if (f.dynamic) {
            f.rb->applyImpulse(ToBt(impulse), ToBt(c.r));
            if (c.ground) {
                c.ground->activate(true);
                c.ground->applyImpulse(ToBt(-impulse),
                                       ToBt(c.point) - c.ground->getCenterOfMassPosition());
            }
            ws.omega = c.omega;
            ws.lambda_forward = c.lambda_forward;
            ws.lambda_side = c.lambda_side;
            ws.lambda_brake = c.lambda_brake;
        } else {
            ws.omega = v_long / c.wheel_radius;  // rolls along
        }
        WheelHit& hit = ws.hit;
        hit.point = c.point;
        hit.normal = c.normal;
        hit.forwardDir = c.forward;
        hit.sidewaysDir = c.side;
        hit.force = c.load;
        hit.forwardSlip = SlipRatio(ws.omega * c.wheel_radius, v_long);
        hit.sidewaysSlip = SlipAngle(v_lat, v_long);
        hit.collider = ws.ground.get();
    }
}

void WheelSolver::Step(Rigidbody& b, float dt, btCollisionWorld& world,
                       const ProjectSettings& project) {
    const BodyState& s = b.PhysicsState();
    if (s.wheels.empty() || !s.body)
        return;
    BodyFrame f = MakeFrame(b, dt);
    contacts_.clear();
    // Suspension of every wheel from the same state, so that no wheel goes first.
    for (WheelCollider* wheel : s.wheels)
        Suspension(*wheel, f, b, world, project);
    if (f.dynamic)
        for (const Contact& c : contacts_)
            f.Apply(c.up * (c.load * dt), c.r);
    for (Contact& c : contacts_)
        PrepareTyre(c, f);
    if (f.dynamic)
        SolveTyres(f);
    WriteBack(f);
    for (WheelCollider* wheel : s.wheels) {
        WheelState& ws = wheel->PhysicsState();
        if (!std::isfinite(ws.omega))
            ws.omega = 0;
        ws.spin_angle = math::Repeat(ws.spin_angle + ws.omega * dt * math::kRad2Deg, 360.0f);
    }
}

}  // namespace engine::physics_detail
