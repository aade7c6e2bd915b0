#include <gtest/gtest.h>

#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/engine.h"

namespace engine {
namespace {

using physics_test::ContactLog;
using physics_test::MakeBox;
using physics_test::MakeStaticBox;

// Fifty frames make one second of simulated time; the distances worked out below rest on this.
constexpr float kStep = 0.02f;

class ContactsTest : public ::testing::Test {
  protected:
    // Must stay above physics, whose initialiser asks it for the service.
    Engine engine;
    PhysicsWorld& physics = engine.GetService<PhysicsWorld>();

    GameObject* Zone(Vector3 at, Vector3 size) {
        GameObject* zone = MakeStaticBox(at, size, Quaternion(1, 0, 0, 0), "Zone");
        zone->GetComponent<BoxCollider>()->isTrigger = true;
        return zone;
    }
    // A floating body with two box colliders (on the root and on a child) moving along +x.
    GameObject* TwoPartBody(Vector3 at, Vector3 velocity) {
        GameObject* root = MakeBox(at, Vector3(1), 1, "Mover");
        GameObject* part = engine.world().CreateObject("Part", root->transform());
        part->transform()->SetLocalPosition(Vector3(0, 0, 1.5f));
        part->AddComponent<BoxCollider>();
        auto* rb = root->GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->SetVelocity(velocity);
        return root;
    }
};

// The bottom of the box starts 1.25 above the ground, so it lands at sqrt(2 * 9.81 * 1.25), about
// 4.95, after roughly half a second. The tolerance of 0.25 leaves room for one step of gravity,
// about 0.2.
TEST_F(ContactsTest, BoxHittingTheGroundReportsRelativeVelocityBeforeTheResponse) {
    GameObject* ground = MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* ground_log = ground->AddComponent<ContactLog>();
    GameObject* box = MakeBox(Vector3(0, 0.5f + 1.25f, 0));
    auto* log = box->AddComponent<ContactLog>();
    engine.RunFrames(100, kStep);
    ASSERT_EQ(log->Count("CollisionEnter"), 1);
    const Collision& c = log->entered.front();
    EXPECT_NEAR(glm::length(c.relativeVelocity), std::sqrt(2 * 9.81f * 1.25f), 0.25f);
    EXPECT_GT(c.relativeVelocity.y, 0) << "the ground seen from the falling box comes up";
    EXPECT_EQ(c.collider.get(), ground->GetComponent<Collider>());
    // Static ground has no body to report.
    EXPECT_EQ(c.rigidbody.get(), nullptr);
    EXPECT_EQ(c.thisCollider.get(), box->GetComponent<Collider>());
    ASSERT_FALSE(c.contacts.empty());
    // Normals point towards the receiver: up for the box here, down for the ground below.
    EXPECT_GT(c.contacts.front().normal.y, 0.9f);
    EXPECT_NEAR(c.contacts.front().point.y, 0.0f, 0.05f);
    EXPECT_GT(c.impulse.y, 0.0f);
    // Only a lower bound, because the stays end once the box falls asleep.
    EXPECT_GT(log->Count("CollisionStay"), 10) << "resting contact stays";
    EXPECT_EQ(log->Count("CollisionExit"), 0);
    ASSERT_EQ(ground_log->Count("CollisionEnter"), 1) << "the static side hears of it too";
    EXPECT_EQ(ground_log->entered.front().rigidbody.get(), box->GetComponent<Rigidbody>());
    EXPECT_LT(ground_log->entered.front().contacts.front().normal.y, -0.9f);
}

// The box rests on the ground and inside a zone at once, so solid and trigger pairs go through the
// same sleep and wake.
TEST_F(ContactsTest, AsleepTheContactStaysWithoutStayCallbacksUntilWoken) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* zone = Zone(Vector3(0, 0.5f, 0), Vector3(4, 2, 4));
    auto* zone_log = zone->AddComponent<ContactLog>();
    GameObject* box = MakeBox(Vector3(0, 0.5f, 0));
    auto* log = box->AddComponent<ContactLog>();
    auto* rb = box->GetComponent<Rigidbody>();
    engine.RunFrames(200, kStep);
    // The counts below mean nothing unless the box is really asleep, so the test stops here if it
    // is not.
    ASSERT_TRUE(rb->IsSleeping());
    const int stays = log->Count("CollisionStay");
    const int trigger_stays = zone_log->Count("TriggerStay");
    engine.RunFrames(20, kStep);
    EXPECT_EQ(log->Count("CollisionStay"), stays) << "a sleeping pair raises no stay";
    EXPECT_EQ(zone_log->Count("TriggerStay"), trigger_stays);
    EXPECT_EQ(log->Count("CollisionExit") + zone_log->Count("TriggerExit"), 0);
    // Waking makes Bullet update the manifolds again. The tracker has kept both pairs meanwhile,
    // so they must go on as stays.
    rb->WakeUp();
    engine.RunFrames(2, kStep);
    EXPECT_GT(log->Count("CollisionStay"), stays) << "awake again, it stays";
    EXPECT_GT(zone_log->Count("TriggerStay"), trigger_stays);
    EXPECT_EQ(log->Count("CollisionEnter"), 1) << "and never entered again";
    EXPECT_EQ(zone_log->Count("TriggerEnter"), 1);
}

TEST_F(ContactsTest, CollisionExitWhenTheBoxIsLiftedAway) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* box = MakeBox(Vector3(0, 0.5f, 0));
    auto* log = box->AddComponent<ContactLog>();
    engine.RunFrames(20, kStep);
    EXPECT_EQ(log->Count("CollisionEnter"), 1);
    box->GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 10, 0));
    engine.RunFrames(10, kStep);
    EXPECT_EQ(log->Count("CollisionExit"), 1);
}

