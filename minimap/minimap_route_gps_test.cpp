#include "minimap/minimap_route_gps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "minimap/minimap_test_scene.h"
#include "missions/mission_manager.h"
#include "missions/mission_trigger.h"
#include "platform/core/log.h"
#include "platform/nav/nav_mesh_data.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_test_scene.h"
#include "platform/physics/box_collider.h"
#include "platform/scene/time.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using minimap_test::GameObject;
using minimap_test::Vector3;

// The navigation tests' U of floor strips (west x -20..-10, north z 10..20, east x 10..20) with
// a solid ground box under each strip on the "Road" layer, a mission manager, a truck tagged
// "Player" and the route line.
class RouteTest : public minimap_test::MinimapTest {
  protected:
    void SetUp() override {
        std::string tile, error;
        ASSERT_TRUE(engine::BuildNavMeshTile(engine::nav_test::Layout(),
                                             engine::nav_test::LayoutSettings(), &tile, &error))
            << error;
        data = engine::NavMeshData::FromTile(std::move(tile), &error);
        ASSERT_NE(data, nullptr) << error;
        GameObject* nav = world().CreateObject("Navigation");
        nav->SetActive(false);
        surface = nav->AddComponent<engine::NavMeshSurface>();
        surface->navMeshData = data.get();
        nav->SetActive(true);
        const int road = test.project().NameToLayer("Road");
        for (const auto& s :
             {engine::nav_test::kWest, engine::nav_test::kNorth, engine::nav_test::kEast}) {
            GameObject* ground = world().CreateObject("Ground");
            ground->SetLayer(road);
            ground->transform()->SetPosition({(s.x0 + s.x1) / 2, -0.5f, (s.z0 + s.z1) / 2});
            ground->AddComponent<engine::BoxCollider>()->size = {s.x1 - s.x0, 1, s.z1 - s.z0};
        }
        manager = world().CreateObject("Missions")->AddComponent<MissionManager>();
        truck = world().CreateObject("Truck");
        truck->SetTag("Player");
        truck->transform()->SetPosition({-15, 0, -15});
    }

    MissionDefinition* MakeMission(const std::string& title) {
        auto mission = std::make_unique<MissionDefinition>();
        mission->title = title;
        mission->requireTruckToHaveAnchor = false;
        missions.push_back(std::move(mission));
        return missions.back().get();
    }
    GameObject* MakeZone(MissionDefinition* mission, MissionTriggerType type, Vector3 at,
                         bool active = true) {
        GameObject* go = world().CreateObject(std::string(EnumName(type)) + " " + mission->title);
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {4, 2, 4};
        auto* zone = go->AddComponent<MissionTrigger>();
        zone->mission = mission;
        zone->triggerType = type;
        go->SetActive(active);
        return go;
    }
    MinimapRouteGPS* MakeRoute(
        MinimapRouteGPS::RouteVisibility visibility = MinimapRouteGPS::RouteVisibility::Always,
        bool with_line = true) {
        GameObject* go = world().CreateObject("Route");
        go->SetActive(false);
        if (with_line)
            go->AddComponent<engine::LineRenderer>();
        auto* route = go->AddComponent<MinimapRouteGPS>();
        route->visibility = visibility;
        go->SetActive(true);
        return route;
    }
    static const std::vector<Vector3>& Points(MinimapRouteGPS* r) { return r->line()->positions(); }
    static float Flat(Vector3 a, Vector3 b) {
        return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
    }
    void ExpectAlongTheU(MinimapRouteGPS* route, Vector3 from, Vector3 to) {
        const auto& p = Points(route);
        ASSERT_GE(p.size(), 2u);
        EXPECT_LT(Flat(p.front(), from), 1.5f);
        EXPECT_LT(Flat(p.back(), to), 1.5f);
        for (const Vector3& q : p) {
            EXPECT_TRUE(engine::nav_test::kWest.Holds(q, 0.5f) ||
                        engine::nav_test::kNorth.Holds(q, 0.5f) ||
                        engine::nav_test::kEast.Holds(q, 0.5f))
                << q.x << ", " << q.z;
            EXPECT_NEAR(q.y, 0.2f, 0.15f) << "lifted above the mesh";
        }
    }

    std::unique_ptr<engine::NavMeshData> data;
    engine::NavMeshSurface* surface = nullptr;
    MissionManager* manager = nullptr;
    GameObject* truck = nullptr;
    std::vector<std::unique_ptr<MissionDefinition>> missions;
};

