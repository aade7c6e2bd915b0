#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/text_dropdown.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_test_util.h"

namespace engine::ui_test {
namespace {

class ControlsTest : public UiTest {
  protected:
    // Presses at `from` and releases at `to`, a frame each.
    void Tap(Vector2 from, Vector2 to, int button = 0) {
        // The press gets a frame of its own, so the control sees pointer-down before anything of
        // the release.
        input.MoveMouse(from);
        input.PressMouse(button);
        Frame();
        // Moved before the button is let go, so the release lands at `to`.
        input.MoveMouse(to);
        input.ReleaseMouse(button);
        Frame();
    }
};

TEST_F(ControlsTest, AButtonClicksOnAReleaseOverItself) {
    // The button reaches 100 px to either side of the centre, so a release at 400 is well off it,
    // while (10, 5) is still inside the 100 x 40 label.
    const struct {
        const char* what;
        bool interactable, group_interactable;
        int mouse_button;
        Vector2 release;
        int clicks;
    } cases[] = {
        {"released on it", true, true, 0, At(0, 0), 1},
        {"released on its label", true, true, 0, At(10, 5), 1},
        {"released off it", true, true, 0, At(400, 0), 0},
        {"not interactable", false, true, 0, At(0, 0), 0},
        {"its group not interactable", true, false, 0, At(0, 0), 0},
        {"the right mouse button", true, true, 1, At(0, 0), 0},
    };
    for (const auto& c : cases) {
        GameObject* go = MakeRect("Button", canvas, {0, 0}, {200, 80});
        // The label covers the middle of the button, so the press at the centre hits the child and
        // has to find its way up to the button.
        MakeRect("Label", go, {0, 0}, {100, 40});
        auto* button = go->AddComponent<Button>();
        button->interactable = c.interactable;
        // The group sits on the button's own object, which is enough because Resolve starts at the
        // object itself and not at its parent.
        go->AddComponent<CanvasGroup>()->interactable = c.group_interactable;
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        Tap(At(0, 0), c.release, c.mouse_button);
        EXPECT_EQ(clicks, c.clicks) << c.what;
        // The next round puts its button in the same place, so this one has to be gone first.
        Destroy(go);
        Frame();
    }
}

TEST_F(ControlsTest, AButtonShowsItsStateThroughItsTint) {
    GameObject* go = MakeRect("Button", canvas, {0, 0}, {200, 80});
    auto* button = go->AddComponent<Button>();
    EXPECT_EQ(button->targetGraphic.get(), go->GetComponent<Image>());
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Normal);
    input.MoveMouse(At(0, 0));
    Frame();
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Highlighted);
    input.PressMouse(0);
    Frame();
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Pressed);
    input.ReleaseMouse(0);
    Frame();
    button->interactable = false;
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Disabled);
    EXPECT_EQ(button->CurrentTint(), button->colors.disabledColor);
}

// The shortcut key of a button, pressed and released as the keyboard would, with the events its
// object gets in each step.
TEST_F(ControlsTest, AShortcutKeyPressesItsButtonAsAPointerWould) {
    const int id = EventSystem::ShortcutPointerId(KeyCode::R);
    const std::string down = "gear.down(" + std::to_string(id) + ")";
    const std::string up = "gear.up(" + std::to_string(id) + ")";
    const std::string click = "gear.click(" + std::to_string(id) + ")";
    const struct {
        const char* what;
        bool interactable, active_at_press, deactivate_while_held, tapped;
        KeyCode pressed;
        Lines at_press, at_release;
        int clicks;
    } cases[] = {
        {"down then up", true, true, false, false, KeyCode::R, {down}, {up, click}, 1},
        // The input holds a tap for a frame.
        {"tapped between frames", true, true, false, true, KeyCode::R, {down}, {up, click}, 1},
        {"another key", true, true, false, false, KeyCode::T, {}, {}, 0},
        {"not interactable", false, true, false, false, KeyCode::R, {}, {}, 0},
        {"inactive", true, false, false, false, KeyCode::R, {}, {}, 0},
        {"hidden while held", true, true, true, false, KeyCode::R, {down}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* go = MakeRect("Gear", canvas, {300, -200}, {200, 80});
        auto* button = go->AddComponent<Button>();
        button->shortcutKey = KeyCode::R;
        button->interactable = c.interactable;
        Probe<PressProbe>(go, "gear");
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        go->SetActive(c.active_at_press);
        Frame();
        input.PressKey(c.pressed);
        if (c.tapped)
            input.ReleaseKey(c.pressed);
        Frame();
        EXPECT_EQ(Take(), c.at_press);
        if (!c.at_press.empty() && !c.deactivate_while_held) {
            EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Pressed);
        }
        if (c.deactivate_while_held)
            go->SetActive(false);
        EXPECT_EQ(Take(), c.deactivate_while_held ? Lines{up} : Lines{});
        go->SetActive(c.active_at_press);
        if (!c.tapped)
            input.ReleaseKey(c.pressed);
        Frame();
        EXPECT_EQ(Take(), c.deactivate_while_held ? Lines{} : c.at_release);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_NE(button->CurrentSelectionState(), SelectionState::Pressed);
        Destroy(go);
        Frame();
        Take();
    }
}

