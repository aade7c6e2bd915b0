#include "platform/ui/event_system.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_test_util.h"

namespace engine::ui_test {
namespace {

class EventSystemTest : public UiTest {};

TEST_F(EventSystemTest, PressDragAndReleaseInOrder) {
    GameObject* a = MakeRect("A", canvas, {0, 0}, {200, 200});
    Probe<PressProbe>(a, "A");
    Probe<DragProbe>(a, "A");
    input.TouchDown(1, At(0, 0));
    Frame();
    EXPECT_EQ(Take(), (Lines{"A.down(0)"}));
    input.TouchMove(1, At(6, 0));
    Frame();
    EXPECT_EQ(Take(), Lines{}) << "inside the drag threshold";
    // In squares, 36 + 64 = 100 is not below 10 * 10, while the 36 of the step before was. Begin
    // and the first drag arrive in the same frame.
    input.TouchMove(1, At(6, 8));  // 10 px from the press
    Frame();
    EXPECT_EQ(Take(), (Lines{"A.begin(0)", "A.drag(0)"}));
    Frame();
    EXPECT_EQ(Take(), Lines{}) << "no drag in a frame without movement";
    input.TouchMove(1, At(30, 8));
    Frame();
    EXPECT_EQ(Take(), (Lines{"A.drag(0)"}));
    input.TouchUp(1);
    Frame();
    // A finished drag doesn't hold back the click: the finger is still over A, which is also the
    // press target.
    EXPECT_EQ(Take(), (Lines{"A.end(0)", "A.up(0)", "A.click(0)"}));
}

TEST_F(EventSystemTest, DragBeginsAtTheThreshold) {
    GameObject* a = MakeRect("A", canvas, {0, 0}, {400, 400});
    Probe<DragProbe>(a, "A");
    // Covers both sides of the strict comparison: 9.9 squared is 98.01, below 100, and 10 squared
    // is not. With a threshold of 0 the first movement begins a drag, since 1 is not below 0.
    const struct {
        float moved;
        int threshold;
        bool begins;
    } cases[] = {{9.9f, 10, false}, {10, 10, true}, {25, 10, true}, {4, 3, true}, {1, 0, true}};
    int contact = 0;
    for (const auto& c : cases) {
        events->pixelDragThreshold = c.threshold;
        // Each case presses with a new contact at the centre, so no distance carries over from the
        // case before.
        input.TouchDown(++contact, At(0, 0));
        Frame();
        input.TouchMove(contact, At(c.moved, 0));
        Frame();
        // The object has only a drag probe, so any line at this point means that begin-drag was
        // sent.
        const bool began = !Take().empty();
        EXPECT_EQ(began, c.begins) << c.moved << " px, threshold " << c.threshold;
        input.TouchUp(contact);
        Frame();
        // Drops the end-drag line of the cases that began, which would otherwise count as a begin
        // in the next one.
        Take();
    }
}

TEST_F(EventSystemTest, PressAndDragGoToTheNearestHandlerUpTheHierarchy) {
    GameObject* panel = MakeRect("Panel", canvas, {0, 0}, {600, 600});
    GameObject* button = MakeRect("Button", panel, {0, 0}, {200, 100});
    GameObject* label = MakeRect("Label", button, {0, 0}, {100, 50});
    // Down and drag are looked up separately. From the label, the down stops at Button, while the
    // search for a drag handler passes Button and ends at Panel.
    Probe<DragProbe>(panel, "Panel");
    Probe<PressProbe>(button, "Button");
    input.TouchDown(1, At(0, 0));  // over the label, which handles nothing
    Frame();
    // Button reaches 100 to each side and Panel 300, so 150 is off the button but still on the
    // panel. No click handler is found from there upwards, which is why the release doesn't click.
    input.TouchMove(1, At(150, 0));
    Frame();
    input.TouchUp(1);
    Frame();
    EXPECT_EQ(Take(), (Lines{"Button.down(0)", "Panel.begin(0)", "Panel.drag(0)", "Panel.end(0)",
                             "Button.up(0)"}))
        << "released off the button: pointer-up but no click";
    (void)label;
}

TEST_F(EventSystemTest, ReleasedOverAnotherControlTheUpGoesToThePressedOneWithoutAClick) {
    GameObject* a = MakeRect("A", canvas, {-300, 0}, {200, 200});
    GameObject* b = MakeRect("B", canvas, {300, 0}, {200, 200});
    Probe<PressProbe>(a, "A");
    Probe<PressProbe>(b, "B");
    // A real Button beside the probe: both are components of A and both get the calls, so onClick
    // can be checked along with the log.
    auto* button = a->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    input.MoveMouse(At(-300, 0));
    input.PressMouse(0);
    Frame();
    // The move and the release fall in one frame. The raycast finds B, and B's click handler is
    // not on the press target A, so neither control is clicked.
    input.MoveMouse(At(300, 0));
    input.ReleaseMouse(0);
    Frame();
    EXPECT_EQ(Take(), (Lines{"A.down(-1)", "A.up(-1)"}));
    EXPECT_EQ(clicks, 0);

    // The same press, this time released over A, shows that the missing click came from where the
    // mouse was let go.
    input.MoveMouse(At(-300, 0));
    Frame();
    input.PressMouse(0);
    Frame();
    input.ReleaseMouse(0);
    Frame();
    EXPECT_EQ(Take(), (Lines{"A.down(-1)", "A.up(-1)", "A.click(-1)"}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, TheTopmostTargetTakesThePointer) {
    GameObject* low = MakeCanvas("Low", 0);
    GameObject* high = MakeCanvas("High", 5);
    GameObject* back = MakeRect("Back", low, {0, 0}, {300, 300});
    GameObject* front = MakeRect("Front", low, {0, 0}, {300, 300});
    MakeRect("Top", high, {0, 0}, {100, 100});
    GameObject* nested = MakeRect("Nested", back, {200, 0}, {100, 100});
    MakeRect("Later", low, {200, 0}, {50, 50});

    struct Case {
        const char* what;
        std::function<void()> setup;
        Vector2 point;
        const char* hit;
    };
    const std::vector<Case> cases = {
        {"higher canvas order", [] {}, At(0, 0), "Top"},
        {"later sibling", [] {}, At(120, 0), "Front"},
        {"a later sibling's child is below a later sibling", [] {}, At(200, 0), "Later"},
        {"higher order drawn on a lower canvas",
         [&] { high->GetComponent<Canvas>()->sortingOrder = -1; }, At(0, 0), "Front"},
        {"inactive objects are passed", [&] { front->SetActive(false); }, At(0, 0), "Back"},
        {"a group that doesn't block",
         [&] {
             front->SetActive(true);
             front->AddComponent<CanvasGroup>()->blocksRaycasts = false;
         },
         At(0, 0), "Back"},
        {"down to a lower canvas", [&] { back->GetComponent<Image>()->raycastTarget = false; },
         At(0, 0), "Top"},
        {"a disabled image",
         [&] {
             back->GetComponent<Image>()->raycastTarget = true;
             back->GetComponent<Image>()->SetEnabled(false);
         },
         At(0, 0), "Top"},
        {"a nested canvas with its own order",
         [&] {
             auto* c = nested->AddComponent<Canvas>();
             c->overrideSorting = true;
             c->sortingOrder = 10;
         },
         At(200, 0), "Nested"},
        {"a disabled canvas hides its graphics",
         [&] { high->GetComponent<Canvas>()->SetEnabled(false); }, At(0, 0), ""},
        {"a disabled nested canvas hides its graphics",
         [&] { nested->GetComponent<Canvas>()->SetEnabled(false); }, At(200, 0), "Later"},
        {"outside everything", [] {}, At(900, 500), ""},
    };
    for (const Case& c : cases) {
        c.setup();
        const RaycastResult hit = UiSystem::Current()->Raycast(c.point);
        EXPECT_EQ(hit.IsValid() ? hit.gameObject->name() : "", c.hit) << c.what;
    }
}

TEST_F(EventSystemTest, ScreenOverlaysAreAboveCameraCanvases) {
    // The order of 100 is there to lose: it shows that the render mode, not the sorting order,
    // puts the overlay on top.
    GameObject* camera_canvas = MakeCanvas("CameraCanvas", 100);
    auto* through_camera = camera_canvas->GetComponent<Canvas>();
    through_camera->renderMode = RenderMode::ScreenSpaceCamera;
    through_camera->worldCamera = camera_canvas->AddComponent<TestCamera>();
    MakeRect("UnderCamera", camera_canvas, {0, 0}, {100, 100});
    MakeRect("OnOverlay", canvas, {0, 0}, {100, 100});
    const auto hits = UiSystem::Current()->RaycastAll(At(0, 0));
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject->name(), "OnOverlay");
    EXPECT_EQ(hits[1].gameObject->name(), "UnderCamera");
    EXPECT_GT(hits[0].depth, hits[1].depth);
}

// Hiding and destroying must give the same calls. The parent is the one that goes, so the release
// has to reach a control further down the hierarchy.
TEST_F(EventSystemTest, APressedControlThatIsDeactivatedIsReleasedFirst) {
    for (bool destroy : {false, true}) {
        GameObject* panel = MakeRect("Panel", canvas, {0, 0}, {300, 300});
        GameObject* wheel = MakeRect("Wheel", panel, {0, 0}, {200, 200});
        Probe<PressProbe>(wheel, "W");
        Probe<DragProbe>(wheel, "W");
        Probe<HoverProbe>(wheel, "W");
        input.TouchDown(1, At(0, 0));
        Frame();
        input.TouchMove(1, At(20, 0));
        Frame();
        // Enter comes before down because a finger hovers as part of its press. The 20 px move is
        // past the threshold of 10, so a drag is under way when the panel goes.
        EXPECT_EQ(Take(), (Lines{"W.enter(0)", "W.down(0)", "W.begin(0)", "W.drag(0)"}));
        if (destroy)
            Destroy(panel);
        else
            panel->SetActive(false);
        EXPECT_EQ(Take(), (Lines{"W.end(0)", "W.up(0)", "W.exit(0)"}))
            << "at once, before the control goes";
        // The finger is still down, but its press, drag and hover targets were emptied, so neither
        // this move nor the lift has anyone to call.
        input.TouchMove(1, At(40, 0));
        Frame();
        input.TouchUp(1);
        Frame();
        EXPECT_EQ(Take(), Lines{}) << "nothing more for the released press";
        if (!destroy) {
            panel->SetActive(true);
            // Contact 2 is logged as pointer 0 again, since the first finger has been lifted and
            // its id is free.
            input.TouchDown(2, At(0, 0));
            Frame();
            input.TouchUp(2);
            Frame();
            EXPECT_EQ(Take(),
                      (Lines{"W.enter(0)", "W.down(0)", "W.up(0)", "W.click(0)", "W.exit(0)"}))
                << "works again once shown";
            // Leaves the canvas empty for the next round, where a second panel would otherwise lie
            // over this one.
            Destroy(panel);
        }
    }
}

// Hides its own object when pressed.
class HideOnPress : public PressProbe {
  public:
    void OnPointerDown(PointerEventData& e) override {
        // Logs the down before hiding, because SetActive(false) sends the pointer-up before it
        // returns.
        PressProbe::OnPointerDown(e);
        gameObject()->SetActive(false);
    }
};

TEST_F(EventSystemTest, AControlThatHidesItselfOnItsPressStillGetsItsPointerUp) {
    GameObject* a = MakeRect("A", canvas, {0, 0}, {200, 200});
    Probe<HideOnPress>(a, "A");
    input.TouchDown(1, At(0, 0));
    Frame();
    // Up follows down within one frame, with the finger still on the screen. The later lift adds
    // neither a second up nor a click, because the press target is already empty.
    EXPECT_EQ(Take(), (Lines{"A.down(0)", "A.up(0)"}));
    input.TouchUp(1);
    Frame();
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(EventSystemTest, ACancelledTouchReleasesWithoutAClick) {
    GameObject* a = MakeRect("A", canvas, {0, 0}, {200, 200});
    Probe<PressProbe>(a, "A");
    Probe<DragProbe>(a, "A");
    input.TouchDown(1, At(0, 0));
    Frame();
    // 30 px is past the threshold, so the cancel has a drag to end as well as a press.
    input.TouchMove(1, At(0, 30));
    Frame();
    Take();
    // The finger is still over A, so the cancel is the only thing that holds back the click.
    input.TouchCancel(1);
    Frame();
    EXPECT_EQ(Take(), (Lines{"A.end(0)", "A.up(0)"}));
}

TEST_F(EventSystemTest, FocusLossReleasesEveryPointerWithoutAClick) {
    GameObject* a = MakeRect("A", canvas, {-300, 0}, {200, 200});
    GameObject* b = MakeRect("B", canvas, {300, 0}, {200, 200});
    Probe<PressProbe>(a, "A");
    Probe<PressProbe>(b, "B");
    input.MoveMouse(At(-300, 0));
    input.PressMouse(0);
    input.TouchDown(4, At(300, 0));
    Frame();
    Take();
    input.LoseFocus();
    Frame();
    // B comes first because Process handles touches before the mouse. ReleaseAllPointers goes by
    // rising pointer id and would have released A, at -1, before it.
    EXPECT_EQ(Take(), (Lines{"B.up(0)", "A.up(-1)"}));

    // The engine's focus message alone does it too.
    input.TouchDown(5, At(300, 0));
    Frame();
    Take();
    test.engine().SetFocus(false);
    Frame();
    EXPECT_EQ(Take(), (Lines{"B.up(0)"}));
}

TEST_F(EventSystemTest, TwoFingersHoldTwoControlsAtOnce) {
    GameObject* steer = MakeRect("Steer", canvas, {-500, 0}, {300, 300});
    GameObject* gas = MakeRect("Gas", canvas, {500, 0}, {200, 200});
    Probe<PressProbe>(steer, "Steer");
    Probe<DragProbe>(steer, "Steer");
    Probe<PressProbe>(gas, "Gas");
    // Contacts 10 and 11 become pointers 0 and 1 in the order in which they touch down.
    input.TouchDown(10, At(500, 0));
    Frame();
    input.TouchDown(11, At(-500, 0));
    Frame();
    input.TouchMove(11, At(-450, 0));
    // Both fingers move, but Gas has no drag handler, so only Steer logs a drag. Gas reaches from
    // 400 to 600, so at 520 the finger is still on it and its later release clicks.
    input.TouchMove(10, At(520, 0));
    Frame();
    // Lifting one finger must leave the other's press alone: Gas logs nothing until its own finger
    // goes up.
    input.TouchUp(11);
    Frame();
    EXPECT_EQ(Take(), (Lines{"Gas.down(0)", "Steer.down(1)", "Steer.begin(1)", "Steer.drag(1)",
                             "Steer.end(1)", "Steer.up(1)", "Steer.click(1)"}));
    input.TouchUp(10);
    Frame();
    EXPECT_EQ(Take(), (Lines{"Gas.up(0)", "Gas.click(0)"}));
}

TEST_F(EventSystemTest, HoverEntersAndExitsTheObjectsOnTheWayUp) {
    GameObject* panel = MakeRect("Panel", canvas, {0, 0}, {600, 300});
    GameObject* left = MakeRect("Left", panel, {-150, 0}, {200, 200});
    GameObject* right = MakeRect("Right", panel, {150, 0}, {200, 200});
    Probe<HoverProbe>(panel, "P");
    Probe<HoverProbe>(left, "L");
    Probe<HoverProbe>(right, "R");
    input.MoveMouse(At(-150, 0));
    Frame();
    EXPECT_EQ(Take(), (Lines{"L.enter(-1)", "P.enter(-1)"}));
    // Left ends at -50 and Right starts at 50, both inside Panel. Panel is the common ancestor of
    // the old and new targets, so it is neither left nor entered again.
    input.MoveMouse(At(150, 0));
    Frame();
    EXPECT_EQ(Take(), (Lines{"L.exit(-1)", "R.enter(-1)"})) << "the panel stays entered";
    // Only Panel lies under the centre. It is an ancestor of Right and already entered, so the
    // sole call is Right's exit.
    input.MoveMouse(At(0, 0));
    Frame();
    EXPECT_EQ(Take(), (Lines{"R.exit(-1)"}));
    input.MoveMouse(At(900, 0));
    Frame();
    EXPECT_EQ(Take(), (Lines{"P.exit(-1)"}));

    // A finger enters on its press and leaves on its release.
    input.TouchDown(1, At(-150, 0));
    Frame();
    EXPECT_EQ(Take(), (Lines{"L.enter(0)", "P.enter(0)"}));
    input.TouchUp(1);
    Frame();
    EXPECT_EQ(Take(), (Lines{"L.exit(0)", "P.exit(0)"}));
}

TEST_F(EventSystemTest, PointerOverAnElementPerPointerForTheCurrentFrame) {
    MakeRect("A", canvas, {0, 0}, {200, 200}, true);
    // The last argument decides whether the rect gets an image. Without one there is nothing for
    // the raycast to hit, although the rect has the same size.
    GameObject* plain = MakeRect("NoImage", canvas, {400, 0}, {200, 200}, false);
    (void)plain;
    input.TouchDown(1, At(0, 0));
    input.TouchDown(2, At(400, 0));
    input.MoveMouse(At(0, 50));
    Frame();
    EXPECT_TRUE(events->IsPointerOverGameObject(0)) << "already in the Began frame";
    EXPECT_FALSE(events->IsPointerOverGameObject(1)) << "no raycast target there";
    EXPECT_TRUE(events->IsPointerOverGameObject());
    // The right button shares the mouse's position, so it gives the same answer without having
    // been pressed.
    EXPECT_TRUE(events->IsPointerOverGameObject(-2));
    // No finger has id 7, and -9 is below the mouse ids; both are simply not over anything.
    EXPECT_FALSE(events->IsPointerOverGameObject(7));
    EXPECT_FALSE(events->IsPointerOverGameObject(-9));
    EXPECT_EQ(EventSystem::current(), events);

    // The finger stays down and only moves away, so the answer has to follow this frame's raycast
    // and not the press.
    input.TouchMove(1, At(0, 400));
    input.MoveMouse(At(0, 400));
    Frame();
    EXPECT_FALSE(events->IsPointerOverGameObject(0));
    EXPECT_FALSE(events->IsPointerOverGameObject(-1));

    events->gameObject()->SetActive(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
}

TEST_F(EventSystemTest, OnlyEnabledComponentsOnActiveObjectsGetEvents) {
    GameObject* a = MakeRect("A", canvas, {0, 0}, {200, 200});
    auto* first = Probe<PressProbe>(a, "first");
    Probe<PressProbe>(a, "second");
    first->SetEnabled(false);
    input.TouchDown(1, At(0, 0));
    input.TouchUp(1);
    Frame(2);
    EXPECT_EQ(Take(), (Lines{"second.down(0)", "second.up(0)", "second.click(0)"}));
}

// Stands in for a faulty handler. It logs no line of its own, so its trace is the error in the
// log.
class Thrower : public Component, public IPointerDownHandler {
  public:
    void OnPointerDown(PointerEventData&) override { throw std::runtime_error("boom"); }
};

TEST_F(EventSystemTest, AHandlerThatThrowsIsLoggedAndTheOthersStillRun) {
    LogCapture log;
    // Keeps the expected error off the terminal. The setting belongs to Log and not to this test,
    // so it is switched back at the end.
    Log::SetTerminalOutput(false);
    GameObject* a = MakeRect("A", canvas, {0, 0}, {200, 200});
    // Added ahead of the probe, so that the throw comes before A's turn and A.down shows that the
    // loop went on.
    a->AddComponent<Thrower>();
    Probe<PressProbe>(a, "A");
    input.TouchDown(1, At(0, 0));
    Frame();
    EXPECT_EQ(Take(), (Lines{"A.down(0)"}));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "boom"));
    Log::SetTerminalOutput(true);
}

TEST_F(EventSystemTest, ADisabledEventSystemLetsGoAndDispatchesNothing) {
    GameObject* a = MakeRect("A", canvas, {0, 0}, {200, 200});
    Probe<PressProbe>(a, "A");
    input.TouchDown(1, At(0, 0));
    Frame();
    events->SetEnabled(false);
    EXPECT_EQ(Take(), (Lines{"A.down(0)", "A.up(0)"}));
    input.TouchUp(1);
    input.TouchDown(2, At(0, 0));
    Frame();
    EXPECT_EQ(Take(), Lines{});
}

}  // namespace
}  // namespace engine::ui_test