// No frame is stepped: all of this has to be done by Awake, during MakeRoute.
TEST_F(RouteTest, CreationSetsUpTheLineOnItsLayer) {
    MinimapRouteGPS* route = MakeRoute();
    engine::LineRenderer* lr = route->line();
    EXPECT_TRUE(lr->useWorldSpace);
    EXPECT_FLOAT_EQ(lr->startWidth, 0.8f);
    EXPECT_FLOAT_EQ(lr->endWidth, 0.8f);
    EXPECT_EQ(lr->numCapVertices, 4);
    EXPECT_EQ(lr->numCornerVertices, 4);
    EXPECT_EQ(lr->textureMode, engine::LineTextureMode::Stretch);
    EXPECT_EQ(route->gameObject()->layer(), test.project().NameToLayer("MinimapRoute"));
}

TEST_F(RouteTest, WithoutAMissionTheLineLeadsAlongTheMeshToTheNearestActivePickup) {
    MissionDefinition* a = MakeMission("A");
    MissionDefinition* b = MakeMission("B");
    MakeZone(a, MissionTriggerType::Pickup, {15, 0, -15});
    MakeZone(b, MissionTriggerType::Pickup, {-15, 0, 18}, /*active=*/false);  // nearer, inactive
    MakeZone(b, MissionTriggerType::Dropoff, {-15, 0, 0});                    // nearest, no pickup
    MinimapRouteGPS* route = MakeRoute();
    Frame();  // the first frame refreshes at once
    ExpectAlongTheU(route, {-15, 0, -15}, {15, 0, -15});
    bool went_north = false;
    // Both ends are at z = -15 on opposite strips, so a point with z above 10 can only come from a
    // path that goes round by the north strip.
    for (const Vector3& q : Points(route))
        went_north |= q.z > 10;
    EXPECT_TRUE(went_north) << "round the gap, not across it";
}

TEST_F(RouteTest, OfEqualDistancesTheFirstListedPickupWinsAndAHiddenMarkerStillCounts) {
    MissionDefinition* a = MakeMission("A");
    MissionDefinition* b = MakeMission("B");
    // The truck is at z = -15, so the zones at 5 and -35 are both exactly 20 m away and the order
    // of the list decides.
    GameObject* first = MakeZone(a, MissionTriggerType::Pickup, {-15, 0, 5});
    MakeZone(b, MissionTriggerType::Pickup, {-15, 0, -35});
    GameObject* marker = world().CreateObject("Marker", first->transform());
    first->GetComponent<MissionTrigger>()->visualRoot = marker;
    // Only the zone's own object has to be active; hiding what it displays must not remove it from
    // the choice.
    marker->SetActive(false);
    MinimapRouteGPS* route = MakeRoute();
    Frame();
    EXPECT_EQ(route->currentTarget(), first->transform());
}

TEST_F(RouteTest, AStartedMissionTurnsTheLineToItsDropoffOneIntervalLater) {
    MissionDefinition* a = MakeMission("A");
    MakeZone(a, MissionTriggerType::Pickup, {15, 0, -15});
    GameObject* drop = MakeZone(a, MissionTriggerType::Dropoff, {-15, 0, 15}, /*active=*/false);
    MinimapRouteGPS* route = MakeRoute();
    Frame();
    truck->transform()->SetPosition({15, 0, -12});
    ASSERT_TRUE(manager->TryStartMission(a, truck));
    EXPECT_EQ(route->currentTarget(), drop->transform()) << "found while inactive";
    Frame(29);  // just under 0.5 s: the old line stays
    EXPECT_LT(Flat(Points(route).back(), {15, 0, -15}), 1.5f);
    Frame(2);
    ExpectAlongTheU(route, {15, 0, -12}, {-15, 0, 15});

    ASSERT_TRUE(manager->TryCompleteMission());
    Frame(29);
    EXPECT_LT(Flat(Points(route).back(), {-15, 0, 15}), 1.5f) << "until the next refresh";
    Frame(2);
    ExpectAlongTheU(route, {15, 0, -12}, {15, 0, -15});
}