TEST_F(ControlsTest, AShortcutKeyNamedTwicePressesTheFirstActiveButton) {
    GameObject* first = MakeRect("First", canvas, {-300, 0}, {200, 80});
    GameObject* second = MakeRect("Second", canvas, {300, 0}, {200, 80});
    for (auto [go, label] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
        go->AddComponent<Button>()->shortcutKey = KeyCode::Space;
        Probe<PressProbe>(go, label);
    }
    const std::string id =
        "(" + std::to_string(EventSystem::ShortcutPointerId(KeyCode::Space)) + ")";
    input.TapKey(KeyCode::Space);
    // Two frames, since the tap gives its down in the first and its up and click in the second.
    Frame(2);
    EXPECT_EQ(Take(), (Lines{"first.down" + id, "first.up" + id, "first.click" + id}));
    // With the first button hidden the same key must reach the second, so the choice is made anew
    // at the press.
    first->SetActive(false);
    input.TapKey(KeyCode::Space);
    Frame(2);
    EXPECT_EQ(Take(), (Lines{"second.down" + id, "second.up" + id, "second.click" + id}));
}

TEST_F(ControlsTest, AShortcutKeyAndAFingerPressTheSameButtonApart) {
    GameObject* go = MakeRect("Pedal", canvas, {0, 0}, {200, 200});
    go->AddComponent<Button>()->shortcutKey = KeyCode::W;
    Probe<PressProbe>(go, "pedal");
    input.PressKey(KeyCode::W);
    // Finger and key go down before the same frame, so the button is held by two pointers at once.
    input.TouchDown(3, At(0, 0));
    Frame();
    const std::string key = "(" + std::to_string(EventSystem::ShortcutPointerId(KeyCode::W)) + ")";
    // The first finger is pointer 0.
    EXPECT_EQ(Take(), (Lines{"pedal.down(0)", "pedal.down" + key}));
    // Lifting the finger must give its own up and click while W is still held; the key's pair
    // follows only after its own release.
    input.TouchUp(3);
    Frame();
    EXPECT_EQ(Take(), (Lines{"pedal.up(0)", "pedal.click(0)"}));
    input.ReleaseKey(KeyCode::W);
    Frame();
    EXPECT_EQ(Take(), (Lines{"pedal.up" + key, "pedal.click" + key}));
}

// One row of the range test: `set` is the raw number handed to the slider, `value` what must be
// read back.
struct SliderCase {
    const char* what;
    float min, max;
    bool whole;
    float set;
    float value;
};

TEST_F(ControlsTest, SliderValuesAreClampedAndRounded) {
    const SliderCase cases[] = {
        {"inside", 0, 1, false, 0.25f, 0.25f},
        {"below", 0, 1, false, -3, 0},
        {"above", 0, 1, false, 7, 1},
        {"whole numbers", 0, 10, true, 3.6f, 4},
        {"whole numbers above", 0, 10, true, 12.2f, 10},
        {"reversed range", 5, 1, false, 0, 1},
        {"an empty range", 2, 2, false, 9, 2},
    };
    for (const auto& c : cases) {
        auto* slider = MakeRect("Slider", canvas, {0, 0}, {100, 20})->AddComponent<Slider>();
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.whole);
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.value) << c.what;
        slider->SetValueWithoutNotify(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.value) << c.what << " (without the event)";
    }
}

