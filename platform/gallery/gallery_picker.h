#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

// What a caller asked the picker for.
struct PickRequest {
    std::string title;
    // "image/*", "image/png", ...
    std::string mime;
};

// The chosen file's path, or none when the player cancelled. May be called from any thread,
// once; later calls are ignored.
using PickAnswer = std::function<void(std::optional<std::string> path)>;

// One way of choosing a picture (the in-game browser, a script for tests). The gallery service
// opens at most one pick at a time and hands the answer to the caller on the main thread.
class GalleryPicker {
  public:
    virtual ~GalleryPicker() = default;

    // Shows the chooser (main thread). `answer` may run inside the call: the caller then gets
    // the answer before its pick call returns, with no focus change.
    virtual void Open(const PickRequest& request, PickAnswer answer) = 0;
    // Main thread, at the start of every frame.
    virtual void Tick() {}
    // The open pick has ended, answered by the chooser itself, a dropped file, or the service
    // going away: the chooser puts its interface away.
    virtual void Close() {}
};

}  // namespace engine
