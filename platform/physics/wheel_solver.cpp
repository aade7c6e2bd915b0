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

float FiniteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

Vector3 Cross(Vector3 a, Vector3 b) {
    return glm::cross(a, b);
}

float SlipRatio(float wr, float v_long) {
    return (wr - v_long) / std::max({std::fabs(v_long), std::fabs(wr), kSlipEpsilon});
}

float SlipAngle(float v_lat, float v_long) {
    return std::atan2(v_lat, std::max(std::fabs(v_long), kSideSlipReference));
}

// Spin after a brake that can at most stop the wheel.
float Braked(float omega, float stop) {
    return std::fabs(omega) <= stop ? 0.0f : omega - std::copysign(stop, omega);
}

}  // namespace

void WheelSolver::BodyFrame::Apply(Vector3 impulse, Vector3 r) {
    v += impulse * invMass;
    w += invInertia * Cross(r, impulse);
}

Vector3 WheelSolver::Contact::PointVelocity(const BodyFrame& f) const {
    return f.v + Cross(f.w, r) - groundVelocity;
}

WheelSolver::BodyFrame WheelSolver::MakeFrame(Rigidbody& b, float dt) {
    const BodyState& s = b.physicsState();
    BodyFrame f;
    btRigidBody* rb = s.body.get();
    f.rb = rb;
    f.dt = dt;
    f.dynamic = !s.built.kinematic;
    f.gravity = rb->getGravity().length();
    f.sprung = f.dynamic ? s.built.mass / static_cast<float>(s.wheels.size()) : 0;
    f.invMass = rb->getInvMass();
    const btMatrix3x3& inv_inertia = rb->getInvInertiaTensorWorld();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            f.invInertia[col][row] = inv_inertia[row][col];
    f.com = ToGlm(rb->getCenterOfMassPosition());
    f.vNow = ToGlm(rb->getLinearVelocity());
    f.wNow = ToGlm(rb->getAngularVelocity());
    f.v =
        ToGlm(rb->getLinearVelocity() + (rb->getGravity() + rb->getTotalForce() * f.invMass) * dt);
    f.w = ToGlm(rb->getAngularVelocity() + inv_inertia * rb->getTotalTorque() * dt);
    return f;
}

