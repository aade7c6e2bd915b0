#include "minimap/minimap_camera_follow.h"

#include <gtest/gtest.h>

#include <limits>

#include "minimap/minimap_marker_simple.h"
#include "minimap/minimap_player_arrow_ui.h"
#include "minimap/minimap_test_scene.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace game {
namespace {

using minimap_test::GameObject;
using minimap_test::Vector3;

class MinimapCameraTest : public minimap_test::MinimapTest {
  protected:
    GameObject* MakeTruck(Vector3 at, float yaw) {
        GameObject* truck = world().CreateObject("Truck");
        truck->transform()->SetPosition(at);
        truck->transform()->SetEulerAngles({0, yaw, 0});
        return truck;
    }
};

TEST_F(MinimapCameraTest, CreationMakesTheCameraOrthographicWithTheClampedSize) {
    struct Case {
        float ortho, shown;
    };
    // With limits of 10 and 200, 60 passes unchanged, 300 comes down to 200 and 2 goes up to 10.
    for (const Case k : {Case{60, 60}, Case{300, 200}, Case{2, 10}}) {
        // The size is set through the callback because the camera takes it over when the component
        // is created; setting the field afterwards would not reach the camera.
        MinimapCameraFollow* m =
            MakeMinimap([&](MinimapCameraFollow& f) { f.orthoSize = k.ortho; });
        EXPECT_TRUE(m->camera()->orthographic);
        EXPECT_FLOAT_EQ(m->camera()->orthographicSize, k.shown);
        EXPECT_FLOAT_EQ(m->orthoSize, k.ortho) << "orthoSize keeps its value until SetZoom";
    }
}

TEST_F(MinimapCameraTest, SetZoomAndZoomDeltaStayWithinTheLimits) {
    MinimapCameraFollow* m = MakeMinimap();
    struct Case {
        float size, shown;
    };
    for (const Case k : {Case{5, 10}, Case{500, 200}, Case{42, 42}}) {
        m->SetZoom(k.size);
        EXPECT_FLOAT_EQ(m->camera()->orthographicSize, k.shown);
        // Unlike creation, SetZoom also writes the clamped size back to orthoSize.
        EXPECT_FLOAT_EQ(m->orthoSize, k.shown);
    }
    // The last case left the size at 42: 42 - 40 = 2 is raised to 10, and the next step counts
    // from that 10, giving 35.
    m->ZoomDelta(-40);
    EXPECT_FLOAT_EQ(m->camera()->orthographicSize, 10);
    m->ZoomDelta(25);
    EXPECT_FLOAT_EQ(m->camera()->orthographicSize, 35);
}

TEST_F(MinimapCameraTest, ANonFiniteZoomIsRefusedAndLogged) {
    MinimapCameraFollow* m = MakeMinimap();
    engine::LogCapture log;
    m->SetZoom(std::numeric_limits<float>::quiet_NaN());
    // 60 plus infinity is infinite, so SetZoom refuses the sum and logs the second warning.
    m->ZoomDelta(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(m->camera()->orthographicSize, 60);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
}

TEST_F(MinimapCameraTest, FollowsTheTargetAtTheFixedHeightTurningWithItsHeading) {
    GameObject* truck = MakeTruck({30, 80, -20}, 35);
    MinimapCameraFollow* m = MakeMinimap();
    m->SetTarget(truck);
    Frame(120);
    const Vector3 p = m->transform()->position();
    EXPECT_NEAR(p.x, 30, 0.01f);
    EXPECT_NEAR(p.z, -20, 0.01f);
    EXPECT_NEAR(p.y, 50, 0.01f) << "clampYToHeight: the height itself, above ground or not";
    const Vector3 e = m->transform()->EulerAngles();
    EXPECT_NEAR(e.x, 90, 0.01f);
    EXPECT_NEAR(e.y, 35, 0.5f);

    m->clampYToHeight = false;
    m->playerUp = false;
    Frame(120);
    EXPECT_NEAR(m->transform()->position().y, 130, 0.01f);
    EXPECT_NEAR(engine::math::Angle(m->transform()->rotation(), engine::math::Euler(90, 0, 0)), 0,
                0.5f);
}

TEST_F(MinimapCameraTest, ZeroFollowSmoothPracticallyStandsStill) {
    GameObject* truck = MakeTruck({100, 0, 0}, 0);
    // A rate of 0 is raised to 0.0001, a smoothing time of 10000, so 60 frames hardly move the
    // camera towards x = 100.
    MinimapCameraFollow* m = MakeMinimap([&](MinimapCameraFollow& f) { f.followSmooth = 0; });
    m->SetTarget(truck);
    Frame(60);
    EXPECT_LT(m->transform()->position().x, 0.1f);
}

TEST_F(MinimapCameraTest, WithoutATargetOrACameraNothingBreaks) {
    MinimapCameraFollow* m = MakeMinimap();
    m->transform()->SetPosition({1, 2, 3});
    Frame(10);
    EXPECT_EQ(m->transform()->position(), Vector3(1, 2, 3));

    engine::LogCapture log;
    MinimapCameraFollow* bare = MakeMinimap([](MinimapCameraFollow&) {}, /*with_camera=*/false);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    bare->SetZoom(500);
    EXPECT_FLOAT_EQ(bare->orthoSize, 200);
    bare->SetTarget(MakeTruck({5, 0, 5}, 0));
    Frame(120);
    EXPECT_NEAR(bare->transform()->position().x, 5, 0.01f);
}

TEST_F(MinimapCameraTest, AMarkerSitsAboveItsParentFlatAndScalesWithTheZoom) {
    MinimapCameraFollow* m = MakeMinimap();
    GameObject* zone = world().CreateObject("Zone");
    zone->transform()->SetPosition({10, 1, 20});
    zone->transform()->SetEulerAngles({0, 70, 0});
    GameObject* icon = world().CreateObject("Icon", zone->transform());
    auto* marker = icon->AddComponent<MinimapMarkerSimple>();
    EXPECT_EQ(marker->minimapCamera.get(), m->camera()) << "found at creation";
    EXPECT_EQ(icon->layer(), test.project().NameToLayer("MinimapIcon"));
    EXPECT_EQ(zone->layer(), 0) << "only the icon's own object changes layer";

    struct Case {
        float size, scale;
    };
    for (const Case k : {Case{60, 1}, Case{120, 2}, Case{30, 0.5f}}) {
        m->SetZoom(k.size);
        Frame();
        EXPECT_NEAR(icon->transform()->LocalScale().x, k.scale, 1e-4f);
        EXPECT_NEAR(icon->transform()->LocalScale().z, k.scale, 1e-4f);
    }
    const Vector3 p = icon->transform()->position();
    EXPECT_NEAR(glm::distance(p, Vector3(10, 4, 20)), 0, 1e-3f);
    EXPECT_NEAR(engine::math::Angle(icon->transform()->rotation(), engine::math::Euler(90, 0, 0)),
                0, 0.1f)
        << "flat, and not turned with its parent";

    marker->matchMinimapYaw = true;
    m->transform()->SetEulerAngles({90, 45, 0});
    Frame();
    // The camera keeps its own rotation without a target; the icon takes its yaw.
    EXPECT_NEAR(engine::math::Angle(icon->transform()->rotation(), engine::math::Euler(90, 45, 0)),
                0, 0.1f);
}

TEST_F(MinimapCameraTest, AMarkerWithoutParentOnlyTurnsAndScales) {
    MinimapCameraFollow* m = MakeMinimap();
    GameObject* icon = world().CreateObject("Icon");
    icon->transform()->SetPosition({3, 4, 5});
    icon->transform()->SetEulerAngles({20, 0, 0});
    auto* marker = icon->AddComponent<MinimapMarkerSimple>();
    marker->faceTopDown = false;
    m->SetZoom(120);
    Frame();
    EXPECT_EQ(icon->transform()->position(), Vector3(3, 4, 5));
    EXPECT_NEAR(icon->transform()->EulerAngles().x, 20, 0.01f) << "keeps its own pitch";
    EXPECT_NEAR(icon->transform()->LocalScale().x, 2, 1e-4f);

    marker->minimapCamera = nullptr;
    m->SetZoom(30);
    Frame();
    EXPECT_NEAR(icon->transform()->LocalScale().x, 2, 1e-4f) << "no camera: the scale stays";
}

TEST_F(MinimapCameraTest, TheArrowTurnsClockwiseAsTheTruckTurnsRight) {
    GameObject* canvas = world().CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    GameObject* go = world().CreateObject("Arrow", canvas->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    auto* arrow = go->AddComponent<MinimapPlayerArrowUI>();
    Frame();
    EXPECT_NEAR(engine::math::Angle(rt->LocalRotation(), engine::math::Identity()), 0, 1e-3f)
        << "no player: it stands still";

    GameObject* truck = MakeTruck({0, 0, 0}, 30);
    arrow->SetPlayer(truck);
    Frame();
    EXPECT_NEAR(engine::math::Angle(rt->LocalRotation(), engine::math::Euler(0, 0, -30)), 0, 0.01f);
    arrow->northUp = false;
    Frame();
    EXPECT_NEAR(engine::math::Angle(rt->LocalRotation(), engine::math::Identity()), 0, 1e-3f);
    engine::Destroy(truck);
    arrow->northUp = true;
    Frame();
    EXPECT_NEAR(engine::math::Angle(rt->LocalRotation(), engine::math::Identity()), 0, 1e-3f);
}

}  // namespace
}  // namespace game
