#include "platform/render/pixel_readback.h"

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

// Lets go of a handed-over target.
void DestroyTarget(Ref<RenderTexture>* target) {
    if (RenderTexture* t = target->get()) {
        t->Release();
        Destroy(t);
    }
    target->Reset();
}

PixelReadback::PixelReadback(Engine& engine) {
    engine.input_phase.push_back([this] { FrameStart(); });
}

PixelReadback::~PixelReadback() {
    RenderSystem* system = RenderSystem::Current();
    for (const auto& op : running_)
        if (system && system->device() == op->device_)
            op->device_->DeleteFence(op->fence_);
}

PixelReadback* PixelReadback::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<PixelReadback>() : nullptr;
}

void PixelReadback::ReadNow(PixelReadOperation& op, RenderTexture* source) {
    RenderSystem* system = RenderSystem::Current();
    if (!system) {
        op.error_ = "no engine is running";
    } else if (!system->ReadTarget(source, op.rect_, &op.pixels_)) {
        op.pixels_.clear();
        op.error_ = "the read-back failed";
    } else {
        ToChannels(&op.pixels_, op.channels_);
    }
}

std::shared_ptr<PixelReadOperation> PixelReadback::ReadAsync(RenderTexture* source, RectInt rect,
                                                             int channels, bool handOver) {
    auto op = std::make_shared<PixelReadOperation>();
    op->width_ = rect.width;
    op->height_ = rect.height;
    op->channels_ = channels == 3 ? 3 : 4;
    op->rect_ = rect;
    Ref<RenderTexture> owned(handOver ? source : nullptr);
    RenderSystem* system = RenderSystem::Current();
    if (!system) {
        op->error_ = "no engine is running";
    } else if (rect.empty() || !(rect.Intersect(system->TargetRect(source)) == rect)) {
        op->error_ = "the rectangle is not inside the target";
    } else if (RenderDevice* device = system->device(); device && owned) {
        op->device_ = device;
        op->fence_ = device->InsertFence();
        op->target_ = owned;
        running_.push_back(op);
        return op;
    } else {
        ReadNow(*op, source);
        if (op->error_.empty()) {
            DestroyTarget(&owned);
            running_.push_back(op);
            return op;
        }
    }
    DestroyTarget(&owned);
    op->SetDone();
    return op;
}

bool PixelReadback::Collect(PixelReadOperation& op, bool wait) {
    if (op.device_) {
        RenderSystem* system = RenderSystem::Current();
        if (!system || system->device() != op.device_) {
            op.error_ = "the device went away during the read-back";
        } else {
            if (!op.device_->FenceReached(op.fence_, wait))
                return false;
            op.device_->DeleteFence(op.fence_);
            if (!op.target_)
                op.error_ = "the target was destroyed during the read-back";
            else
                ReadNow(op, op.target_.get());
        }
        op.device_ = nullptr;
        op.fence_ = nullptr;
        DestroyTarget(&op.target_);
    }
    op.SetDone();
    return true;
}

void PixelReadback::Finish(PixelReadOperation& operation) {
    if (operation.IsDone())
        return;
    Collect(operation, true);
    std::erase_if(running_, [&](const auto& op) { return op.get() == &operation; });
}

void PixelReadback::FrameStart() {
    std::erase_if(running_, [](const std::shared_ptr<PixelReadOperation>& op) {
        return Collect(*op, false);
    });
}

}  // namespace engine