void WheelSolver::Suspension(WheelCollider& wheel, const BodyFrame& f, Rigidbody& b,
                             btCollisionWorld& world, const ProjectSettings& project) {
    WheelState& ws = wheel.physicsState();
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
    ws.sprungMass = f.sprung;
    ws.omega += FiniteOr0(wheel.motorTorque) * dt / inertia;

    QueryFilter filter;
    filter.project = &project;
    filter.excludeBody = &b;
    filter.collideWithLayer = wheel.gameObject()->layer();
    const float length = travel + radius;
    RaycastHit hit;
    if (!IsFinite(top) || !IsFinite(up) ||
        !RayTest(world, filter, top, top - up * length, length, hit)) {
        ws.grounded = false;
        ws.compression = 0;
        ws.ground.Reset();
        ws.hit = WheelHit{};
        ws.lambdaForward = ws.lambdaSide = ws.lambdaBrake = 0;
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
    if (Rigidbody* gb = hit.collider->attachedRigidbody()) {
        const BodyState& gs = gb->physicsState();
        if (gs.body && !gs.built.kinematic)
            c.ground = gs.body.get();
        if (gs.body)
            c.groundVelocity = ToGlm(gs.body->getVelocityInLocalPoint(
                ToBt(c.point) - gs.body->getCenterOfMassPosition()));
    }
    c.wheelRadius = radius;
    c.invWheelInertia = 1.0f / inertia;
    c.motorFreeOmega = ws.omega;
    c.brake = brake;

    // Carries the sprung mass at the target point, plus spring and damper.
    const Vector3 rel = f.vNow + Cross(f.wNow, c.r) - c.groundVelocity;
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
    const float radius = c.wheelRadius;
    c.kForward = f.invMass + glm::dot(rf, f.invInertia * rf) + radius * radius * c.invWheelInertia;
    c.kSide = f.invMass + glm::dot(rs, f.invInertia * rs);

    const Vector3 vc = c.PointVelocity(f);
    const float v_long = glm::dot(vc, c.forward);
    const float v_lat = glm::dot(vc, c.side);
    const float omega_free = Braked(c.motorFreeOmega, c.brake * dt * c.invWheelInertia);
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
    c.limitForward = mu_f * c.load * dt;
    c.limitSide = mu_s * c.load * dt;
    c.limitTotal = std::max(peak_f, peak_s) * c.load * dt;
    c.limitBrake = (c.brake + kRollingResistance * c.load * radius) * dt;
    c.omega = c.motorFreeOmega;
    if (!f.dynamic)
        return;
    const WheelState& ws = wheel->physicsState();
    c.lambdaForward = std::clamp(ws.lambdaForward, -c.limitForward, c.limitForward);
    c.lambdaSide = std::clamp(ws.lambdaSide, -c.limitSide, c.limitSide);
    c.lambdaBrake = std::clamp(ws.lambdaBrake, -c.limitBrake, c.limitBrake);
    f.Apply(c.forward * c.lambdaForward + c.side * c.lambdaSide, c.r);
    c.omega += (c.lambdaBrake - c.lambdaForward * radius) * c.invWheelInertia;
}

void WheelSolver::SolveTyres(BodyFrame& f) {
    for (int iteration = 0; iteration < kWheelIterations; ++iteration) {
        float largest_change = 0;
        for (Contact& c : contacts_) {
            const float rel_f = glm::dot(c.PointVelocity(f), c.forward) - c.omega * c.wheelRadius;
            float next_f =
                std::clamp(c.lambdaForward - rel_f / c.kForward, -c.limitForward, c.limitForward);
            const float rel_s = glm::dot(c.PointVelocity(f), c.side);
            float next_s = std::clamp(c.lambdaSide - rel_s / c.kSide, -c.limitSide, c.limitSide);
            const float total = std::hypot(next_f, next_s);
            if (total > c.limitTotal && total > 0) {
                next_f *= c.limitTotal / total;
                next_s *= c.limitTotal / total;
            }
            const float df = next_f - c.lambdaForward;
            const float ds = next_s - c.lambdaSide;
            largest_change = std::max({largest_change, std::fabs(df), std::fabs(ds)});
            c.lambdaForward = next_f;
            c.lambdaSide = next_s;
            f.Apply(c.forward * df + c.side * ds, c.r);
            c.omega -= df * c.wheelRadius * c.invWheelInertia;
            // Last, so that a brake strong enough leaves the wheel stopped.
            if (c.limitBrake > 0) {
                const float next_b = std::clamp(c.lambdaBrake - c.omega / c.invWheelInertia,
                                                -c.limitBrake, c.limitBrake);
                largest_change = std::max(largest_change, std::fabs(next_b - c.lambdaBrake));
                c.omega += (next_b - c.lambdaBrake) * c.invWheelInertia;
                c.lambdaBrake = next_b;
            }
        }
        if (largest_change < kConverged)
            break;
    }
}

void WheelSolver::WriteBack(const BodyFrame& f) {
    for (Contact& c : contacts_) {
        WheelState& ws = c.wheel->physicsState();
        const Vector3 impulse =
            c.up * (c.load * f.dt) + c.forward * c.lambdaForward + c.side * c.lambdaSide;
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
            ws.lambdaForward = c.lambdaForward;
            ws.lambdaSide = c.lambdaSide;
            ws.lambdaBrake = c.lambdaBrake;
        } else {
            ws.omega = v_long / c.wheelRadius;  // rolls along
        }
        WheelHit& hit = ws.hit;
        hit.point = c.point;
        hit.normal = c.normal;
        hit.forwardDir = c.forward;
        hit.sidewaysDir = c.side;
        hit.force = c.load;
        hit.forwardSlip = SlipRatio(ws.omega * c.wheelRadius, v_long);
        hit.sidewaysSlip = SlipAngle(v_lat, v_long);
        hit.collider = ws.ground.get();
    }
}

void WheelSolver::Step(Rigidbody& b, float dt, btCollisionWorld& world,
                       const ProjectSettings& project) {
    const BodyState& s = b.physicsState();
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
        WheelState& ws = wheel->physicsState();
        if (!std::isfinite(ws.omega))
            ws.omega = 0;
        ws.spinAngle = math::Repeat(ws.spinAngle + ws.omega * dt * math::kRad2Deg, 360.0f);
    }
}

}  // namespace engine::physics_detail