TEST_F(ContactsTest, TriggerEntersOncePerColliderOfTheBodyAndExits) {
    GameObject* zone = Zone(Vector3(5, 0, 0), Vector3(2, 4, 6));
    auto* zone_log = zone->AddComponent<ContactLog>();
    GameObject* mover = TwoPartBody(Vector3(0, 0, 0), Vector3(5, 0, 0));
    auto* mover_log = mover->AddComponent<ContactLog>();
    engine.RunFrames(150, kStep);
    EXPECT_EQ(zone_log->Count("TriggerEnter:Mover"), 1);
    EXPECT_EQ(zone_log->Count("TriggerEnter:Part"), 1);
    EXPECT_EQ(zone_log->Count("TriggerExit:Mover"), 1);
    EXPECT_EQ(zone_log->Count("TriggerExit:Part"), 1);
    EXPECT_GT(zone_log->Count("TriggerStay:Mover"), 5);
    // The log sits on the root only. It also hears of the child's pair, because the object of the
    // body is told about each of its colliders.
    EXPECT_EQ(mover_log->Count("TriggerEnter:Zone"), 2) << "the body's object, once per collider";
    EXPECT_EQ(mover_log->Count("CollisionEnter"), 0) << "triggers make no collisions";
    EXPECT_GT(mover->transform()->position().x, 10) << "and don't stop anything";
}

// Nothing moves here, so the two enters must come from the overlap at the start, one for each
// collider, within a single frame.
TEST_F(ContactsTest, BodySpawnedInsideATriggerEntersAtTheFirstStep) {
    GameObject* zone = Zone(Vector3(0, 0, 0), Vector3(10, 10, 10));
    auto* zone_log = zone->AddComponent<ContactLog>();
    TwoPartBody(Vector3(0, 0, 0), Vector3(0));
    engine.Frame(kStep);
    EXPECT_EQ(zone_log->Count("TriggerEnter"), 2);
}

