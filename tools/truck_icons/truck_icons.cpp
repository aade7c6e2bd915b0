#include "tools/truck_icons/truck_icons.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/data/template.h"
#include "platform/data/testing.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_device.h"
#include "platform/render/render_environment.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"
#include "platform/scene/world.h"
#include "tools/town_builder/truck_catalogue.h"

namespace game {

namespace {

engine::GameObject* Light(engine::World& world, const char* name, engine::Vector3 euler,
                          float intensity) {
    engine::GameObject* go = world.CreateObject(name);
    go->transform()->SetRotation(engine::math::Euler(euler));
    auto* light = go->AddComponent<engine::Light>();
    light->intensity = intensity;
    return go;
}

}  // namespace

bool RenderTruckIcon(const std::filesystem::path& assets_root, const TruckDesign& design, int size,
                     std::vector<uint8_t>* rgba, std::string* error) {
    engine::TestEngineOptions options;
    options.assets_root = assets_root;
    options.project_file = "project.json";
    engine::TestEngine test(options);
    engine::World& world = test.world();
    auto device = engine::RenderDevice::Create(error);
    if (!device)
        return false;
    auto& render = test.engine().GetService<engine::RenderSystem>();
    const int big = 4 * size;
    render.SetScreenSize(big, big);
    render.AttachDevice(device.get());

    engine::GameObject* studio = world.CreateObject("Studio");
    auto* environment = studio->AddComponent<engine::RenderEnvironment>();
    environment->settings.ambientSkyColor = {0.62f, 0.64f, 0.68f, 1};
    environment->settings.ambientGroundColor = {0.34f, 0.33f, 0.32f, 1};
    environment->OnDisable();
    environment->OnEnable();
    Light(world, "Key", {38, 140, 0}, 1.05f);

    auto tpl = test.assets().LoadTemplate(GarageTemplatePath(design));
    engine::GameObject* truck = engine::Instantiate(tpl, {0, 0, 0}, engine::Quaternion(1, 0, 0, 0));
    if (!truck) {
        *error = "can't make " + GarageTemplatePath(design);
        return false;
    }

    // Framed on the truck's middle; longer trucks seen from further off.
    const float length = static_cast<float>(design.Nose() - design.rear_end);
    const engine::Vector3 centre{0, 1.45f + static_cast<float>(design.Raise()),
                                 static_cast<float>(design.Nose() + design.rear_end) / 2};
    const float distance = 5.5f + 1.75f * length;
    const engine::Vector3 dir = glm::normalize(engine::Vector3{-0.78f, 0.42f, 0.62f});
    engine::GameObject* eye = world.CreateObject("Camera");
    eye->transform()->SetPosition(centre + dir * distance);
    eye->transform()->SetRotation(engine::math::LookRotation(-dir));
    auto* cam = eye->AddComponent<engine::Camera>();
    cam->fieldOfView = 30;
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 0};
    engine::RenderTexture target(big, big, 24);
    cam->targetTexture = &target;

    test.Step();
    std::vector<uint8_t> pixels;
    const bool read = render.ReadTarget(&target, {0, 0, big, big}, &pixels);
    world.DestroyAll();
    target.Release();
    test.Step();
    render.AttachDevice(nullptr);
    if (!read) {
        *error = "can't read the icon's pixels";
        return false;
    }
    // Whatever was drawn is solid (see-through glass included); the edges come from averaging.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = pixels[i] > 0 ? 255 : 0;
    // The square around what was drawn, with a margin, averaged down to the icon.
    int x0 = big, y0 = big, x1 = -1, y1 = -1;
    for (int y = 0; y < big; ++y)
        for (int x = 0; x < big; ++x)
            if (pixels[(static_cast<size_t>(y) * big + x) * 4 + 3]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) {
        *error = "nothing of the truck was drawn";
        return false;
    }
    const double side = std::max(x1 - x0 + 1, y1 - y0 + 1) * 1.1;
    const double left = (x0 + x1 + 1) / 2.0 - side / 2, bottom = (y0 + y1 + 1) / 2.0 - side / 2;
    const double step = side / size;
    rgba->assign(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0};
            int count = 0;
            const int sx0 = static_cast<int>(std::floor(left + x * step));
            const int sy0 = static_cast<int>(std::floor(bottom + y * step));
            const int sx1 = static_cast<int>(std::floor(left + (x + 1) * step));
            const int sy1 = static_cast<int>(std::floor(bottom + (y + 1) * step));
            for (int sy = sy0; sy < std::max(sy1, sy0 + 1); ++sy)
                for (int sx = sx0; sx < std::max(sx1, sx0 + 1); ++sx) {
                    ++count;
                    if (sx < 0 || sy < 0 || sx >= big || sy >= big)
                        continue;
                    const size_t at = (static_cast<size_t>(sy) * big + sx) * 4;
                    const double a = pixels[at + 3];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += pixels[at + c] * a;
                    sum[3] += a;
                }
            uint8_t* out = &(*rgba)[(static_cast<size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = sum[3] > 0 ? static_cast<uint8_t>(std::lround(sum[c] / sum[3])) : 0;
            out[3] = static_cast<uint8_t>(std::lround(sum[3] / count));
        }
    return true;
}

}  // namespace game
