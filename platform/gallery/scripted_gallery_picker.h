#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/gallery/gallery_picker.h"

namespace engine {

class Engine;

// A picker for tests: each pick takes the next queued answer, a path or a cancel, given either
// inside the pick call (frames 0) or at the start of the frames-th frame after it. With nothing
// queued the pick stays open until Answer or a dropped file ends it. Every request is recorded.
class ScriptedGalleryPicker : public GalleryPicker {
  public:
    // A new scripted picker behind the engine's gallery service.
    static ScriptedGalleryPicker& Install(Engine& engine);

    void QueuePath(std::string path, int frames = 0);
    void QueueCancel(int frames = 0);
    // Answers the open pick now (its callback runs in the next frame); false with none open.
    bool Answer(std::optional<std::string> path);

    const std::vector<PickRequest>& requests() const { return requests_; }
    bool IsOpen() const { return static_cast<bool>(answer_); }
    size_t queued() const { return script_.size(); }

    void Open(const PickRequest& request, PickAnswer answer) override;
    void Tick() override;
    void Close() override;

  private:
    struct Step {
        std::optional<std::string> path;
        int frames = 0;
    };
    std::deque<Step> script_;
    std::vector<PickRequest> requests_;
    PickAnswer answer_;
    std::optional<std::string> pending_;
    int frames_left_ = -1;
};

}  // namespace engine