TEST_F(ContactsTest, TwoTriggersRaiseNothingWhileTheBodysSolidPartEnters) {
    GameObject* zone = Zone(Vector3(5, 0, 0), Vector3(2, 4, 6));
    auto* zone_log = zone->AddComponent<ContactLog>();
    GameObject* mover = TwoPartBody(Vector3(0, 0, 0), Vector3(5, 0, 0));
    GameObject* sensor = engine.world().CreateObject("Sensor", mover->transform());
    sensor->transform()->SetLocalPosition(Vector3(0, 0, -1.5f));
    sensor->AddComponent<BoxCollider>()->isTrigger = true;
    auto* sensor_log = sensor->AddComponent<ContactLog>();
    engine.RunFrames(150, kStep);
    EXPECT_EQ(zone_log->Count("TriggerEnter:Sensor"), 0);
    EXPECT_EQ(zone_log->Count("TriggerEnter:Mover"), 1);
    EXPECT_EQ(zone_log->Count("TriggerEnter:Part"), 1);
    EXPECT_EQ(sensor_log->Count("TriggerEnter:Zone"), 0);
}

TEST_F(ContactsTest, WheelsRollingThroughAZoneRaiseNothing) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(100, 1, 100));
    // Up to the wheel centres: the wheels' rays cross it, the chassis stays above.
    GameObject* zone = Zone(Vector3(0, 0.25f, 8), Vector3(10, 0.5f, 4));
    auto* zone_log = zone->AddComponent<ContactLog>();
    physics_test::TestTruck truck = physics_test::MakeTestTruck(Vector3(0, 0.7f, 0));
    // One second for the truck to settle on its wheels before it drives.
    engine.RunFrames(50, kStep);
    truck.Drive(2000);
    engine.RunFrames(200, kStep);
    // The zone ends at z = 10, so passing 16 proves that the wheels have crossed it and the empty
    // log is not for want of contact.
    EXPECT_GT(truck.root->transform()->position().z, 16) << "it drove over the zone";
    EXPECT_TRUE(zone_log->events.empty());
}

TEST_F(ContactsTest, AZoneMadeAroundASleepingBodySeesItEnter) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* box = MakeBox(Vector3(0, 0.5f, 0));
    engine.RunFrames(200, kStep);
    // An awake box would enter the zone anyway; the case under test is a new zone that finds the
    // body asleep.
    ASSERT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
    GameObject* zone = Zone(Vector3(0, 0.5f, 0), Vector3(4, 2, 4));
    auto* zone_log = zone->AddComponent<ContactLog>();
    engine.Frame(kStep);
    EXPECT_EQ(zone_log->Count("TriggerEnter:Box"), 1);
}

// Neither side has a body, and PairAllowed refuses such pairs however much they overlap.
TEST_F(ContactsTest, StaticColliderInsideATriggerRaisesNothing) {
    GameObject* zone = Zone(Vector3(0, 0, 0), Vector3(10, 10, 10));
    auto* zone_log = zone->AddComponent<ContactLog>();
    MakeStaticBox(Vector3(0, 0, 0), Vector3(1), Quaternion(1, 0, 0, 0), "Rock");
    engine.RunFrames(5, kStep);
    EXPECT_TRUE(zone_log->events.empty());
}

TEST_F(ContactsTest, DisabledColliderExitsAndADestroyedOneLeavesSilently) {
    GameObject* zone = Zone(Vector3(0, 0, 0), Vector3(10, 10, 10));
    auto* zone_log = zone->AddComponent<ContactLog>();
    GameObject* a = TwoPartBody(Vector3(-2, 0, 0), Vector3(0));
    a->SetName("A");
    GameObject* b = MakeBox(Vector3(2, 0, 0), Vector3(1), 1, "B");
    b->GetComponent<Rigidbody>()->useGravity = false;
    engine.RunFrames(3, kStep);
    ASSERT_EQ(zone_log->Count("TriggerEnter:A"), 1);
    ASSERT_EQ(zone_log->Count("TriggerEnter:B"), 1);
    a->GetComponent<BoxCollider>()->SetEnabled(false);
    Destroy(b);
    engine.RunFrames(3, kStep);
    EXPECT_EQ(zone_log->Count("TriggerExit:A"), 1);
    EXPECT_EQ(zone_log->Count("TriggerExit:Part"), 0) << "the child collider is still inside";
    EXPECT_EQ(zone_log->Count("TriggerExit:B"), 0);
    a->GetComponent<BoxCollider>()->SetEnabled(true);
    engine.RunFrames(2, kStep);
    EXPECT_EQ(zone_log->Count("TriggerEnter:A"), 2);
}

