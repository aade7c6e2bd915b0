/*
 * Tests the camera mode button twice over: on objects wired by hand in ButtonTest, and on the
 * CameraRig scene, where touches travel through the input source to buttons bound by scene data.
 * The hand-wired tests call OnClickCycleMode directly and step a frame only where Start or a key
 * press must take effect. The scene tests also check that a tap on a button leaves the orbit's
 * turning speed at zero.
 */
#include "cameras/camera_mode_button.h"

#include <gtest/gtest.h>

#include "cameras/camera_test_scene.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/world.h"
#include "platform/ui/text_label.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Sprite;
using engine::Vector2;

class ButtonTest : public camera_test::CameraTest {
  protected:
    void SetUp() override {
        rig = world().CreateObject("Camera")->AddComponent<CameraModesController>();
        GameObject* go = world().CreateObject("ModeButton");
        button = go->AddComponent<CameraModeButton>();
        label = world().CreateObject("Label", go->transform())->AddComponent<engine::Text>();
        first = go->AddComponent<engine::Image>();
        second = world().CreateObject("Icon", go->transform())->AddComponent<engine::Image>();
        button->cameraController = rig;
        button->uiLabel = label;
        // The null entry in the middle checks that UpdateVisual skips it and still reaches the
        // second image.
        button->iconImages = {first, nullptr, second};
        // The three sprites are alike in content, so the tests tell them apart by identity.
        button->iconInterior = interior = Sprite::Create(nullptr, {0, 0, 8, 8});
        button->iconOrbit = orbit = Sprite::Create(nullptr, {0, 0, 8, 8});
        button->iconThirdPerson = third = Sprite::Create(nullptr, {0, 0, 8, 8});
    }

    CameraModesController* rig = nullptr;
    CameraModeButton* button = nullptr;
    engine::Text* label = nullptr;
    engine::Image* first = nullptr;
    engine::Image* second = nullptr;
    Ref<Sprite> interior, orbit, third;
};

TEST_F(ButtonTest, EachPressMovesTheRigToItsNextViewAndShowsIt) {
    const struct {
        int from;
        int to;
        const char* text;
        // Indexes the icons array below, whose slot 0 is the sprite set before the press.
        int icon;  // 1 interior, 2 orbit, 3 third person, 0 the previous one stays
    } cases[] = {
        {1, 2, "Orbit", 2},    {2, 3, "Third", 3}, {3, 1, "Interior", 1},
        {0, 1, "Interior", 1}, {5, 3, "Third", 3}, {-1, 0, "0", 0},
    };
    // This sprite is none of the button's three icons, so an image left alone can be told from one
    // that was set.
    const Ref<Sprite> previous = Sprite::Create(nullptr, {0, 0, 4, 4});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        first->sprite = second->sprite = previous;
        // The expected results need SetMode to store the number as given: 5 must lead to 3, while
        // a value first clamped to 3 would lead to 1.
        rig->SetMode(c.from);
        button->OnClickCycleMode();
        EXPECT_EQ(static_cast<int>(rig->mode), c.to);
        EXPECT_EQ(label->text, c.text);
        const Ref<Sprite> icons[] = {previous, interior, orbit, third};
        EXPECT_EQ(first->sprite, icons[c.icon]);
        EXPECT_EQ(second->sprite, icons[c.icon]);
    }
}

TEST_F(ButtonTest, ItShowsTheStartModeAndAKeyChoiceOnlyAtTheNextPress) {
    rig->mode = CamMode::Orbit;
    // The first frame runs the button's Start, which shows the mode set just above.
    Frame();
    EXPECT_EQ(label->text, "Orbit");
    EXPECT_EQ(first->sprite, orbit);
    input.TapKey(engine::KeyCode::Alpha3);
    Frame();
    EXPECT_EQ(rig->mode, CamMode::ThirdPerson);
    // The key moved the rig from its own Update; the label still holds what Start wrote.
    EXPECT_EQ(label->text, "Orbit");
    button->OnClickCycleMode();
    // The press counts from the rig's mode, 3 after the key, not from the label: 3 % 3 + 1 = 1.
    EXPECT_EQ(rig->mode, CamMode::Interior);
    EXPECT_EQ(label->text, "Interior");
}

