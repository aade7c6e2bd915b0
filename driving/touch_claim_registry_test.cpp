#include "driving/touch_claim_registry.h"

#include <gtest/gtest.h>

#include <optional>

#include "driving/controls_test_support.h"
#include "driving/touch_claim_event_bridge.h"

namespace game {
namespace {

using engine::GameObject;

// Counts by name instead of asking Instance(), which would make a registry and could not show a
// duplicate.
int RegistryObjects(engine::World& world) {
    int n = 0;
    for (GameObject* go : world.LiveObjects())
        if (go->name() == "[TouchClaimRegistry]")
            ++n;
    return n;
}

using TouchClaimRegistryTest = controls_test::ControlsTest;

TEST_F(TouchClaimRegistryTest, MadeOnFirstUseOnceAndKeptAcrossSceneLoads) {
    EXPECT_EQ(RegistryObjects(world()), 0);
    TouchClaimRegistry* first = TouchClaimRegistry::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TouchClaimRegistry::Instance(), first);
    EXPECT_EQ(RegistryObjects(world()), 1);
    EXPECT_EQ(first->gameObject()->scene(), &world().KeptScene());

    engine::Destroy(first->gameObject());
    TouchClaimRegistry* second = TouchClaimRegistry::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(RegistryObjects(world()), 1);
}

TEST_F(TouchClaimRegistryTest, ClaimsAreASet) {
    TouchClaimRegistry* r = TouchClaimRegistry::Instance();
    r->Claim(3);
    r->Claim(3);
    r->Claim(-1);
    r->Release(3);
    EXPECT_FALSE(r->IsClaimed(3));
    EXPECT_TRUE(r->IsClaimed(-1));
    r->Release(8);  // never claimed
    r->SetEnabled(false);
    EXPECT_FALSE(r->IsClaimed(-1)) << "emptied when disabled";
}

TEST_F(TouchClaimRegistryTest, TheBridgeTakesPointerEventsOnly) {
    auto* bridge = world().CreateObject("Bridge")->AddComponent<TouchClaimEventBridge>();
    engine::BaseEventData not_a_pointer;
    bridge->ClaimFromEvent(&not_a_pointer);
    bridge->ClaimFromEvent(nullptr);
    // Checked before the first Instance() call, which would itself make the object.
    EXPECT_EQ(RegistryObjects(world()), 0) << "nothing claimed, nothing made";
    engine::PointerEventData finger;
    finger.pointerId = 2;
    bridge->ClaimFromEvent(&finger);
    EXPECT_TRUE(TouchClaimRegistry::Instance()->IsClaimed(2));
    bridge->ReleaseFromEvent(&not_a_pointer);
    EXPECT_TRUE(TouchClaimRegistry::Instance()->IsClaimed(2));
    bridge->ReleaseFromEvent(&finger);
    EXPECT_FALSE(TouchClaimRegistry::Instance()->IsClaimed(2));
}

TEST_F(TouchClaimRegistryTest, WhileQuittingNothingIsMadeAndTheBridgeDoesNothing) {
    auto* bridge = world().CreateObject("Bridge")->AddComponent<TouchClaimEventBridge>();
    TouchClaimRegistry* registry = TouchClaimRegistry::Instance();
    engine::PointerEventData finger;
    finger.pointerId = 1;
    bridge->ClaimFromEvent(&finger);
    // This only asks for the end; the world and the registry are still alive, so the refusals
    // below come from the quitting check.
    test.engine().RequestQuit();
    EXPECT_TRUE(TouchClaimRegistry::ApplicationQuitting());
    bridge->ReleaseFromEvent(&finger);
    EXPECT_TRUE(registry->IsClaimed(1)) << "the bridge does nothing";
    EXPECT_EQ(TouchClaimRegistry::Instance(), registry) << "the live one is still given";
    // With the live one gone, Instance() would have to make another, which it refuses while
    // quitting.
    engine::Destroy(registry->gameObject());
    EXPECT_EQ(TouchClaimRegistry::Instance(), nullptr);
    bridge->ClaimFromEvent(&finger);
    EXPECT_EQ(RegistryObjects(world()), 0);
}

// Calls the bridge as its object goes away, like a pointer-up binding during the teardown.
class ReleaseOnTeardown : public engine::Component {
  public:
    // Empty means that OnDisable never ran, false that it ran and found no registry. It is static
    // because the component is gone when the test reads it.
    static std::optional<bool>& madeOne() {
        static std::optional<bool> made;
        return made;
    }
    void Awake() override { bridge = GetComponent<TouchClaimEventBridge>(); }
    void OnDisable() override {
        engine::PointerEventData finger;
        bridge->ReleaseFromEvent(&finger);
        // Looks for the object by name as well, in case one was made but not returned.
        madeOne() = TouchClaimRegistry::Instance() != nullptr ||
                    engine::World::Current()->FindByName("[TouchClaimRegistry]") != nullptr;
    }
    engine::Ref<TouchClaimEventBridge> bridge;
};

TEST(TouchClaimTeardownTest, AReleaseDuringTheShutdownMakesNoNewRegistry) {
    TouchClaimRegistry::ResetForTesting();
    ReleaseOnTeardown::madeOne().reset();
    {
        engine::TestEngine test;
        GameObject* control = test.world().CreateObject("Control");
        // Added before the next component, whose Awake looks for the bridge.
        control->AddComponent<TouchClaimEventBridge>();
        control->AddComponent<ReleaseOnTeardown>();
        // A registry must exist first, so that the teardown has one to destroy before the
        // control's release asks for it.
        ASSERT_NE(TouchClaimRegistry::Instance(), nullptr);
        test.Step();
    }  // the kept registry goes first, then the scene's objects
    // Makes sure the release really ran; without a value the next line would read an empty
    // optional.
    ASSERT_TRUE(ReleaseOnTeardown::madeOne().has_value());
    EXPECT_FALSE(*ReleaseOnTeardown::madeOne());
    TouchClaimRegistry::ResetForTesting();
}

class TouchClaimSceneTest : public controls_test::ControlsSceneTest {};

TEST_F(TouchClaimSceneTest, TheThrottleButtonClaimsItsFingerWhileHeld) {
    Load("DrivingButtons");
    // Claims use finger numbers, not contact numbers. This idle touch takes finger 0, so the
    // throttle's finger differs from the default of a plain count of one.
    input.TouchDown(1, {400, 900});   // nothing there: finger 0
    input.TouchDown(2, {1700, 200});  // the throttle: finger 1
    test.Step();
    TouchClaimRegistry* registry = TouchClaimRegistry::Instance();
    ASSERT_NE(registry, nullptr);
    EXPECT_TRUE(registry->IsClaimed(1));
    EXPECT_FALSE(registry->IsClaimed(0));
    input.TouchUp(2);
    test.Step();
    EXPECT_FALSE(registry->IsClaimed(1));

    // The first touch is still down, so the new contact gets the freed finger number 1.
    input.TouchDown(3, {1700, 200});
    test.Step();
    EXPECT_TRUE(registry->IsClaimed(1));
    // The finger is still on the button when its scene goes, so the release has to come from the
    // unloading and not from a lifted touch.
    Load("Empty");
    EXPECT_EQ(TouchClaimRegistry::Instance(), registry) << "kept across the load";
    EXPECT_FALSE(registry->IsClaimed(1)) << "the unloaded button let go of its finger";
}

}  // namespace
}  // namespace game