TEST_F(RouteTest, AfterPickupOnlyShowsTheLineOnlyDuringAMission) {
    MissionDefinition* a = MakeMission("A");
    MakeZone(a, MissionTriggerType::Pickup, {15, 0, -15});
    MakeZone(a, MissionTriggerType::Dropoff, {-15, 0, 15});
    MinimapRouteGPS* route = MakeRoute(MinimapRouteGPS::RouteVisibility::AfterPickupOnly);
    route->logDebug = true;
    LogCapture log;
    Frame();
    EXPECT_EQ(route->line()->PositionCount(), 0);
    EXPECT_TRUE(log.Has(LogLevel::Info,
                        "[MinimapRouteGPS] AfterPickupOnly: belum ada misi aktif → hide line."));
    ASSERT_TRUE(manager->TryStartMission(a, truck));
    Frame(31);
    ExpectAlongTheU(route, {-15, 0, -15}, {-15, 0, 15});
    EXPECT_TRUE(log.HasContaining(LogLevel::Info, "[MinimapRouteGPS] Path OK: "));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[MinimapRouteGPS] OnMissionStarted → target dropoff."));
}

TEST_F(RouteTest, WithoutTruckOrTargetTheLineIsEmpty) {
    MinimapRouteGPS* route = MakeRoute();
    route->logDebug = true;
    LogCapture log;
    Frame();
    EXPECT_EQ(route->line()->PositionCount(), 0) << "no pickup zone";
    EXPECT_TRUE(
        log.Has(LogLevel::Info, "[MinimapRouteGPS] Player/Target belum ter-bind → hide line."));
    MakeZone(MakeMission("A"), MissionTriggerType::Pickup, {15, 0, -15});
    engine::Destroy(truck);
    Frame(31);
    EXPECT_EQ(route->line()->PositionCount(), 0) << "the truck is gone";
}

TEST_F(RouteTest, TheLineIsRebuiltOnlyWhenAnEndHasMoved) {
    MakeZone(MakeMission("A"), MissionTriggerType::Pickup, {-15, 0, 15});
    MinimapRouteGPS* route = MakeRoute();
    route->logDebug = true;
    Frame();
    const std::vector<Vector3> before = Points(route);
    ASSERT_FALSE(before.empty());
    surface->SetEnabled(false);  // nothing to query any more
    truck->transform()->SetPosition({-15, 0, -14.5f});
    Frame(31);
    EXPECT_EQ(Points(route), before) << "half a metre: not recomputed, whatever the mesh";

    LogCapture log;
    truck->transform()->SetPosition({-15, 0, -13});
    Frame(31);
    EXPECT_EQ(route->line()->PositionCount(), 0);
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[MinimapRouteGPS] SamplePosition FROM gagal (after fallback)."));
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[MinimapRouteGPS] BuildPath gagal. Pastikan FROM/TO reachable (coba "
                        "naikkan sampleMaxDistance / cek NavMesh)."));
    surface->SetEnabled(true);
    Frame(31);
    ExpectAlongTheU(route, {-15, 0, -13}, {-15, 0, 15});
}

TEST_F(RouteTest, TheTruckIsMovedAlongItsRouteAndTheLineFollows) {
    MakeZone(MakeMission("A"), MissionTriggerType::Pickup, {15, 0, -15});
    MinimapRouteGPS* route = MakeRoute();
    Frame();
    for (const Vector3 at :
         {Vector3(-15, 0, 0), Vector3(-15, 0, 15), Vector3(0, 0, 15), Vector3(15, 0, 10)}) {
        truck->transform()->SetPosition(at);
        Frame(30);
        ExpectAlongTheU(route, at, {15, 0, -15});
    }
}

TEST_F(RouteTest, LongSegmentsAreSplitIntoEqualPieces) {
    struct Case {
        float length;
        float max_segment;
        size_t points;
    };
    // The path runs straight down the west strip: its two corners are the ends.
    for (const Case k : {Case{7, 3, 4}, Case{3, 3, 2}, Case{7, 0, 2}, Case{7, -1, 2},
                         Case{7, std::numeric_limits<float>::quiet_NaN(), 2},
                         Case{7, std::numeric_limits<float>::infinity(), 2}}) {
        SCOPED_TRACE(std::to_string(k.length) + " m by " + std::to_string(k.max_segment));
        truck->transform()->SetPosition({-15, 0, -10});
        GameObject* zone =
            MakeZone(MakeMission("A"), MissionTriggerType::Pickup, {-15, 0, -10 + k.length});
        MinimapRouteGPS* route = MakeRoute();
        route->maxSegment = k.max_segment;
        Frame();
        const auto& p = Points(route);
        ASSERT_EQ(p.size(), k.points);
        for (size_t i = 1; i < p.size(); ++i)
            EXPECT_NEAR(glm::distance(p[i - 1], p[i]), k.length / static_cast<float>(p.size() - 1),
                        0.2f);
        engine::Destroy(route->gameObject());
        engine::Destroy(zone);
    }
}

