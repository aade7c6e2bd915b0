// The truck catalogue as the game ships it: every row's models, icon and price, and every
// truck driving on the driving test scene's long lane.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "driving/simple_car_controller_mobile.h"
#include "missions/cargo_anchor.h"
#include "platform/data/template.h"
#include "platform/data/testing.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/ui/sprite.h"
#include "progress/truck_database.h"
#include "textures/truck_id_tag.h"

namespace game {
namespace {

using engine::Vector3;

constexpr const char* kCatalogue = "data/TruckDatabase.json";

// Searches depth first and tests a node before its children, so the root itself can match and the
// first of several equal names in that order wins. A null root and a name that isn't there both
// give null.
engine::Transform* FindDeep(engine::Transform* root, const std::string& name) {
    if (!root)
        return nullptr;
    if (root->gameObject()->name() == name)
        return root;
    for (engine::Transform* child : root->children())
        if (engine::Transform* found = FindDeep(child, name))
            return found;
    return nullptr;
}

class TruckCatalogue : public ::testing::Test {
  protected:
    // The checks are fatal, so no test body runs with a null catalogue or with fewer than five
    // rows.
    void SetUp() override {
        db = test.assets().Load<TruckDatabase>(kCatalogue).get();
        ASSERT_NE(db, nullptr);
        ASSERT_GE(db->Count(), 5);
    }
    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    TruckDatabase* db = nullptr;
};

TEST_F(TruckCatalogue, RowsAreWholeAndEachTruckCostsMoreThanTheOneBefore) {
    EXPECT_TRUE(db->Validate());
    std::set<std::string> names;
    // Starts below zero so that the first row's price of 0 passes the strict comparison. From then
    // on an equal price fails just as a lower one does.
    int last_price = -1;
    for (int i = 0; i < db->Count(); ++i) {
        const TruckDatabase::Entry* row = db->GetByIndex(i);
        ASSERT_NE(row, nullptr) << i;
        SCOPED_TRACE(row->id);
        EXPECT_FALSE(row->displayName.empty());
        // insert reports false in second when the name is already in the set, so two trucks can't
        // share a display name.
        EXPECT_TRUE(names.insert(row->displayName).second);
        EXPECT_EQ(row->unlockedByDefault, i == 0) << "only the first truck is owned at the start";
        EXPECT_GT(row->price, last_price);
        last_price = row->price;
        EXPECT_TRUE(row->garagePrefab && row->gameplayPrefab);
        // The cast gives null both for an empty reference and for an asset of another type, so one
        // check covers the two.
        auto* icon = dynamic_cast<engine::Sprite*>(row->icon.get());
        ASSERT_NE(icon, nullptr);
        auto* picture = dynamic_cast<engine::Texture*>(icon->texture.get());
        ASSERT_NE(picture, nullptr) << "the icon's PNG: run truck_icons";
        // The sprite must span the whole picture: a PNG exported at another size without its rect
        // being updated fails here.
        EXPECT_EQ(picture->width(), icon->rect.width);
        EXPECT_EQ(picture->height(), icon->rect.height);
    }
    EXPECT_EQ(db->GetByIndex(0)->price, 0);
}

TEST_F(TruckCatalogue, DrivingModelsCarryWhatTheTownNeedsAndGarageModelsOnlyTheirPicture) {
    // A set drops equal values, so after the loop each size matches the row count only if no two
    // trucks share a mass or a torque.
    std::set<float> masses, torques;
    for (int i = 0; i < db->Count(); ++i) {
        const TruckDatabase::Entry& row = *db->GetByIndex(i);
        SCOPED_TRACE(row.id);
        // The models are examined as instantiated, before any frame has run on them.
        engine::GameObject* truck =
            engine::Instantiate(row.gameplayPrefab, {0, 0, 0}, engine::math::Identity());
        ASSERT_NE(truck, nullptr);
        EXPECT_EQ(truck->tag(), "Player");
        auto* controller = truck->GetComponent<SimpleCarController_Mobile>();
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->wheelFL && controller->wheelFR && controller->wheelRL &&
                    controller->wheelRR);
        EXPECT_TRUE(controller->meshFL && controller->steeringWheel && controller->centerOfMass);
        EXPECT_TRUE(controller->engineIdleClip && controller->airBrakeClip);
        EXPECT_EQ(controller->keyReverse, engine::KeyCode::None) << "the gear button's key";
        EXPECT_NE(FindDeep(truck->transform(), "InteriorAnchor"), nullptr);
        EXPECT_NE(truck->GetComponentInChildren<CargoAnchor>(), nullptr);
        auto* tag = truck->GetComponentInChildren<TruckIdTag>(true);
        ASSERT_NE(tag, nullptr);
        // The garage model further down is held to the same id, so both models of a row lead to
        // the same livery.
        EXPECT_EQ(tag->id, row.id) << "the livery's key";
        masses.insert(truck->GetComponent<engine::Rigidbody>()->mass);
        torques.insert(controller->maxMotorTorque);

        // Stands 20 units to the side of the driving model, as both exist at the same time.
        engine::GameObject* shown =
            engine::Instantiate(row.garagePrefab, {20, 0, 0}, engine::math::Identity());
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown->tag(), "Player") << "the garage model is no player";
        // The garage model must have neither physics body nor controller anywhere below its root,
        // so that showing it can't add a second drivable truck.
        EXPECT_EQ(shown->GetComponentInChildren<engine::Rigidbody>(true), nullptr);
        EXPECT_EQ(shown->GetComponentInChildren<SimpleCarController_Mobile>(true), nullptr);
        EXPECT_GE(shown->GetComponentsInChildren<engine::MeshRenderer>(true).size(), 30u);
        EXPECT_NE(FindDeep(shown->transform(), "InteriorAnchor"), nullptr);
        auto* shown_tag = shown->GetComponentInChildren<TruckIdTag>(true);
        ASSERT_NE(shown_tag, nullptr);
        EXPECT_EQ(shown_tag->id, row.id);
        // Both models go, and a frame runs, before the next row puts its own in the same two
        // places.
        engine::Destroy(truck);
        engine::Destroy(shown);
        test.Step();
    }
    EXPECT_EQ(masses.size(), static_cast<size_t>(db->Count())) << "each truck handles its own way";
    EXPECT_EQ(torques.size(), static_cast<size_t>(db->Count()));
}

