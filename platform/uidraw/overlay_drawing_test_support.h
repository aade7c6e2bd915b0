#pragma once

// Shared by the tests of panels drawn over the game (advert, gallery browser): the engine's
// screen drawn for real on the offscreen device, with the game's own interface as a bright
// green overlay over the whole screen at order 30000.

#include <memory>
#include <string>
#include <vector>

#include "platform/input/scripted_input_source.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/uidraw/ui_renderer.h"

namespace engine::drawing_test {

class GreenGameScreen {
  public:
    // False with *why when there is no offscreen OpenGL; width x height is the shared offscreen
    // context's size (one per test program).
    bool Open(Engine& engine, ScriptedInputSource& input, int width, int height, std::string* why) {
        if (!GlContext::SharedOffscreen(width, height, why))
            return false;
        device_ = RenderDevice::Create(why);
        if (!device_)
            return false;
        engine_ = &engine;
        width_ = width;
        height_ = height;
        render().SetScreenSize(width, height);
        render().AttachDevice(device_.get());
        input.SetScreen(width, height);
        UiRenderer::Install(engine);
        GameObject::Create("Camera")->AddComponent<Camera>();
        GameObject* canvas = GameObject::Create("GameCanvas");
        canvas->AddComponent<Canvas>()->sortingOrder = 30000;
        GameObject* go = GameObject::Create("Green");
        go->transform()->SetParent(canvas->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        go->AddComponent<Image>()->color = {0, 1, 0, 1};
        return true;
    }
    ~GreenGameScreen() {
        if (device_)
            render().AttachDevice(nullptr);
    }

    RenderSystem& render() { return engine_->GetService<RenderSystem>(); }
    int pixels() const { return width_ * height_; }

    // Pixels of the last frame far above the other two channels in `channel` (0 red, 1 green).
    int Dominant(int channel) {
        std::vector<uint8_t> rgba;
        if (!render().ReadTarget(nullptr, {0, 0, width_, height_}, &rgba))
            return -1;
        int count = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            bool dominant = rgba[i + channel] > 200;
            for (int c = 0; c < 3; ++c)
                if (c != channel)
                    dominant = dominant && rgba[i + c] < 100;
            count += dominant;
        }
        return count;
    }
    int GreenPixels() { return Dominant(1); }

  private:
    Engine* engine_ = nullptr;
    std::unique_ptr<RenderDevice> device_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine::drawing_test
