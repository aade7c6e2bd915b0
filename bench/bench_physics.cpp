// One fixed step of the physics world: a four-wheel truck body and 50 dynamic boxes resting on
// a static ground, as the engine runs it (sync, wheels, Bullet step, poses, contact callbacks).

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"

namespace {

using namespace engine;

struct Scene {
    Engine engine;
    PhysicsWorld& physics = engine.GetService<PhysicsWorld>();
    physics_test::TestTruck truck;
    std::vector<Rigidbody*> boxes;

    Scene() {
        physics_test::MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(200, 1, 200));
        truck = physics_test::MakeTestTruck(Vector3(0, 0.7f, 0));
        truck.body->interpolation = RigidbodyInterpolation::Interpolate;
        for (int i = 0; i < 50; ++i) {
            const float x = 4.0f + static_cast<float>(i % 10) * 1.5f;
            const float z = -6.0f + static_cast<float>(i / 10) * 1.5f;
            boxes.push_back(physics_test::MakeBox(Vector3(x, 0.5f, z), Vector3(1), 20)
                                ->GetComponent<Rigidbody>());
        }
        truck.Brake(8000);
        engine.RunFrames(150, 0.02f);  // settle
    }
};

// Engine frames of exactly one fixed step each; the resting boxes have fallen asleep.
void BM_PhysicsFixedStep(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.engine.Frame(0.02f);
}
BENCHMARK(BM_PhysicsFixedStep)->Unit(benchmark::kMicrosecond);

// The worst case: every box kept awake, so each is solved every step.
void BM_PhysicsFixedStepAllAwake(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (Rigidbody* b : scene.boxes)
            b->WakeUp();
        scene.engine.Frame(0.02f);
    }
}
BENCHMARK(BM_PhysicsFixedStepAllAwake)->Unit(benchmark::kMicrosecond);

// The same with the truck driving and steering, so the wheels work.
void BM_PhysicsFixedStepDriving(benchmark::State& state) {
    Scene scene;
    scene.truck.Brake(0);
    scene.truck.Drive(1500);
    scene.truck.Steer(15);
    for (auto _ : state)
        scene.engine.Frame(0.02f);
}
BENCHMARK(BM_PhysicsFixedStepDriving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
