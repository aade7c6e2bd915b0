// The minimap as the player sees it, drawn for real: the arrow at its centre points where the
// truck goes on the map, whichever way the truck heads, and the map is north-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/gl_context.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/uidraw/ui_renderer.h"
#include "progress/selected_truck_store.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

constexpr int kWidth = 1280, kHeight = 720;

struct Pixel {
    int x, y;
};

class TownMinimapDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!engine::GlContext::SharedOffscreen(kWidth, kHeight, &why))
            GTEST_SKIP() << "no offscreen OpenGL context: " << why;
        device = engine::RenderDevice::Create(&why);
        ASSERT_TRUE(device) << why;
        render().SetScreenSize(kWidth, kHeight);
        render().AttachDevice(device.get());
        input.SetScreen(kWidth, kHeight);
        engine::UiRenderer::Install(test.engine());
        SelectedTruckStore::Save("rusa_bak", 0);
        ASSERT_TRUE(test.LoadScene("Town"));
        test.Step(3);
        truck = test.world().FindWithTag("Player");
        ASSERT_NE(truck, nullptr);
        map = test.world().FindByName("Minimap");
        ASSERT_NE(map, nullptr);
        // Held still wherever the test puts it.
        if (auto* body = truck->GetComponent<engine::Rigidbody>())
            body->isKinematic = true;

        // A magenta block on the map's road layer, placed ahead of the truck by Face().
        marker = test.world().CreateObject("Ahead");
        marker->SetLayer(test.project().NameToLayer("Road"));
        marker->transform()->SetLocalScale({7, 1, 7});
        marker->AddComponent<engine::MeshFilter>()->sharedMesh =
            engine::Mesh::Builtin(engine::PrimitiveType::Cube);
        auto* paint = engine::NewAsset<engine::Material>(engine::Shader::Find("Unlit"));
        paint->SetColor(engine::Color(1, 0, 1, 1));
        marker->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(paint);
    }
    void TearDown() override {
        if (device) {
            test.world().DestroyAll();
            test.Step();
            render().AttachDevice(nullptr);
        }
    }
    engine::RenderSystem& render() { return test.engine().GetService<engine::RenderSystem>(); }

    // The truck at its spawn point turned to `yaw` (nose up by `pitch`, leaning by `roll`, as on
    // a slope or a kerb), the block 20 m ahead of it above the map's icons; a second of frames
    // drawn.
    void Face(float yaw, float pitch = 0, float roll = 0) {
        const Vector3 at = spawn;
        truck->transform()->SetPosition(at);
        truck->transform()->SetRotation(engine::math::Euler(pitch, yaw, roll));
        const Vector3 ahead = truck->transform()->forward();
        marker->transform()->SetPosition(at + Vector3(ahead.x, 0, ahead.z) * 20.0f +
                                         Vector3(0, 6, 0));
        test.StepSeconds(1);
        ASSERT_TRUE(render().ReadTarget(nullptr, {0, 0, kWidth, kHeight}, &pixels));
    }
    // Screen pixels (from the lower left) inside the map panel for which `is` holds.
    template <class Test>
    std::vector<Pixel> InMap(Test is) const {
        const auto c = map->GetComponent<engine::RectTransform>()->GetWorldCorners();
        std::vector<Pixel> found;
        for (int y = std::max(0, static_cast<int>(c[0].y));
             y < std::min(kHeight, static_cast<int>(c[2].y)); ++y)
            for (int x = std::max(0, static_cast<int>(c[0].x));
                 x < std::min(kWidth, static_cast<int>(c[2].x)); ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
                if (is(p[0], p[1], p[2]))
                    found.push_back({x, y});
            }
        return found;
    }
    Vector2 MapCentre() const {
        const auto c = map->GetComponent<engine::RectTransform>()->GetWorldCorners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    static Vector2 Mean(const std::vector<Pixel>& set) {
        Vector2 sum(0);
        for (const Pixel& p : set)
            sum += Vector2(p.x, p.y);
        return sum / static_cast<float>(std::max<size_t>(set.size(), 1));
    }
    // Where an arrow shape points: along its long axis (the main axis of its pixels' spread),
    // towards its narrower end (a head's point, against a shaft's or a back's full width); and
    // how well that axis stands out: the spread across it as a fraction of the spread along it.
    // A triangle with equal sides spreads alike every way, and so reads three ways (near 1).
    struct Pointing {
        float angle;
        float spread_across;
    };
    static Pointing PointingOf(const std::vector<Pixel>& set) {
        const Vector2 mid = Mean(set);
        float xx = 0, yy = 0, xy = 0;
        for (const Pixel& p : set) {
            const Vector2 d = Vector2(p.x, p.y) - mid;
            xx += d.x * d.x;
            yy += d.y * d.y;
            xy += d.x * d.y;
        }
        const float half = (xx - yy) / 2, root = std::sqrt(half * half + xy * xy);
        const float along = (xx + yy) / 2 + root, across = (xx + yy) / 2 - root;
        const float axis = std::atan2(2 * xy, xx - yy) / 2;
        const Vector2 d(std::cos(axis), std::sin(axis));
        float lo = 1e9f, hi = -1e9f;
        for (const Pixel& p : set) {
            const float at = glm::dot(Vector2(p.x, p.y) - mid, d);
            lo = std::min(lo, at);
            hi = std::max(hi, at);
        }
        // Pixels within the last fifth of the length at either end.
        const float band = (hi - lo) / 5;
        int at_lo = 0, at_hi = 0;
        for (const Pixel& p : set) {
            const float at = glm::dot(Vector2(p.x, p.y) - mid, d);
            at_lo += at < lo + band;
            at_hi += at > hi - band;
        }
        const float angle = axis * engine::math::kRad2Deg + (at_hi <= at_lo ? 0 : 180);
        return {angle, across / std::max(along, 1e-6f)};
    }
    static float AngleOf(Vector2 v) { return engine::math::Atan2Deg(v.y, v.x); }

    std::unique_ptr<engine::RenderDevice> device;
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    GameObject* truck = nullptr;
    GameObject* map = nullptr;
    GameObject* marker = nullptr;
    Vector3 spawn{};
    std::vector<uint8_t> pixels;
};