TEST_F(ButtonTest, WithoutAnIconForTheNewModeTheImagesKeepTheirs) {
    button->iconOrbit = nullptr;
    rig->mode = CamMode::Interior;
    Frame();
    EXPECT_EQ(first->sprite, interior);
    // Interior steps to Orbit, whose icon was cleared, so the label moves on alone.
    button->OnClickCycleMode();
    EXPECT_EQ(label->text, "Orbit");
    EXPECT_EQ(first->sprite, interior);
    EXPECT_EQ(second->sprite, interior);
}

TEST_F(ButtonTest, WithoutAControllerOrALabelAPressIsSafe) {
    button->uiLabel = nullptr;
    button->OnClickCycleMode();
    EXPECT_EQ(rig->mode, CamMode::Interior);
    EXPECT_EQ(first->sprite, interior);
    // The button's reference to the rig now reads as empty, so the press returns early and the
    // Start run by the next frame does nothing.
    engine::Destroy(rig->gameObject());
    button->OnClickCycleMode();
    Frame();
    // The label was detached before the first press and was never written.
    EXPECT_EQ(label->text, "");
    EXPECT_EQ(first->sprite, interior);
}

TEST(CameraModeButtonNames, KnownModesByNameOthersByNumber) {
    EXPECT_EQ(CameraModeButton::ModeName(CamMode::Interior), "Interior");
    EXPECT_EQ(CameraModeButton::ModeName(CamMode::Orbit), "Orbit");
    EXPECT_EQ(CameraModeButton::ModeName(CamMode::ThirdPerson), "Third");
    EXPECT_EQ(CameraModeButton::ModeName(static_cast<CamMode>(0)), "0");
    EXPECT_EQ(CameraModeButton::ModeName(static_cast<CamMode>(-4)), "-4");
}

// The rig, its mode button and an orbit button as the scene data wires them.
class CameraRigSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test.LoadScene("CameraRig"));
        rig = engine::FindFirstObjectOfType<CameraModesController>();
        button = engine::FindFirstObjectOfType<CameraModeButton>();
        ASSERT_NE(rig, nullptr);
        ASSERT_NE(button, nullptr);
    }
    // Steps a frame after each change so that the touch's begin, move and end are seen separately.
    // The 4-pixel move would offer the orbit a delta if the finger were not locked to the
    // interface.
    void Tap(Vector2 at) {
        input.TouchDown(1, at);
        test.Step();
        input.TouchMove(1, at + Vector2(4, 0));
        test.Step();
        input.TouchUp(1);
        test.Step();
    }

    engine::TestEngine test{
        {engine::TestEngine::DefaultAssetsRoot() / "test" / "cameras", "project.json"}};
    // Built from test.engine(), so it must stay declared after test: members are initialised in
    // declaration order.
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
    CameraModesController* rig = nullptr;
    CameraModeButton* button = nullptr;
};

TEST_F(CameraRigSceneTest, TheButtonsCycleAndPickTheViewWithoutTurningTheCamera) {
    EXPECT_EQ(rig->mode, CamMode::Orbit);
    // Layers 0 and 9 make the mask 1 + 512 = 513.
    EXPECT_EQ(rig->collisionMask, (1 << 0) | (1 << 9));
    EXPECT_EQ(rig->interiorAnchor->gameObject()->name(), "InteriorAnchor");
    EXPECT_NE(rig->playerRb(), nullptr);
    ASSERT_EQ(rig->uiIgnoreAreas.size(), 2u);
    test.Step();
    EXPECT_EQ(button->uiLabel->text, "Orbit");

    // This spot is on the mode button, which takes the rig from Orbit to ThirdPerson.
    Tap({200, 200});
    EXPECT_EQ(rig->mode, CamMode::ThirdPerson);
    EXPECT_EQ(button->uiLabel->text, "Third");
    EXPECT_EQ(rig->yawVel(), 0);

    Tap({500, 200});
    EXPECT_EQ(rig->mode, CamMode::Orbit);
    // The orbit button sets the rig's mode without going through the mode button, so the label
    // keeps the earlier name.
    EXPECT_EQ(button->uiLabel->text, "Third");
    EXPECT_EQ(rig->yawVel(), 0);

    // A drag on open screen turns the orbit with the scene's gain.
    input.TouchDown(2, {1200, 600});
    test.Step();
    input.TouchMove(2, {1300, 600});
    // The 100-pixel move becomes an axis value of 100 * 0.02 = 2, and a drag to the right gives a
    // positive yaw speed.
    test.Step();
    EXPECT_GT(rig->yawVel(), 0);
}

}  // namespace
}  // namespace game
