// Drawn for real on the offscreen device: the minimap camera's render target shows the route
// line and the truck's icon, and the driving camera, which leaves their layers out, shows
// neither.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "minimap/minimap_camera_follow.h"
#include "minimap/minimap_marker_simple.h"
#include "minimap/minimap_test_scene.h"
#include "platform/render/gl_context.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/render_texture.h"

// Mesa's software driver keeps a few allocations of its own to the end of the process; the
// leak checker is told to leave the driver's alone (ours are still checked).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}

namespace game {
namespace {

using minimap_test::GameObject;
using minimap_test::Vector3;

constexpr int kScreen = 64;

class MinimapDrawing : public minimap_test::MinimapTest {
  protected:
    void SetUp() override {
        std::string why;
        if (!engine::GlContext::SharedOffscreen(kScreen, kScreen, &why))
            GTEST_SKIP() << "no offscreen OpenGL context: " << why;
        device = engine::RenderDevice::Create(&why);
        ASSERT_NE(device, nullptr) << why;
        render().SetScreenSize(kScreen, kScreen);
        render().AttachDevice(device.get());
    }
    void TearDown() override {
        // The scene and the target go while the device can still free what it made for them.
        world().DestroyAll();
        if (auto* target =
                test.assets().Load<engine::RenderTexture>("textures/MinimapTarget.json").get())
            target->Release();
        test.Step();
        if (device)
            render().AttachDevice(nullptr);
        device.reset();
    }
    engine::RenderSystem& render() { return test.engine().GetService<engine::RenderSystem>(); }

    GameObject* Mesh(const std::string& name, engine::PrimitiveType shape, const char* material,
                     Vector3 at, Vector3 size, const char* layer) {
        GameObject* go = world().CreateObject(name);
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(size);
        go->SetLayer(test.project().NameToLayer(layer));
        go->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Builtin(shape);
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
            test.assets().Load<engine::Material>(material).get());
        return go;
    }
    // Pixels of a target (none: the screen) within a tolerance of a colour.
    int Count(engine::RenderTexture* target, int w, int h, engine::Color want) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(render().ReadTarget(target, {0, 0, w, h}, &rgba));
        const int r = static_cast<int>(want.r * 255), g = static_cast<int>(want.g * 255),
                  b = static_cast<int>(want.b * 255);
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            n += std::abs(rgba[i] - r) < 40 && std::abs(rgba[i + 1] - g) < 40 &&
                 std::abs(rgba[i + 2] - b) < 40;
        return n;
    }

    std::unique_ptr<engine::RenderDevice> device;
};

TEST_F(MinimapDrawing, TheTargetShowsTheRouteLineAndTheTrucksIcon) {
    auto* target = test.assets().Load<engine::RenderTexture>("textures/MinimapTarget.json").get();
    ASSERT_NE(target, nullptr);
    MinimapCameraFollow* map = MakeMinimap([&](MinimapCameraFollow& f) {
        f.playerUp = false;
        engine::Camera* cam = f.GetComponent<engine::Camera>();
        cam->targetTexture = target;
        cam->cullingMask = (1 << test.project().NameToLayer("Road")) |
                           (1 << test.project().NameToLayer("MinimapIcon")) |
                           (1 << test.project().NameToLayer("MinimapRoute"));
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = {0.24f, 0.36f, 0.22f, 1};
        cam->farClipPlane = 120;
    });
    Mesh("Asphalt", engine::PrimitiveType::Cube, "materials/Asphalt.json", {0, -0.5f, 0},
         {300, 1, 300}, "Road");
    GameObject* truck = world().CreateObject("Truck");
    map->SetTarget(truck);
    GameObject* icon = Mesh("Icon", engine::PrimitiveType::Quad, "materials/MinimapTruckIcon.json",
                            {0, 3, 0}, {1, 1, 1}, "Default");
    icon->transform()->SetParent(truck->transform());
    icon->AddComponent<MinimapMarkerSimple>()->baseScale = 10;

    GameObject* route = world().CreateObject("Route");
    route->SetLayer(test.project().NameToLayer("MinimapRoute"));
    auto* line = route->AddComponent<engine::LineRenderer>();
    line->SetSharedMaterial(
        test.assets().Load<engine::Material>("materials/MinimapRoute.json").get());
    line->SetWidth(3.5f);
    line->SetPositions({{-40, 1, 30}, {40, 1, 30}});

    // The driving camera above the same spot, without the minimap's layers.
    GameObject* eye = world().CreateObject("Driving Camera");
    eye->transform()->SetPosition({0, 50, 0});
    eye->transform()->SetEulerAngles({90, 0, 0});
    auto* driving = eye->AddComponent<engine::Camera>();
    driving->cullingMask = -3073;
    driving->farClipPlane = 120;

    Frame(3);
    const engine::Color cyan = line->SharedMaterial()->color();
    const int w = target->width(), h = target->height();
    const int line_pixels = Count(target, w, h, cyan);
    const int icon_pixels = Count(target, w, h, engine::Color::white());
    // 80 m of a 3.5 m line across a 120 m view, and a 10 m square.
    EXPECT_GT(line_pixels, w * h / 200);
    EXPECT_GT(icon_pixels, w * h / 400);
    EXPECT_LT(icon_pixels, w * h / 50);
    EXPECT_EQ(Count(nullptr, kScreen, kScreen, cyan), 0);
    EXPECT_EQ(Count(nullptr, kScreen, kScreen, engine::Color::white()), 0);

    // Zoomed out twice as far, the icon keeps its size on the map.
    map->SetZoom(120);
    Frame(2);
    EXPECT_NEAR(Count(target, w, h, engine::Color::white()), icon_pixels, icon_pixels / 5);
}

}  // namespace
}  // namespace game
