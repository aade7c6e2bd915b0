#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "cameras/camera_modes_controller.h"
#include "driving/mobile_car_input.h"
#include "driving/simple_car_controller_mobile.h"
#include "driving/steering_wheel_ui.h"
#include "driving/toggle_gear.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "progress/selected_truck_store.h"
#include "tools/town_builder/town_layout.h"

namespace game {
namespace {

using engine::Vector3;

// Every entry starts with a line break, so the list begins below the test's own message. An empty
// list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    return all;
}

// Remembers what the truck's body runs into.
class CollisionProbe : public engine::Component {
  public:
    // Names in the order the contacts began; the driving tests expect this to stay empty.
    std::vector<std::string> hits;
    void OnCollisionEnter(const engine::Collision& c) override {
        engine::Collider* other = c.collider.get();
        // A contact without a collider or object is still recorded, as "?", so that it cannot slip
        // past the check for an empty list.
        hits.push_back(other && other->gameObject() ? other->gameObject()->name() : "?");
    }
};

TEST(TownScene, ComesRightAfterTheGarageTheGameStartsIn) {
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    const std::vector<std::string>& scenes = test.project().scenes;
    // Both entries are indexed below, so a shorter list must end the test here.
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[0], "Garage");
    EXPECT_EQ(scenes[1], "Town");
}

TEST(TownScene, LoadsAndRunsWithoutErrorsOrWarnings) {
    // Created before the engine, so messages from its start-up are captured along with those from
    // loading the scene.
    engine::LogCapture log;
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    // As the garage leaves it: a truck selected (a first run straight into the town warns that
    // no selection is stored).
    SelectedTruckStore::Save("rusa_bak", 0);
    ASSERT_TRUE(test.LoadScene("Town"));
    test.Step(10);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << Joined(log.Lines(engine::LogLevel::Error));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u)
        << Joined(log.Lines(engine::LogLevel::Warning));
}

TEST(TownScene, EveryRoadIsSolidUnderTheWheels) {
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    ASSERT_TRUE(test.LoadScene("Town"));
    test.Step();
    const int road = 1 << test.project().NameToLayer("Road");
    // Wheel-like rays down both lanes of every road, east-west and north-south.
    int misses = 0;
    std::string first;
    // Road lines run from 0 to kBlocks inclusive, since the blocks have one line more than their
    // number. Each road is sampled at two offsets on either side of its centre line, every 1.7
    // units from one unit inside the edge.
    for (int line = 0; line <= TownGrid::kBlocks; ++line)
        for (double lane : {-4.0, -1.0, 1.0, 4.0})
            for (double along = -TownGrid::kHalfExtent + 1; along < TownGrid::kHalfExtent;
                 along += 1.7)
                for (bool north : {true, false}) {
                    // Swapping the coordinates covers both directions with the same numbers. For a
                    // road line at 50 and a lane of 4, the ray falls at x = 54 on the north-south
                    // road and at z = 54 on the east-west one.
                    const double across = TownGrid::RoadLine(line) + lane;
                    const Vector3 from(north ? across : along, 0.6f, north ? along : across);
                    engine::RaycastHit hit;
                    // From 0.6 a ray of length 1 reaches down to -0.4. Hitting something is not
                    // enough: it must be the asphalt, within 0.005 of the road's top, so a step or
                    // another collider lying over it counts as a miss.
                    if (engine::Physics::Raycast(from, Vector3(0, -1, 0), hit, 1, road) &&
                        hit.collider->gameObject()->name() == "Asphalt" &&
                        std::abs(hit.point.y - TownGrid::kRoadTop) < 0.005f)
                        continue;
                    // Only the first miss keeps its place, so a whole missing road gives one short
                    // message and a count. The increment comes after the comparison, which
                    // therefore sees 0 on that first miss.
                    if (misses++ == 0)
                        first = std::to_string(from.x) + ", " + std::to_string(from.z);
                }
    EXPECT_EQ(misses, 0) << "first at " << first;
}

// A truck turning at a junction cuts across the corner of the block: nothing solid stands
// there (a lamp post, a tree) for it to snag on, within 6 m of any block's kerb corner.
TEST(TownScene, TheBlocksCornersAreClearForATruckCuttingThem) {
    engine::TestEngine test({.assets_root = {}, .project_file = "project.json"});
    ASSERT_TRUE(test.LoadScene("Town"));
    test.Step();
    const int road = test.project().NameToLayer("Road");
    std::string snags;
    for (int j = 0; j < TownGrid::kBlocks; ++j)
        for (int i = 0; i < TownGrid::kBlocks; ++i)
            for (const float sx : {-1.0f, 1.0f})
                for (const float sz : {-1.0f, 1.0f}) {
                    const Vector3 corner(static_cast<float>(TownGrid::BlockCentre(i) +
                                                            sx * TownGrid::kBlockSize / 2),
                                         1.5f,
                                         static_cast<float>(TownGrid::BlockCentre(j) +
                                                            sz * TownGrid::kBlockSize / 2));
                    for (engine::Collider* c :
                         engine::Physics::OverlapSphere(corner, 6, ~(1 << road)))
                        if (!c->AttachedRigidbody())
                            snags += c->gameObject()->name() + " by the corner at " +
                                     std::to_string(corner.x) + ", " + std::to_string(corner.z) +
                                     "\n";
                }
    EXPECT_EQ(snags, "");
}

