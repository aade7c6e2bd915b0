// One fixed step of the physics world: a four-wheel truck body and dynamic boxes resting on a
// static ground, as the engine runs it (sync, wheels, Bullet step, poses, contact callbacks),
// beside a bare Bullet world holding the same bodies as the anchor.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;
constexpr int kSettleSteps = 150;

// Where box i of a grid beside the truck stands.
Vector3 BoxPosition(int i) {
    return {4.0f + static_cast<float>(i % 25) * 1.5f, 0.5f,
            -6.0f + static_cast<float>(i / 25) * 1.5f};
}

struct Scene {
    Engine engine;
    PhysicsWorld& physics = engine.GetService<PhysicsWorld>();
    physics_test::TestTruck truck;
    std::vector<Rigidbody*> boxes;

    explicit Scene(int box_count) {
        physics_test::MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(200, 1, 200));
        truck = physics_test::MakeTestTruck(Vector3(0, 0.7f, 0));
        truck.body->interpolation = RigidbodyInterpolation::Interpolate;
        for (int i = 0; i < box_count; ++i)
            boxes.push_back(
                physics_test::MakeBox(BoxPosition(i), Vector3(1), 20)->GetComponent<Rigidbody>());
        truck.Brake(8000);
        engine.RunFrames(kSettleSteps, kStep);
    }
};

// Engine frames of exactly one fixed step each; the resting boxes have fallen asleep.
void BM_PhysicsFixedStep(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        scene.engine.Frame(kStep);
}
BENCHMARK(BM_PhysicsFixedStep)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same bodies in Bullet alone, set up as the physics world sets Bullet up: the truck as a
// box resting on the ground and kept awake, the boxes asleep.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape ground_shape{btVector3(100, 0.5f, 100)};
    btBoxShape truck_shape{btVector3(1.1f, 0.4f, 2.75f)};
    btBoxShape box_shape{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit BareWorld(int box_count) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_numIterations = 10;
        ground.setCollisionShape(&ground_shape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        ground.setActivationState(ISLAND_SLEEPING);  // so that resting pairs are not tested
        world.addCollisionObject(&ground);
        Add(truck_shape, 3500, btVector3(0, 0.4f, 0))->setActivationState(DISABLE_DEACTIVATION);
        for (int i = 0; i < box_count; ++i) {
            const Vector3 p = BoxPosition(i);
            Add(box_shape, 20, btVector3(p.x, p.y, p.z));
        }
        for (int i = 0; i < kSettleSteps; ++i)
            world.stepSimulation(kStep, 0, kStep);
    }
    ~BareWorld() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        world.removeCollisionObject(&ground);
    }
    btRigidBody* Add(btBoxShape& shape, float mass, const btVector3& at) {
        btVector3 inertia;
        shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        info.m_friction = 0.6f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setSleepingThresholds(0.05f, 0.05f);
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
};

void BM_BareBulletStep(benchmark::State& state) {
    BareWorld bare(static_cast<int>(state.range(0)));
    for (auto _ : state)
        bare.world.stepSimulation(kStep, 0, kStep);
}
BENCHMARK(BM_BareBulletStep)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The worst case: every box kept awake, so each is solved every step.
void BM_PhysicsFixedStepAllAwake(benchmark::State& state) {
    Scene scene(50);
    for (auto _ : state) {
        for (Rigidbody* b : scene.boxes)
            b->WakeUp();
        scene.engine.Frame(kStep);
    }
}
BENCHMARK(BM_PhysicsFixedStepAllAwake)->Unit(benchmark::kMicrosecond);

// The truck driving and steering among the resting boxes, so the wheels work.
void BM_PhysicsFixedStepDriving(benchmark::State& state) {
    Scene scene(50);
    scene.truck.Brake(0);
    scene.truck.Drive(1500);
    scene.truck.Steer(15);
    for (auto _ : state)
        scene.engine.Frame(kStep);
}
BENCHMARK(BM_PhysicsFixedStepDriving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
