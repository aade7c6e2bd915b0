#include "platform/render/pixel_readback.h"

#include <algorithm>

#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {

// RGBA rows to `channels` (3 drops the alpha), in place.
void ToChannels(std::vector<uint8_t>* rgba, int channels) {
    if (channels == 4)
        return;
    const size_t count = rgba->size() / 4;
    uint8_t* p = rgba->data();
    for (size_t i = 0; i < count; ++i) {
        p[i * 3] = p[i * 4];
        p[i * 3 + 1] = p[i * 4 + 1];
        p[i * 3 + 2] = p[i * 4 + 2];
    }
    rgba->resize(count * 3);
}

}  // namespace

PixelReadback::PixelReadback(Engine& engine) {
    engine.input_phase.push_back([this] { FrameStart(); });
}

PixelReadback::~PixelReadback() {
    RenderSystem* system = RenderSystem::Current();
    for (const auto& op : running_)
        if (system && system->device() == op->device_)
            op->device_->DropRead(&op->read_);
}

PixelReadback* PixelReadback::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<PixelReadback>() : nullptr;
}

std::shared_ptr<PixelReadOperation> PixelReadback::ReadAsync(RenderTexture* source, RectInt rect,
                                                             int channels) {
    auto op = std::make_shared<PixelReadOperation>();
    op->width_ = rect.width;
    op->height_ = rect.height;
    op->channels_ = channels == 3 ? 3 : 4;
    RenderSystem* system = RenderSystem::Current();
    auto fail = [&](std::string why) {
        op->error_ = std::move(why);
        op->SetDone();
        return op;
    };
    if (!system)
        return fail("no engine is running");
    const RectInt whole = system->TargetRect(source);
    if (rect.empty() || !(rect.Intersect(whole) == rect))
        return fail("the rectangle is not inside the target");
    RenderDevice* device = system->device();
    if (device && system->failing_read_backs <= 0) {
        std::string error;
        if (!device->StartRead(source, rect, op->channels_, &op->read_, &error))
            return fail(error);
        op->device_ = device;
    } else {
        // The CPU stand-in has its pixels at hand (and a failing read-back reports here).
        if (!system->ReadTarget(source, rect, &op->pixels_))
            return fail("the read-back failed");
        ToChannels(&op->pixels_, op->channels_);
    }
    running_.push_back(op);
    return op;
}

bool PixelReadback::Collect(PixelReadOperation& op, bool wait) {
    if (op.device_) {
        RenderSystem* system = RenderSystem::Current();
        if (!system || system->device() != op.device_) {
            op.error_ = "the device went away during the read-back";
        } else if (!op.device_->CollectRead(&op.read_, wait, &op.pixels_, &op.error_)) {
            return false;
        }
        op.device_ = nullptr;
    }
    op.SetDone();
    return true;
}

void PixelReadback::Finish(PixelReadOperation& operation) {
    if (operation.isDone())
        return;
    Collect(operation, true);
    std::erase_if(running_, [&](const auto& op) { return op.get() == &operation; });
}

void PixelReadback::FrameStart() {
    std::erase_if(running_, [this](const std::shared_ptr<PixelReadOperation>& op) {
        return Collect(*op, false);
    });
}

}  // namespace engine