TEST_F(TownMinimapDrawing, TheArrowPointsWhereTheTruckGoesOnANorthUpMap) {
    spawn = truck->transform()->position();
    const auto arrow = [](int r, int g, int b) { return r > 180 && g > 30 && g < 130 && b < 110; };
    const auto magenta = [](int r, int g, int b) { return r > 180 && b > 180 && g < 90; };
    struct Heading {
        float yaw, pitch, roll;
    };
    for (const auto [yaw, pitch, roll] :
         {Heading{0, 0, 0}, Heading{30, 0, 0}, Heading{60, 0, 0}, Heading{90, 0, 0},
          Heading{135, 0, 0}, Heading{180, 0, 0}, Heading{225, 0, 0}, Heading{270, 0, 0},
          Heading{330, 0, 0}, Heading{60, -10, 8}, Heading{200, 6, -12}}) {
        SCOPED_TRACE("yaw " + std::to_string(yaw) + ", pitch " + std::to_string(pitch) + ", roll " +
                     std::to_string(roll));
        Face(yaw, pitch, roll);
        // North-up: ahead shows at (sin yaw, cos yaw) on the screen, y up.
        const std::vector<Pixel> ahead = InMap(magenta);
        ASSERT_GT(ahead.size(), 20u) << "the block ahead is not on the map";
        const float on_map = AngleOf(Mean(ahead) - MapCentre());
        EXPECT_LT(std::abs(engine::math::DeltaAngle(on_map, 90 - yaw)), 8) << on_map;

        // The arrow, around the map's middle, points at it.
        std::vector<Pixel> tip;
        for (const Pixel& p : InMap(arrow))
            if (glm::distance(Vector2(p.x, p.y), MapCentre()) < 40)
                tip.push_back(p);
        ASSERT_GT(tip.size(), 30u) << "no arrow at the map's middle";
        const Pointing arrow_points = PointingOf(tip);
        EXPECT_LT(std::abs(engine::math::DeltaAngle(arrow_points.angle, on_map)), 12)
            << "arrow " << arrow_points.angle << ", map " << on_map;
        EXPECT_LT(arrow_points.spread_across, 0.6f) << "the arrow reads more than one way";
    }
}

}  // namespace
}  // namespace game
