#include "driving/ui_input_locker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driving/controls_test_support.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PointerEventData;

// Beside a locker on the same control (added after it, so it runs after it): notes the count
// after each event.
class CountProbe : public engine::Component,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler,
                   public engine::IBeginDragHandler,
                   public engine::IEndDragHandler {
  public:
    // One entry for each event, the event's name and then the count after it, such as "begin 2".
    std::vector<std::string> seen;
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    void OnEndDrag(PointerEventData&) override { Note("end"); }

  private:
    void Note(const char* what) {
        seen.push_back(std::string(what) + " " + std::to_string(UIInputLocker::lockCount()));
    }
};

class UIInputLockerTest : public controls_test::ControlsTest {
  protected:
    GameObject* Control(const char* name, engine::Vector2 center) {
        // The rect is 200 wide around its centre, so the drags of 40 and 50 from the middle stay
        // on the control.
        GameObject* go = MakeRect(name, canvas, center, {200, 200});
        go->AddComponent<UIInputLocker>();
        return go;
    }
};

TEST_F(UIInputLockerTest, TheCountFollowsAPressADragAndTheRelease) {
    GameObject* control = Control("Control", {0, 0});
    auto* probe = control->AddComponent<CountProbe>();
    input.TouchDown(1, At(0, 0));
    Frame();
    EXPECT_TRUE(UIInputLocker::AnyActive());
    // Far enough to start a drag, which adds a second lock for the same finger.
    input.TouchMove(1, At(40, 0));
    Frame();
    // Contact 1 is reported as pointer id 0. The press and the drag both insert it, and the set
    // keeps it once.
    EXPECT_EQ(UIInputLocker::activeTouchIds(), std::set<int>{0});
    input.TouchUp(1);
    Frame();
    // The end of the drag comes before the release, so the count steps down 2, 1, 0. If the probe
    // ran before the locker, each number would be the one from before its event.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"down 1", "begin 2", "end 1", "up 0"}));
    EXPECT_FALSE(UIInputLocker::AnyActive());
    EXPECT_TRUE(UIInputLocker::activeTouchIds().empty());
}

TEST_F(UIInputLockerTest, FingersAndTheMouseOnSeveralControlsAddUp) {
    Control("A", {-400, 0});
    Control("B", {400, 0});
    input.TouchDown(1, At(-400, 0));
    input.TouchDown(2, At(400, 0));
    input.MoveMouse(At(-400, 50));
    input.PressMouse(0);
    Frame();
    EXPECT_EQ(UIInputLocker::lockCount(), 3);
    // The two contacts are ids 0 and 1, and mouse button 0 is -1, so the mouse can't be mistaken
    // for a finger.
    EXPECT_EQ(UIInputLocker::activeTouchIds(), (std::set<int>{-1, 0, 1}));
    input.TouchUp(2);
    input.ReleaseMouse(0);
    Frame();
    EXPECT_EQ(UIInputLocker::lockCount(), 1);
    // Contact 2 (id 1) and the mouse are gone, which leaves the first finger.
    EXPECT_EQ(UIInputLocker::activeTouchIds(), std::set<int>{0});
    input.TouchUp(1);
    Frame();
    EXPECT_FALSE(UIInputLocker::AnyActive());
}

TEST_F(UIInputLockerTest, APressOffTheLockersDoesNotCount) {
    Control("A", {-400, 0});
    MakeRect("Plain", canvas, {400, 0}, {200, 200});
    input.TouchDown(1, At(400, 0));
    Frame();
    // The gesture belongs to the control where it began, so passing over a locker must not lock,
    // nor the release there unlock.
    input.TouchMove(1, At(-400, 0));  // dragged over a locker
    Frame();
    input.TouchUp(1);
    Frame();
    EXPECT_EQ(UIInputLocker::lockCount(), 0);
}

TEST_F(UIInputLockerTest, ReleasesWithoutAPressNeverGoBelowZero) {
    auto* locker = Control("A", {0, 0})->GetComponent<UIInputLocker>();
    PointerEventData e;
    e.pointerId = 4;
    locker->OnPointerUp(e);
    locker->OnEndDrag(e);
    EXPECT_EQ(UIInputLocker::lockCount(), 0);
    locker->OnPointerDown(e);
    locker->OnDrag(e);
    EXPECT_EQ(UIInputLocker::lockCount(), 1) << "a drag alone counts nothing";
    locker->OnPointerUp(e);
    // The second release has no press left to match: the count goes 1, 0 and stays at 0.
    locker->OnPointerUp(e);
    EXPECT_EQ(UIInputLocker::lockCount(), 0);
}

TEST_F(UIInputLockerTest, AnyLockerSwitchedOffClearsTheCountOfAll) {
    const struct {
        const char* what;
        void (*off)(GameObject*);
    } cases[] = {
        {"disabled", [](GameObject* go) { go->GetComponent<UIInputLocker>()->SetEnabled(false); }},
        {"hidden", [](GameObject* go) { go->SetActive(false); }},
        {"destroyed", [](GameObject* go) { engine::Destroy(go->GetComponent<UIInputLocker>()); }},
    };
    int contact = 0;
    for (const auto& c : cases) {
        GameObject* a = Control("A", {-400, 0});
        GameObject* b = Control("B", {400, 0});
        const int on_a = ++contact, on_b = ++contact;
        input.TouchDown(on_a, At(-400, 0));
        input.TouchDown(on_b, At(400, 0));
        Frame();
        ASSERT_EQ(UIInputLocker::lockCount(), 2) << c.what;
        c.off(a);
        EXPECT_EQ(UIInputLocker::lockCount(), 0) << c.what;
        EXPECT_FALSE(UIInputLocker::AnyActive()) << c.what;
        EXPECT_TRUE(UIInputLocker::activeTouchIds().empty()) << c.what;
        input.TouchUp(on_b);  // the other one is still held
        Frame();
        EXPECT_EQ(UIInputLocker::lockCount(), 0) << c.what;
        input.TouchUp(on_a);
        Frame();
        engine::Destroy(a);
        engine::Destroy(b);
        Frame();
    }
}

TEST_F(UIInputLockerTest, ACancelledTouchReleasesItsLock) {
    Control("A", {0, 0});
    input.TouchDown(1, At(0, 0));
    Frame();
    input.TouchMove(1, At(50, 0));
    Frame();
    ASSERT_EQ(UIInputLocker::lockCount(), 2);
    input.TouchCancel(1);
    Frame();
    // One cancel has to undo both locks, the drag's and the press's; undoing one would leave the
    // count at 1.
    EXPECT_EQ(UIInputLocker::lockCount(), 0);
}

}  // namespace
}  // namespace game