// Loads the town anew for each driving test and looks up the spawned truck. It stores no truck
// selection itself, so its tests should hold for whichever truck the spawner puts in.
class TownDriveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test.LoadScene("Town"));
        // The spawner puts the truck in before the first frame.
        test.Step();
        player = engine::FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        truck = player->GetComponent<SimpleCarController_Mobile>();
        ASSERT_NE(truck, nullptr);
    }
    // The part of the velocity that points along the truck's nose; rolling backwards gives a
    // negative number. With velocity (3, 0, 4) and forward (0, 0, 1) it is 4, although the full
    // speed is 5.
    float ForwardSpeed() const {
        return glm::dot(truck->body()->velocity(), truck->transform()->forward());
    }

    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::GameObject* player = nullptr;
    SimpleCarController_Mobile* truck = nullptr;
};

TEST_F(TownDriveTest, TheTruckStandsOnAllFourWheelsAfterASecond) {
    test.StepSeconds(1);
    const std::array<engine::WheelCollider*, 4> wheels = {
        truck->wheelFL.get(), truck->wheelFR.get(), truck->wheelRL.get(), truck->wheelRR.get()};
    for (engine::WheelCollider* wheel : wheels) {
        ASSERT_NE(wheel, nullptr);
        EXPECT_TRUE(wheel->IsGrounded()) << wheel->gameObject()->name();
    }
    EXPECT_LT(glm::length(truck->body()->velocity()), 0.2f);
}

TEST_F(TownDriveTest, ItsModelIsWiredToTheControllerAndOnTheVehicleLayer) {
    // A wheel reference can be set and still lead to an empty object, which the controller would
    // turn without anything to see. So each one must also have a renderer beneath it.
    for (const auto* mesh : {&truck->meshFL, &truck->meshFR, &truck->meshRL, &truck->meshRR}) {
        ASSERT_TRUE(*mesh);
        EXPECT_FALSE((*mesh)->gameObject()->GetComponentsInChildren<engine::Renderer>().empty())
            << (*mesh)->gameObject()->name() << " draws nothing";
    }
    ASSERT_TRUE(truck->steeringWheel);
    EXPECT_FALSE(
        truck->steeringWheel->gameObject()->GetComponentsInChildren<engine::Renderer>().empty());
    EXPECT_NE(truck->transform()->Find("InteriorAnchor"), nullptr);

    const int vehicle = test.project().NameToLayer("Vehicle");
    // A negative index would mean the project has no such layer, and the comparisons below would
    // say nothing useful.
    ASSERT_GE(vehicle, 0);
    // Only the truck's minimap mark draws on the map's own layer.
    const int icon = test.project().NameToLayer("MinimapIcon");
    for (engine::Renderer* r : player->GetComponentsInChildren<engine::Renderer>(true))
        if (r->gameObject()->layer() != icon) {
            EXPECT_EQ(r->gameObject()->layer(), vehicle) << r->gameObject()->name();
        }
}

TEST_F(TownDriveTest, TheDrivingInterfaceIsBoundToTheTruckAndOwnsTheReverseKey) {
    engine::GameObject* hud = test.world().FindByName("DrivingHud");
    ASSERT_NE(hud, nullptr);
    auto* rig = hud->GetComponentInChildren<CameraModesController>(true);
    ASSERT_NE(rig, nullptr);
    // The camera rig takes the truck's root transform, while the input and the steering wheels
    // take its controller. All of them must lead to the same spawned truck.
    EXPECT_EQ(rig->playerRoot.get(), player->transform());
    auto* input = hud->GetComponentInChildren<MobileCarInput>(true);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->controller.get(), truck);
    const auto wheels = hud->GetComponentsInChildren<SteeringWheelUI>(true);
    // Guards the loop below, which would pass unchecked if no steering wheel were found.
    ASSERT_FALSE(wheels.empty());
    for (SteeringWheelUI* wheel : wheels)
        EXPECT_EQ(wheel->controller.get(), truck);
    // The controller's own reverse key must be unset because the R key belongs to the gear button.
    // If both listened, one press would be acted on twice.
    EXPECT_EQ(truck->keyReverse, engine::KeyCode::None);
    bool gear_has_r = false;
    for (engine::Button* button : hud->GetComponentsInChildren<engine::Button>(true))
        gear_has_r |= button->shortcutKey == engine::KeyCode::R &&
                      button->GetComponent<ToggleGear>() != nullptr;
    EXPECT_TRUE(gear_has_r);
}