TEST_F(ContactsTest, CallbacksGoOnlyToEnabledComponentsAndStopAtADestroy) {
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* box = MakeBox(Vector3(0, 1, 0));
    auto* off = box->AddComponent<ContactLog>();
    off->SetEnabled(false);
    struct Destroyer : Component {
        int* hits = nullptr;
        void OnCollisionEnter(const Collision&) override {
            ++*hits;
            Destroy(gameObject());
        }
    };
    struct After : Component {
        int* hits = nullptr;
        void OnCollisionEnter(const Collision&) override { ++*hits; }
    };
    int hits = 0;
    int after_hits = 0;
    box->AddComponent<Destroyer>()->hits = &hits;
    box->AddComponent<After>()->hits = &after_hits;
    Ref<GameObject> ref(box);
    for (int i = 0; i < 60 && ref; ++i) {
        engine.Frame(kStep);
        if (ref) {
            EXPECT_TRUE(off->events.empty());
        }
    }
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(after_hits, 0) << "a component of a destroyed object gets no callback";
    EXPECT_FALSE(ref);
    engine.RunFrames(5, kStep);
}

TEST_F(ContactsTest, LayersThatDontCollidePassThrough) {
    engine.project().SetLayersCollide(8, 0, false);
    GameObject* ground = MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* ground_log = ground->AddComponent<ContactLog>();
    GameObject* ghost = MakeBox(Vector3(0, 2, 0));
    ghost->SetLayer(8);
    GameObject* solid = MakeBox(Vector3(3, 2, 0));
    solid->SetLayer(9);
    engine.RunFrames(100, kStep);
    EXPECT_LT(ghost->transform()->position().y, -3.0f);
    EXPECT_NEAR(solid->transform()->position().y, 0.5f, 0.02f);
    EXPECT_EQ(ground_log->Count("CollisionEnter:Box"), 1) << "only the solid box";
}

TEST_F(ContactsTest, ChildColliderLayerFiltersInsideACompoundBody) {
    engine.project().SetLayersCollide(8, 0, false);
    MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* root = GameObject::Create("Body");
    root->transform()->SetPosition(Vector3(0, 2, 0));
    root->AddComponent<Rigidbody>();
    GameObject* low = engine.world().CreateObject("Low", root->transform());
    low->transform()->SetLocalPosition(Vector3(0, -1, 0));
    low->AddComponent<BoxCollider>()->size = Vector3(0.5f);
    low->SetLayer(8);
    GameObject* high = engine.world().CreateObject("High", root->transform());
    high->transform()->SetLocalPosition(Vector3(0, 1, 0));
    high->AddComponent<BoxCollider>()->size = Vector3(0.5f);
    engine.RunFrames(150, kStep);
    // The low part on layer 8 sinks into the ground; the high part lands on it.
    EXPECT_NEAR(high->transform()->position().y, 0.25f, 0.05f);
}

TEST_F(ContactsTest, KinematicBodiesDontCollideWithStaticOnes) {
    GameObject* ground = MakeStaticBox(Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* ground_log = ground->AddComponent<ContactLog>();
    // Placed half inside the ground, so the shapes overlap from the first frame and only the
    // filter can keep the log empty.
    GameObject* k = MakeBox(Vector3(0, 0, 0));
    k->GetComponent<Rigidbody>()->isKinematic = true;
    engine.RunFrames(10, kStep);
    EXPECT_TRUE(ground_log->events.empty());
}

}  // namespace
}  // namespace engine
