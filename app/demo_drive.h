#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class Engine;
}

namespace game {

class SimpleCarController_Mobile;

// The short drive of the headless demo run: full throttle for the first four seconds, a right
// turn at half throttle until seven, then the brake, held from then on. It drives the player's
// truck (the controller on the object tagged "Player", else the first controller in the scene)
// through the controller's input operations, before each frame's physics steps, so that the
// scene's own controls (the on-screen wheel sends its centred axis every frame) don't undo it.
// It waits for its scene to be the active one (behind the loading overlay that takes a while);
// the clock starts with the first frame in it. A scene that still has no truck once its objects
// have all started (the spawner puts the truck in at its Start) is warned of, once.
class DemoDrive {
  public:
    enum class Stage { Throttle, Turn, Brake };
    static constexpr float kTurnStart = 4;
    static constexpr float kBrakeStart = 7;
    static constexpr float kSeconds = 10;  // the length of the demo run
    // The scene it drives in unless --scene says otherwise (the game itself starts in the
    // garage).
    static constexpr const char* kScene = "Town";

    static Stage StageAt(float seconds);
    // <data folder>/screenshots/demo.png
    static std::filesystem::path ScreenshotFile(const std::filesystem::path& data_folder);

    DemoDrive(engine::Engine& engine, std::string scene);
    // Lets go of the truck's controls; the engine may outlive it.
    ~DemoDrive();
    DemoDrive(const DemoDrive&) = delete;
    DemoDrive& operator=(const DemoDrive&) = delete;

    // Seconds since the first frame in the scene; 0 before it.
    float elapsed() const;
    // The truck being driven; none until one is found.
    SimpleCarController_Mobile* controller() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace game