TEST_F(ControlsTest, SliderRaisesItsEventOnlyForARealChange) {
    auto* slider = MakeRect("Slider", canvas, {0, 0}, {100, 20})->AddComponent<Slider>();
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    slider->SetValueWithoutNotify(0.75f);
    slider->SetValue(2);
    slider->SetMaxValue(10);    // 1 stays in range: no change
    slider->SetMaxValue(0.5f);  // clamps 1 to 0.5, with the event
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1, 0.5f}));
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 1);

    LogCapture log;
    Log::SetTerminalOutput(false);
    slider->SetValue(NAN);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    Log::SetTerminalOutput(true);
}

TEST_F(ControlsTest, SliderFollowsThePointerAndPlacesItsHandle) {
    // A 400 px track in the middle of the screen, range 0..100.
    GameObject* go = MakeRect("Slider", canvas, {0, 0}, {400, 40});
    GameObject* area = MakeRect("Handle Slide Area", go, {0, 0}, {0, 0}, false);
    auto* area_rt = area->GetComponent<RectTransform>();
    area_rt->anchorMin = Vector2(0, 0);
    area_rt->anchorMax = Vector2(1, 1);
    GameObject* handle = MakeRect("Handle", area, {0, 0}, {20, 0});
    auto* slider = go->AddComponent<Slider>();
    slider->handleRect = handle->GetComponent<RectTransform>();
    slider->SetMaxValue(100);
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

    input.TouchDown(1, At(100, 0));  // three quarters along
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 75);
    EXPECT_EQ(handle->GetComponent<RectTransform>()->anchorMin, Vector2(0.75f, 0));
    input.TouchMove(1, At(102, 0));  // no drag threshold for a slider
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 75.5f);
    input.TouchMove(1, At(-900, 0));
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 0);
    input.TouchUp(1);
    Frame();
    EXPECT_EQ(seen, (std::vector<float>{75, 75.5f, 0}));

    // Grabbing the handle off its centre does not make it jump.
    slider->SetValueWithoutNotify(50);
    input.TouchDown(2, At(6, 0));
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 50);
    input.TouchMove(2, At(46, 0));
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 60);
}

class DropdownTest : public ControlsTest {
  protected:
    void SetUp() override {
        // Runs first, since the lines below build on the base fixture's canvas.
        ControlsTest::SetUp();
        GameObject* go = MakeRect("Dropdown", canvas, {0, 300}, {300, 60});
        caption = MakeRect("Label", go, {0, 0}, {280, 60}, false)->AddComponent<Text>();
        dropdown = go->AddComponent<Dropdown>();
        // Linked by hand, because the dropdown does not search its children for a caption.
        dropdown->captionText = caption;
        dropdown->onValueChanged.AddListener([this](int v) { seen.push_back(v); });
    }
    Dropdown* dropdown = nullptr;
    Text* caption = nullptr;
    // Values reported by onValueChanged, in order; silent changes leave no trace here.
    std::vector<int> seen;
};

TEST_F(DropdownTest, ValuesAreClampedAndRaiseTheEventOnlyWhenTheyChange) {
    dropdown->ClearOptions();
    dropdown->AddOptions({"Steering Wheel", "Buttons"});
    EXPECT_EQ(caption->text, "Steering Wheel");
    const struct {
        int set;
        int value;
        bool event;
    } cases[] = {{1, 1, true}, {1, 1, false}, {5, 1, false}, {-1, 0, true}, {2, 1, true}};
    for (const auto& c : cases) {
        seen.clear();
        dropdown->SetValue(c.set);
        EXPECT_EQ(dropdown->value(), c.value) << "set " << c.set;
        EXPECT_EQ(seen.size(), c.event ? 1u : 0u) << "set " << c.set;
        EXPECT_EQ(caption->text, c.value == 0 ? "Steering Wheel" : "Buttons");
    }
    seen.clear();
    dropdown->SetValueWithoutNotify(0);
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text, "Steering Wheel");
    EXPECT_TRUE(seen.empty());

    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text, "");
    dropdown->SetValue(3);
    EXPECT_EQ(dropdown->value(), 0) << "no options: always 0";
    EXPECT_TRUE(seen.empty());
}

