/*
 * Checks the lookup order of CameraAnchors on a small truck hierarchy built in SetUp: the assigned
 * transform first, then the child path, then each getter's own fallback. The objects have distinct
 * roles, so a pointer comparison tells which step gave the answer. The lookups need no frame; they
 * are called directly on the component.
 */
#include "cameras/camera_anchors.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/data/testing.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Transform;

// A truck with a cab seat at "Cab/Seat", a direct child "TPivot" and one "InteriorAnchor".
class AnchorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        truck = test.world().CreateObject("Truck");
        cab = Child("Cab", truck);
        seat = Child("Seat", cab);
        pivot = Child("TPivot", truck);
        mount = Child("InteriorAnchor", truck);
        other = Child("Other", truck);
        anchors = truck->AddComponent<CameraAnchors>();
    }
    GameObject* Child(const std::string& name, GameObject* parent) {
        return test.world().CreateObject(name, parent->transform());
    }

    engine::TestEngine test;
    GameObject *truck, *cab, *seat, *pivot, *mount, *other;
    CameraAnchors* anchors = nullptr;
};

TEST_F(AnchorsTest, LookupsTakeTheAssignedTransformThenTheChildPath) {
    // The assigned columns go into the component and the last two are the expected results; the
    // pivot is dereferenced without a test, so it must name an object in each case.
    struct Case {
        const char* name;
        GameObject* assigned_anchor;
        GameObject* assigned_pivot;
        std::string anchor_name, pivot_name;
        GameObject* anchor;  // nullptr: none
        GameObject* pivot;
    };
    const Case cases[] = {
        {"default names", nullptr, nullptr, "InteriorAnchor", "TPivot", mount, pivot},
        {"assigned", other, cab, "InteriorAnchor", "TPivot", other, cab},
        {"slash paths", nullptr, nullptr, "Cab/Seat", "Cab/Seat", seat, seat},
        {"missing children", nullptr, nullptr, "Nowhere", "Nowhere", nullptr, truck},
        {"empty names", nullptr, nullptr, "", "", nullptr, truck},
    };
    // One component serves all cases, so all four inputs are written again each time; a leftover
    // assignment would win over the next case's names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        anchors->interiorAnchor = c.assigned_anchor ? c.assigned_anchor->transform() : nullptr;
        anchors->orbitPivot = c.assigned_pivot ? c.assigned_pivot->transform() : nullptr;
        anchors->interiorAnchorName = c.anchor_name;
        anchors->orbitPivotName = c.pivot_name;
        Transform* anchor = anchors->GetInteriorAnchor();
        EXPECT_EQ(anchor, c.anchor ? c.anchor->transform() : nullptr);
        EXPECT_EQ(anchors->GetOrbitPivot(), c.pivot->transform());
    }
}

TEST_F(AnchorsTest, ADestroyedAssignmentFallsBackToTheName) {
    anchors->interiorAnchor = other->transform();
    anchors->orbitPivot = other->transform();
    // No frame runs after Destroy, so the references must read as empty at once for the default
    // names to take over.
    engine::Destroy(other);
    EXPECT_EQ(anchors->GetInteriorAnchor(), mount->transform());
    EXPECT_EQ(anchors->GetOrbitPivot(), pivot->transform());
}

}  // namespace
}  // namespace game
