#include "platform/ui/event_trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/world.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/event_system.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/text_label.h"

namespace engine {
namespace {

// Function-local static, so receivers created by the scene loader can reach it without a pointer
// to the fixture. It outlives each test, which is why SetUp clears it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class TriggerReceiver : public Component {
  public:
    void Down() { Calls().push_back("Down"); }
    void Up() { Calls().push_back("Up"); }
    void Claim(BaseEventData* data) { Note("Claim", data); }
    void Release(BaseEventData* data) { Note("Release", data); }
    void Clicked() { Calls().push_back("Clicked"); }
    void Choice(int index) { Calls().push_back("Choice " + std::to_string(index)); }
    void Zoomed(float value) { Calls().push_back("Zoomed " + std::to_string(value)); }

    // The names given here are the ones scene data binds to. Between them the methods cover no
    // argument, an event pointer, an int and a float.
    static void Fields(TypeBuilder<TriggerReceiver>& t) {
        t.Method("Down", &TriggerReceiver::Down);
        t.Method("Up", &TriggerReceiver::Up);
        t.Method("Claim", &TriggerReceiver::Claim);
        t.Method("Release", &TriggerReceiver::Release);
        t.Method("Clicked", &TriggerReceiver::Clicked);
        t.Method("Choice", &TriggerReceiver::Choice);
        t.Method("Zoomed", &TriggerReceiver::Zoomed);
    }

  private:
    // A null event and an event that is not a pointer event give the same text, so the pointer id
    // is read only after both checks.
    void Note(const char* what, BaseEventData* data) {
        PointerEventData* pointer = data ? data->AsPointer() : nullptr;
        Calls().push_back(std::string(what) + " " +
                          (pointer ? std::to_string(pointer->pointerId) : "not a pointer"));
    }
};
ENGINE_REGISTER_COMPONENT(TriggerReceiver);

class SceneDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Calls().clear();
        Log::SetTerminalOutput(false);
        ASSERT_TRUE(test.LoadScene("Controls"));
        Log::SetTerminalOutput(true);
        // One frame runs before the log is checked, so problems reported by the first update fail
        // the test as well as those from loading.
        test.Step();
        for (const auto& line : log.Lines(LogLevel::Error))
            ADD_FAILURE() << line;
        for (const auto& line : log.Lines(LogLevel::Warning))
            ADD_FAILURE() << line;
    }
    GameObject* Find(std::string_view name) { return test.world().FindByName(name); }
    // Leaves the list empty, so each expectation sees only the calls made since the previous one.
    std::vector<std::string> Take() { return std::exchange(Calls(), {}); }

    // Declared before the engine, so it is constructed first and also captures what the engine
    // logs while starting.
    LogCapture log;
    TestEngine test{{TestEngine::DefaultAssetsRoot() / "test" / "ui", "project.json"}};
    ScriptedInputSource& input = ScriptedInputSource::Install(test.engine());
};

TEST_F(SceneDataTest, AnEventTriggerCallsItsBoundHandlersWithThePointerEvent) {
    ASSERT_NE(EventSystem::current(), nullptr);
    // The throttle sits 20 px from the bottom-right corner, 200 px square.
    input.TouchDown(1, {1800, 120});
    // With the right edge at x 1920 the square spans x 1700 to 1900 and y 20 to 220, so the touch
    // lands on its centre.
    test.Step();
    // Both handlers of one entry run in their bound order, and the touch given as 1 arrives with
    // pointer id 0.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Down", "Claim 0"}));
    // x 1500 is well left of the square, so the release below happens outside the object that took
    // the press.
    input.TouchMove(1, {1500, 600});
    test.Step();
    input.TouchUp(1);
    test.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Up", "Release 0"}))
        << "the release comes to the trigger wherever the finger is";

    // Invoking the callback directly skips the event system, which lets a plain event reach Claim
    // and take its null pointer branch.
    BaseEventData not_a_pointer;
    auto* trigger = Find("Throttle")->GetComponent<EventTrigger>();
    ASSERT_EQ(trigger->triggers.size(), 2u);
    EXPECT_EQ(trigger->triggers[1].eventID, EventTriggerType::PointerUp);
    trigger->triggers[0].callback.Invoke(&not_a_pointer);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Down", "Claim not a pointer"}));
}

TEST_F(SceneDataTest, ControlsReadTheirFieldsFromSceneData) {
    auto* dropdown = Find("Mode")->GetComponent<Dropdown>();
    ASSERT_EQ(dropdown->options().size(), 2u);
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(dropdown->captionText->text, "Buttons") << "shown before the first frame";

    auto* slider = Find("Zoom")->GetComponent<Slider>();
    EXPECT_FLOAT_EQ(slider->value(), 8) << "the loaded value is clamped";
    EXPECT_EQ(slider->handleRect->anchorMin, Vector2(0, 1));
    slider->SetValue(4.4f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zoomed 4.000000"}));

    auto* label = Find("Reset")->transform()->Find("Label")->GetComponent<TextLabel>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Reset");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(Find("Minimap")->GetComponent<RawImage>()->uvRect, (UiRect{0, 0, 0.5f, 0.5f}));

    // The reset button: 240 x 80 from 20 px off the top-left corner.
    input.MoveMouse({140, 1020});
    input.PressMouse(0);
    test.Step();
    input.ReleaseMouse(0);
    test.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Clicked"}));

    dropdown->SetValue(0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Choice 0"}));
    dropdown->SetValueWithoutNotify(1);
    EXPECT_TRUE(Take().empty()) << "scene-bound listeners stay silent too";
}

}  // namespace
}  // namespace engine
