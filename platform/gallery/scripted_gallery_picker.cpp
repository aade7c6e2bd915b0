/*
 * Plays queued answers back to the picks in order. Open takes the next step and either answers
 * inside the call or leaves the path in pending_ for Tick to count down. Both ways end in Answer,
 * which runs the callback, while Close drops the open pick without running it.
 */
#include "platform/gallery/scripted_gallery_picker.h"

#include <memory>
#include <utility>

#include "platform/gallery/gallery_service.h"
#include "platform/scene/engine.h"

namespace engine {

// The gallery service takes ownership; the returned reference is good only while that picker
// lives.
ScriptedGalleryPicker& ScriptedGalleryPicker::Install(Engine& engine) {
    auto picker = std::make_unique<ScriptedGalleryPicker>();
    ScriptedGalleryPicker& ref = *picker;
    engine.GetService<GalleryService>().SetPicker(std::move(picker));
    return ref;
}

void ScriptedGalleryPicker::QueuePath(std::string path, int frames) {
    script_.push_back({std::move(path), frames});
}

void ScriptedGalleryPicker::QueueCancel(int frames) {
    script_.push_back({std::nullopt, frames});
}

void ScriptedGalleryPicker::Open(const PickRequest& request, PickAnswer answer) {
    requests_.push_back(request);
    answer_ = std::move(answer);
    frames_left_ = -1;
    if (script_.empty())
        return;
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.frames <= 0) {
        Answer(std::move(step.path));
        return;
    }
    pending_ = std::move(step.path);
    frames_left_ = step.frames;
}

void ScriptedGalleryPicker::Tick() {
    // With frames = 2 the first Tick leaves 1 and returns, and the second reaches 0 and answers;
    // -1 means no countdown.
    if (frames_left_ < 0 || --frames_left_ > 0)
        return;
    frames_left_ = -1;
    Answer(std::exchange(pending_, std::nullopt));
}

bool ScriptedGalleryPicker::Answer(std::optional<std::string> path) {
    if (!answer_)
        return false;
    // Cleared before the callback runs, so a pick opened from inside it keeps its own answer and
    // countdown.
    PickAnswer answer = std::exchange(answer_, nullptr);
    frames_left_ = -1;
    answer(std::move(path));
    return true;
}

void ScriptedGalleryPicker::Close() {
    answer_ = nullptr;
    frames_left_ = -1;
    pending_.reset();
}

}  // namespace engine