TEST_F(RouteTest, AVeryShortStepIsCappedAndStillEndsAtTheTarget) {
    MakeZone(MakeMission("A"), MissionTriggerType::Pickup, {15, 0, -15});
    MinimapRouteGPS* route = MakeRoute();
    // The path would want millions of pieces. The first segment takes all the room except one
    // point for each later corner, so the total comes to exactly kMaxPoints: with four corners, 1
    // + 2045 + 1 + 1 = 2048.
    route->maxSegment = 1e-6f;
    Frame();
    const auto& p = Points(route);
    EXPECT_EQ(p.size(), static_cast<size_t>(MinimapRouteGPS::kMaxPoints));
    EXPECT_LT(Flat(p.back(), {15, 0, -15}), 1.5f);
}

TEST_F(RouteTest, EndsOffTheMeshArePlacedByTheDownwardRayOrTheRings) {
    MakeZone(MakeMission("A"), MissionTriggerType::Pickup, {-15, 0, 15});
    MinimapRouteGPS* route = MakeRoute();
    route->logDebug = true;
    truck->transform()->SetPosition({-15, 70, -15});  // far above: the ray finds the road
    Frame();
    ExpectAlongTheU(route, {-15, 0, -15}, {-15, 0, 15});

    // Beside the road: the first probe of the first ring, 13.3 m towards +x, lands on it.
    truck->transform()->SetPosition({-30, 70, 0});
    Frame(31);
    ExpectAlongTheU(route, {-16.67f, 0, 0}, {-15, 0, 15});

    LogCapture log;
    truck->transform()->SetPosition({-120, 70, 0});  // nothing within reach
    Frame(31);
    EXPECT_EQ(route->line()->PositionCount(), 0);
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "[MinimapRouteGPS] SamplePosition FROM gagal (after fallback)."));
}

TEST_F(RouteTest, AtTimeScaleZeroTheLineDoesNotRefresh) {
    MakeZone(MakeMission("A"), MissionTriggerType::Pickup, {-15, 0, 15});
    MinimapRouteGPS* route = MakeRoute();
    Frame();
    const std::vector<Vector3> before = Points(route);
    engine::Time::SetTimeScale(0);
    truck->transform()->SetPosition({15, 0, -15});
    Frame(120);
    EXPECT_EQ(Points(route), before);
    engine::Time::SetTimeScale(1);
}

TEST_F(RouteTest, WithoutALineRendererTheRouteIsStillComputedAndNothingBreaks) {
    MakeZone(MakeMission("A"), MissionTriggerType::Pickup, {-15, 0, 15});
    // Capturing starts before MakeRoute because the warning is written in Awake.
    LogCapture log;
    MinimapRouteGPS* route = MakeRoute(MinimapRouteGPS::RouteVisibility::Always, false);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "has no LineRenderer"));
    Frame();
    // Reads the component's own points, since the Points helper goes through line(), which is null
    // here.
    EXPECT_GE(route->points().size(), 2u);
    EXPECT_EQ(route->line(), nullptr);
}

TEST_F(RouteTest, ADisabledRouteKeepsItsPointsAndStopsListening) {
    MissionDefinition* a = MakeMission("A");
    MakeZone(a, MissionTriggerType::Pickup, {-15, 0, 15});
    MakeZone(a, MissionTriggerType::Dropoff, {15, 0, -15});
    MinimapRouteGPS* route = MakeRoute();
    Frame();
    const std::vector<Vector3> before = Points(route);
    const size_t listening = manager->onMissionStarted.CodeListenerCount();
    route->SetEnabled(false);
    EXPECT_EQ(manager->onMissionStarted.CodeListenerCount(), listening - 1);
    ASSERT_TRUE(manager->TryStartMission(a, truck));
    Frame(60);
    EXPECT_EQ(Points(route), before);
}

}  // namespace
}  // namespace game