// Each truck on the driving test scene's long straight lane, alone.
class TruckCatalogueDriving : public TruckCatalogue {
  protected:
    void SetUp() override {
        TruckCatalogue::SetUp();
        ASSERT_TRUE(test.LoadScene("DrivingTest"));
        test.Step();
        for (auto* other : test.world().FindAll<SimpleCarController_Mobile>(true))
            engine::Destroy(other->gameObject());
        test.Step();
    }
    void Seconds(float s) {
        test.Step(static_cast<int>(std::lround(s / engine::Time::FixedDeltaTime())),
                  engine::Time::FixedDeltaTime());
    }
    float ForwardSpeed(SimpleCarController_Mobile& c) const {
        return glm::dot(c.body()->velocity(), c.transform()->forward());
    }
};

TEST_F(TruckCatalogueDriving, EveryTruckSettlesAcceleratesTurnsUprightAndStops) {
    for (int i = 0; i < db->Count(); ++i) {
        const TruckDatabase::Entry& row = *db->GetByIndex(i);
        SCOPED_TRACE(row.id);
        engine::GameObject* go =
            engine::Instantiate(row.gameplayPrefab, {150, 0.3f, -900}, engine::math::Identity());
        ASSERT_NE(go, nullptr);
        auto& c = *go->GetComponent<SimpleCarController_Mobile>();
        Seconds(1.5f);
        EXPECT_TRUE(c.wheelFL->IsGrounded() && c.wheelFR->IsGrounded() && c.wheelRL->IsGrounded() &&
                    c.wheelRR->IsGrounded());
        EXPECT_LT(glm::length(c.body()->velocity()), 0.3f) << "at rest on its springs";

        c.SetThrottle(1);
        Seconds(6);
        EXPECT_GT(ForwardSpeed(c), 8) << "pulls away briskly";
        EXPECT_LE(ForwardSpeed(c), c.maxSpeedForward + 0.5f);

        // Full lock at speed: the truck turns and keeps its wheels down.
        c.SetThrottle(0.4f);
        c.SteeringWheelHold(true);
        c.SetSteerAxis(1);
        const float heading = c.transform()->EulerAngles().y;
        float lowest_up = 1;
        for (int k = 0; k < 150; ++k) {
            Seconds(0.02f);
            lowest_up = std::min(lowest_up, c.transform()->up().y);
        }
        EXPECT_GT(lowest_up, 0.9f) << "stays upright";
        EXPECT_GT(std::abs(engine::math::DeltaAngle(heading, c.transform()->EulerAngles().y)), 30);

        c.SteeringWheelHold(false);
        c.SetSteerAxis(0);
        c.SetThrottle(0);
        c.SetBrake(true);
        Seconds(5);
        EXPECT_LT(glm::length(c.body()->velocity()), 0.5f) << "the brakes hold it";
        engine::Destroy(go);
        test.Step();
    }
}

}  // namespace
}  // namespace game
