// The minimap in the town as the assets folder holds it: the route line from the truck to a
// real pickup zone and, once its mission runs, to its drop-off, along the roads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minimap/minimap_camera_follow.h"
#include "minimap/minimap_marker_simple.h"
#include "minimap/minimap_route_gps.h"
#include "missions/mission_manager.h"
#include "missions/mission_trigger.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "progress/selected_truck_store.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vector3;

class TownMinimap : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::LogCapture log;
        // Has to come before the scene loads: with no selection stored the town logs a warning,
        // and the loop below turns warnings into failures.
        SelectedTruckStore::Save("rusa_bak", 0);  // as the garage leaves it
        ASSERT_TRUE(test.LoadScene("Town"));
        test.Step();
        // Reports the captured warnings one by one without ending the set-up, so a single run
        // shows them all. The capture ends with SetUp and does not cover the test bodies.
        for (const auto& line : log.Lines(engine::LogLevel::Warning))
            ADD_FAILURE() << line;
        route = test.world().FindFirst<MinimapRouteGPS>(true);
        ASSERT_NE(route, nullptr);
        truck = test.world().FindWithTag("Player");
        ASSERT_NE(truck, nullptr);
        // NameToLayer gives an index but the raycast takes a mask, hence the shift: layer 8 would
        // become 256.
        road = 1 << test.project().NameToLayer("Road");
    }

    // The Road-layer collider straight under a point.
    std::string SurfaceUnder(Vector3 p) const {
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(p + Vector3(0, 50, 0), {0, -1, 0}, hit, 100, road,
                                      engine::QueryTriggerInteraction::Ignore))
            return "nothing";
        return hit.collider->gameObject()->name();
    }
    static float Flat(Vector3 a, Vector3 b) {
        return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
    }
    // The line runs from the truck to the target over the asphalt, every point of it.
    void ExpectRoute(Vector3 target, const std::string& what) {
        const std::vector<Vector3>& p = route->line()->positions();
        ASSERT_GE(p.size(), 2u) << what;
        EXPECT_LT(Flat(p.front(), truck->transform()->position()), 12) << what;
        EXPECT_LT(Flat(p.back(), target), 12) << what;
        for (size_t i = 0; i < p.size(); ++i)
            EXPECT_EQ(SurfaceUnder(p[i]), "Asphalt") << what << " point " << i;
    }
    void MoveTruck(Vector3 to) {
        truck->transform()->SetPosition(to);
        if (auto* body = truck->GetComponent<engine::Rigidbody>())
            body->SetVelocity({0, 0, 0});
    }
    MissionTrigger* NearestPickup() {
        MissionTrigger* best = nullptr;
        for (MissionTrigger* zone : test.world().FindAll<MissionTrigger>(true))
            if (zone->triggerType == MissionTriggerType::Pickup &&
                zone->gameObject()->ActiveInHierarchy() &&
                (!best ||
                 glm::distance(zone->transform()->position(), truck->transform()->position()) <
                     glm::distance(best->transform()->position(), truck->transform()->position())))
                best = zone;
        return best;
    }

    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    MinimapRouteGPS* route = nullptr;
    GameObject* truck = nullptr;
    int road = 0;
};

TEST_F(TownMinimap, TheMapFollowsTheTruckFromAbove) {
    auto* map = test.world().FindFirst<MinimapCameraFollow>(true);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->target.get(), truck->transform());
    test.StepSeconds(1);
    EXPECT_LT(Flat(map->transform()->position(), truck->transform()->position()), 0.5f);
    // Flat leaves height out, so it is checked on its own: 50 in world units, not 50 above the
    // truck.
    EXPECT_NEAR(map->transform()->position().y, 50, 0.01f);
}

