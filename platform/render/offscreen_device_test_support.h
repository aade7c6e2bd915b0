#pragma once

// For tests that need real pixels: the shared offscreen OpenGL context and a device attached to
// the current engine's render system for the helper's lifetime.

#include <memory>
#include <string>

#include "platform/render/gl_context.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"

namespace engine::testing {

class OffscreenDevice {
  public:
    explicit OffscreenDevice(int screen = 64) {
        if (!GlContext::SharedOffscreen(screen, screen, &why_))
            return;
        device_ = RenderDevice::Create(&why_);
        system_ = RenderSystem::Current();
        if (!device_ || !system_)
            return;
        system_->SetScreenSize(screen, screen);
        system_->AttachDevice(device_.get());
    }
    ~OffscreenDevice() {
        if (system_ && device_)
            system_->AttachDevice(nullptr);
    }
    OffscreenDevice(const OffscreenDevice&) = delete;
    OffscreenDevice& operator=(const OffscreenDevice&) = delete;

    bool ok() const { return device_ && system_; }
    const std::string& why() const { return why_; }
    RenderDevice* device() const { return device_.get(); }

  private:
    std::string why_;
    std::unique_ptr<RenderDevice> device_;
    RenderSystem* system_ = nullptr;
};

}  // namespace engine::testing
