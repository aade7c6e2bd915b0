#include "app/demo_drive.h"

#include "driving/simple_car_controller_mobile.h"
#include "platform/core/log.h"
#include "platform/core/ref.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

struct DemoDrive::State {
    engine::Engine* engine = nullptr;
    std::string scene;
    bool running = true;
    bool started = false;
    double start_time = 0;
    float elapsed = 0;
    bool warned = false;
    engine::Ref<SimpleCarController_Mobile> controller;

    // A player object without a controller on it or below it falls through to the scene-wide
    // search.
    SimpleCarController_Mobile* FindTruck() {
        engine::World& world = engine->world();
        if (engine::GameObject* player = world.FindWithTag("Player"))
            if (auto* c = player->GetComponentInChildren<SimpleCarController_Mobile>())
                return c;
        return world.FindFirst<SimpleCarController_Mobile>(false);
    }

    void Frame() {
        if (!running || engine->world().ActiveScene().name != scene)
            return;
        const double now = engine->time().time;
        if (!started) {
            started = true;
            start_time = now;
        }
        elapsed = static_cast<float>(now - start_time);
        if (!controller)
            controller = FindTruck();
        SimpleCarController_Mobile* c = controller.get();
        if (!c) {
            // Every object of the scene has run its Start before this hook, the spawner's
            // included: a scene that has no truck now has none to drive.
            if (!warned) {
                engine::Log::Warning("[Demo] No truck to drive in this scene");
                warned = true;
            }
            return;
        }
        switch (StageAt(elapsed)) {
            case Stage::Throttle:
                Drive(*c, 1, 0, false);
                break;
            case Stage::Turn:
                Drive(*c, 0.5f, 1, false);
                break;
            case Stage::Brake:
                Drive(*c, 0, 0, true);
                break;
        }
    }

    // The steering axis is held where it is put, as a finger on the wheel holds it.
    static void Drive(SimpleCarController_Mobile& c, float throttle, float steer, bool brake) {
        // All four inputs are set on each call, so nothing is left over from the stage before:
        // braking also takes the throttle to 0 and lets go of the wheel.
        c.SetThrottle(throttle);
        c.SetBrake(brake);
        c.SteeringWheelHold(steer != 0);
        c.SetSteerAxis(steer);
    }

    void Stop() {
        if (!running)
            return;
        running = false;
        if (SimpleCarController_Mobile* c = controller.get()) {
            c->SetThrottle(0);
            c->SetBrake(false);
            c->SteeringWheelHold(false);
        }
    }
};

// Each limit belongs to the later stage: 4 is Turn, 7 is Brake, and so is any later time.
DemoDrive::Stage DemoDrive::StageAt(float seconds) {
    if (seconds < kTurnStart)
        return Stage::Throttle;
    if (seconds < kBrakeStart)
        return Stage::Turn;
    return Stage::Brake;
}

std::filesystem::path DemoDrive::ScreenshotFile(const std::filesystem::path& data_folder) {
    return data_folder / "screenshots" / "demo.png";
}

DemoDrive::DemoDrive(engine::Engine& engine, std::string scene)
    : state_(std::make_shared<State>()) {
    state_->engine = &engine;
    state_->scene = std::move(scene);
    // The engine has no way to take a hook back: it keeps the state, which stops with us.
    engine.before_fixed_steps.push_back([state = state_] { state->Frame(); });
}

DemoDrive::~DemoDrive() {
    state_->Stop();
}

float DemoDrive::elapsed() const {
    return state_->elapsed;
}

SimpleCarController_Mobile* DemoDrive::controller() const {
    return state_->controller.get();
}

}  // namespace game