TEST_F(TownMinimap, TheLineLeadsAlongTheRoadsToAPickupThenToItsDropoff) {
    MissionTrigger* pickup = NearestPickup();
    if (!pickup)
        GTEST_SKIP() << "the town has no mission zones yet";
    // The route is refreshed at intervals, not at once, so each change of target or truck position
    // below is also followed by 0.6 s of frames before the line is read.
    test.StepSeconds(0.6f);
    EXPECT_EQ(route->currentTarget(), pickup->transform());
    ExpectRoute(pickup->transform()->position(), "to the pickup");

    // Moved elsewhere, the truck gets a new line from where it stands at the next refresh.
    const Vector3 start = truck->transform()->position();
    MoveTruck(start + Vector3(0, 0, 40));
    test.StepSeconds(0.6f);
    // The target is read back from the route and not taken from `pickup`, since another zone may
    // be nearer to the truck's new place.
    ExpectRoute(route->currentTarget()->position(), "after the truck moved");

    MissionManager* manager = MissionManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->TryStartMission(pickup->mission.get(), truck));
    MissionTrigger* drop = nullptr;
    // Matching on the mission ties the drop-off to the pickup just used. The loop does not stop at
    // a match, so the last one found is kept.
    for (MissionTrigger* zone : test.world().FindAll<MissionTrigger>(true))
        if (zone->triggerType == MissionTriggerType::Dropoff && zone->mission == pickup->mission)
            drop = zone;
    ASSERT_NE(drop, nullptr);
    test.StepSeconds(0.6f);
    EXPECT_EQ(route->currentTarget(), drop->transform());
    ExpectRoute(drop->transform()->position(), "to the drop-off");
}

// Every picture on the map's icon layer is a marker of the map's camera, so it keeps its size on
// screen while the map zooms; the pickups, the drop-offs and the truck each have theirs.
TEST_F(TownMinimap, EveryMapIconIsAMarkerThatKeepsItsSizeOnScreen) {
    auto* map = test.world().FindFirst<MinimapCameraFollow>(true);
    ASSERT_NE(map, nullptr);
    const int layer = test.project().NameToLayer("MinimapIcon");
    std::vector<MinimapMarkerSimple*> markers;
    int pickups = 0, dropoffs = 0, trucks = 0;
    for (engine::Renderer* r : test.world().FindAll<engine::Renderer>(true)) {
        if (r->gameObject()->layer() != layer)
            continue;
        auto* marker = r->GetComponent<MinimapMarkerSimple>();
        ASSERT_NE(marker, nullptr) << r->gameObject()->name();
        auto* filter = r->GetComponent<engine::MeshFilter>();
        ASSERT_TRUE(filter && filter->sharedMesh) << r->gameObject()->name();
        EXPECT_EQ(static_cast<size_t>(filter->sharedMesh->SubMeshCount()),
                  r->SharedMaterials().size())
            << r->gameObject()->name();
        if (auto* zone = r->gameObject()->GetComponentInParent<MissionTrigger>(true))
            ++(zone->triggerType == MissionTriggerType::Pickup ? pickups : dropoffs);
        else if (r->transform()->IsChildOf(truck->transform()))
            ++trucks;
        if (r->gameObject()->ActiveInHierarchy())
            markers.push_back(marker);
    }
    int zones[2] = {0, 0};
    for (MissionTrigger* zone : test.world().FindAll<MissionTrigger>(true))
        ++zones[zone->triggerType == MissionTriggerType::Pickup ? 0 : 1];
    EXPECT_EQ(pickups, zones[0]);
    EXPECT_EQ(dropoffs, zones[1]);
    EXPECT_EQ(trucks, 1);
    ASSERT_FALSE(markers.empty());
    map->SetZoom(60);
    test.Step();
    std::vector<float> base;
    for (MinimapMarkerSimple* m : markers) {
        EXPECT_EQ(m->minimapCamera.get(), map->GetComponent<engine::Camera>());
        base.push_back(m->transform()->LocalScale().x);
    }
    map->SetZoom(120);
    test.Step();
    for (size_t i = 0; i < markers.size(); ++i)
        EXPECT_NEAR(markers[i]->transform()->LocalScale().x, 2 * base[i], 1e-3f);
}

}  // namespace
}  // namespace game