TEST_F(DropdownTest, RefreshShownValueShowsEditsOfTheOptions) {
    dropdown->AddOptions({"Low", "High"});
    dropdown->SetValue(1);
    caption->text = "changed elsewhere";
    dropdown->RefreshShownValue();
    EXPECT_EQ(caption->text, "High");
}

TEST_F(DropdownTest, TheOpenListChoosesAnOptionByClick) {
    dropdown->AddOptions({"Low", "Medium", "High"});
    // The dropdown spans y 810..870 on screen; its list opens below it, 40 px per item.
    Tap(At(0, 300), At(0, 300));
    ASSERT_TRUE(dropdown->IsExpanded());
    GameObject* list = dropdown->list();
    EXPECT_EQ(list->transform()->ChildCount(), 3u);
    EXPECT_EQ(list->transform()->GetChild(2)->GetChild(0)->GetComponent<Text>()->text, "High");

    Tap(At(0, 170), At(0, 170));  // the third item: 810 - 2.5 x 40 = 710 on screen
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(seen, (std::vector<int>{2}));
    EXPECT_EQ(caption->text, "High");

    Tap(At(0, 300), At(0, 300));
    ASSERT_TRUE(dropdown->IsExpanded());
    Tap(At(-700, -400), At(-700, -400));  // anywhere else
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(seen.size(), 1u);

    Tap(At(0, 300), At(0, 300));
    dropdown->SetEnabled(false);
    EXPECT_FALSE(dropdown->IsExpanded()) << "a disabled dropdown closes its list";
    Frame();
    EXPECT_EQ(world().FindByName("Dropdown List"), nullptr);
}

TEST_F(DropdownTest, ANonInteractableDropdownDoesNotOpen) {
    dropdown->AddOptions({"A", "B"});
    dropdown->interactable = false;
    Tap(At(0, 300), At(0, 300));
    EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(ControlsTest, TheSecondKindsAreTheSameControlsUnderTheirOwnNames) {
    GameObject* go = MakeRect("Price", canvas, {0, 0}, {100, 20}, false);
    auto* label = go->AddComponent<TextLabel>();
    Ref<Text> as_text = go->GetComponent<Text>();
    EXPECT_EQ(as_text.get(), label);
    as_text->text = "$50,000";
    EXPECT_EQ(label->text, "$50,000");
    EXPECT_EQ(MakeRect("Plain", canvas, {0, 0}, {10, 10}, false)
                  ->AddComponent<Text>()
                  ->GetComponent<TextLabel>(),
              nullptr);

    GameObject* quality = MakeRect("Quality", canvas, {0, 0}, {100, 20});
    auto* text_dropdown = quality->AddComponent<TextDropdown>();
    EXPECT_EQ(quality->GetComponent<Dropdown>(), text_dropdown);
    text_dropdown->AddOptions({"Low", "High"});
    text_dropdown->SetValue(7);
    EXPECT_EQ(text_dropdown->value(), 1);
}

TEST_F(ControlsTest, ASpriteMadeAtRunTimeIsGoneOnceDestroyed) {
    Sprite* sprite = Sprite::Create({}, {0, 0, 64, 32});
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect, (UiRect{0, 0, 64, 32}));
    auto* image = MakeRect("Icon", canvas, {0, 0}, {64, 32})->GetComponent<Image>();
    image->sprite = sprite;
    // The image's reference must turn empty at once, before a frame is run, and not keep pointing
    // at the destroyed sprite.
    sprite->Destroy();
    EXPECT_FALSE(image->sprite) << "the image shows nothing";
    Frame();
}

}  // namespace
}  // namespace engine::ui_test