TEST_F(TownDriveTest, FullThrottleDrivesUpTheAvenueWithoutHittingAnything) {
    test.StepSeconds(1);  // settle on the suspension
    auto* probe = player->AddComponent<CollisionProbe>();
    const Vector3 start = truck->transform()->position();
    const Vector3 ahead = truck->transform()->forward();
    truck->SetThrottle(1);
    float last = ForwardSpeed();
    for (int second = 1; second <= 5; ++second) {
        test.StepSeconds(1, engine::Time::FixedDeltaTime());
        const float speed = ForwardSpeed();
        EXPECT_GT(speed, last + 0.5f) << "after " << second << " s";
        last = speed;
    }
    const Vector3 moved = truck->transform()->position() - start;
    EXPECT_GT(glm::dot(moved, ahead), 15.0f);
    EXPECT_LT(glm::length(moved - ahead * glm::dot(moved, ahead)), 0.5f) << "drifted sideways";
    EXPECT_TRUE(probe->hits.empty()) << "hit " << probe->hits.front();

    // The chase camera came along, behind the truck.
    engine::GameObject* camera = engine::FindWithTag("MainCamera");
    ASSERT_NE(camera, nullptr);
    const Vector3 behind = camera->transform()->position() - truck->transform()->position();
    EXPECT_LT(glm::length(behind), 12.0f);
    EXPECT_LT(glm::dot(behind, ahead), -4.0f);

    // Still on the road surface.
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(truck->transform()->position() + Vector3(0, 0.5f, 0),
                                         Vector3(0, -1, 0), hit, 5,
                                         1 << test.project().NameToLayer("Road")));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Asphalt");
}

// Out of town over the grass, straight on at full throttle: the edge of the ground stops the
// truck, which stays on it, whichever way it leaves.
TEST_F(TownDriveTest, TheEdgeOfTheWorldStopsATruckDrivenOutOfTown) {
    for (const float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(yaw));
        const Vector3 out(std::sin(yaw * engine::math::kDeg2Rad), 0,
                          std::cos(yaw * engine::math::kDeg2Rad));
        truck->transform()->SetPosition(out * 760.0f + Vector3(0, 0.2f, 0));
        truck->transform()->SetRotation(engine::math::Euler(0, yaw, 0));
        truck->body()->SetVelocity(out * 20.0f);
        truck->SetThrottle(1);
        test.StepSeconds(8);
        const Vector3 at = truck->transform()->position();
        EXPECT_LT(glm::dot(at, out), 800) << "past the edge";
        EXPECT_GT(at.y, -1) << "fell off";
        EXPECT_LT(glm::length(truck->body()->velocity()), 1) << "still going";
    }
}

// With the steering wheel shown (the default mode), A and D turn the wheel as a finger would.
TEST_F(TownDriveTest, TheSteerKeysTurnTheShownWheelInTheDefaultMode) {
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    engine::GameObject* hud = test.world().FindByName("DrivingHud");
    ASSERT_NE(hud, nullptr);
    SteeringWheelUI* wheel = nullptr;
    for (SteeringWheelUI* w : hud->GetComponentsInChildren<SteeringWheelUI>())
        wheel = w;
    ASSERT_NE(wheel, nullptr) << "no wheel shown";
    test.StepSeconds(0.5f);
    const struct {
        engine::KeyCode key;
        float sign;
    } cases[] = {{engine::KeyCode::D, 1}, {engine::KeyCode::A, -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sign > 0 ? "D" : "A");
        input.PressKey(k.key);
        test.StepSeconds(1);
        EXPECT_GT(k.sign * truck->steerAxis(), 0.3f);
        EXPECT_GT(k.sign * wheel->angle(), 0.3f * wheel->maxWheelDegrees);
        const float held = std::abs(truck->steerAxis());
        input.ReleaseKey(k.key);
        test.StepSeconds(0.25f);
        EXPECT_LT(std::abs(truck->steerAxis()), held - 0.2f) << "returning";
        test.StepSeconds(1);
        EXPECT_EQ(wheel->angle(), 0);
        EXPECT_NEAR(truck->steerAxis(), 0, 0.01f);
    }
}

TEST_F(TownDriveTest, CargoMountedInsideTheTruckRidesAlongWithoutTouchingIt) {
    test.StepSeconds(1);
    auto* probe = player->AddComponent<CollisionProbe>();
    // Overlapping the truck's own body box: only the layer matrix keeps them apart.
    engine::GameObject* cargo = test.world().CreateObject("Crate", player->transform());
    cargo->transform()->SetLocalPosition(Vector3(0, 1.6f, -0.9f));
    cargo->SetLayer(test.project().NameToLayer("Cargo"));
    cargo->AddComponent<engine::BoxCollider>()->size = Vector3(1.2f, 0.8f, 1.2f);
    auto* cargo_body = cargo->AddComponent<engine::Rigidbody>();
    cargo_body->isKinematic = true;
    truck->SetThrottle(1);
    test.StepSeconds(3, engine::Time::FixedDeltaTime());
    EXPECT_GT(ForwardSpeed(), 3.0f);
    EXPECT_TRUE(probe->hits.empty()) << "hit " << probe->hits.front();
    EXPECT_LT(glm::length(cargo->transform()->LocalPosition() - Vector3(0, 1.6f, -0.9f)), 1e-4f);
    const Vector3 mount = player->transform()->TransformPoint(Vector3(0, 1.6f, -0.9f));
    EXPECT_LT(glm::length(cargo_body->position() - mount), 1e-3f);
}

}  // namespace
}  // namespace game
