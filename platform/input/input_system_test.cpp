#include "platform/input/input_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/input/screen.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/engine.h"

namespace engine {
namespace {

// down and up are edges that last one frame, while held stays true from the press until the
// release.
struct KeyFrame {
    bool held, down, up;
};

// GoogleTest builds a new fixture for each test, so each starts with its own engine and scripted
// source.
class InputTest : public ::testing::Test {
  protected:
    // Runs one frame per entry after its script; what the key reads after each.
    std::vector<KeyFrame> Record(KeyCode key, const std::vector<std::function<void()>>& frames) {
        std::vector<KeyFrame> out;
        for (const auto& script_frame : frames) {
            // The script must run before Frame, because only that frame's sample turns its events
            // into key state. The readings are then taken outside a fixed step, so they are the
            // frame's own edges.
            script_frame();
            Frame();
            out.push_back({Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)});
        }
        return out;
    }
    // The default 1/60 s is shorter than the 0.02 s fixed step, so a default frame may run no
    // step. Tests that count steps pass their own dt.
    void Frame(float dt = 1.0f / 60.0f) { engine.Frame(dt); }
    InputSystem& input() { return engine.GetService<InputSystem>(); }

    Engine engine;
    // Must stay declared after engine: members are initialised in declaration order, and Install
    // needs a constructed engine.
    ScriptedInputSource& script = ScriptedInputSource::Install(engine);
};

// EXPECT_EQ on vectors of KeyFrame compares the elements with this. It has to share KeyFrame's
// namespace, or std::vector's comparison would not find it.
bool operator==(const KeyFrame& a, const KeyFrame& b) {
    return a.held == b.held && a.down == b.down && a.up == b.up;
}

TEST_F(InputTest, KeysHeldWentDownAndWentUpFrameByFrame) {
    auto frames = Record(KeyCode::W, {[&] { script.PressKey(KeyCode::W); }, [] {},
                                      [&] { script.ReleaseKey(KeyCode::W); }, [] {}});
    EXPECT_EQ(frames, (std::vector<KeyFrame>{{true, true, false},
                                             {true, false, false},
                                             {false, false, true},
                                             {false, false, false}}));
    EXPECT_FALSE(Input::GetKey(KeyCode::S));
}

TEST_F(InputTest, APressAndReleaseBetweenTwoFramesIsHeldForOneFrame) {
    // Press and release arrive in the same sample, yet the release is held back one frame.
    // Applying both at once would leave held false, and code polling GetKey would miss the tap.
    auto frames = Record(KeyCode::Space, {[&] { script.TapKey(KeyCode::Space); }, [] {}});
    EXPECT_EQ(frames, (std::vector<KeyFrame>{{true, true, false}, {false, false, true}}));
}

TEST_F(InputTest, RepeatedKeyDownsOfAHeldKeyAreNoNewEdge) {
    // Keyboards may repeat the down event of a held key. Only a change of the held state makes an
    // edge, so the two extra presses and the second release change nothing.
    auto frames = Record(KeyCode::A, {[&] { script.PressKey(KeyCode::A); },
                                      [&] {
                                          script.PressKey(KeyCode::A);
                                          script.PressKey(KeyCode::A);
                                      },
                                      [&] { script.ReleaseKey(KeyCode::A); },
                                      [&] { script.ReleaseKey(KeyCode::A); }});
    EXPECT_EQ(frames, (std::vector<KeyFrame>{{true, true, false},
                                             {true, false, false},
                                             {false, false, true},
                                             {false, false, false}}));
}

TEST_F(InputTest, EdgesAskedInAFixedStepAreThoseSinceTheLastFrameThatRanOne) {
    // Fixed step 0.02 s, frames of 0.01 s: every second frame runs one step.
    struct Seen {
        int64_t frame;
        bool down, up, held;
    };
    std::vector<Seen> steps;
    // Runs inside Frame, once for each fixed step, so the same Input calls answer with step edges
    // here. The lambda captures locals by reference, so no step may run after the test body
    // returns.
    engine.physics_step.push_back([&](float) {
        steps.push_back({engine.time().frame_count, Input::GetKeyDown(KeyCode::R),
                         Input::GetKeyUp(KeyCode::R), Input::GetKey(KeyCode::R)});
    });
    std::vector<bool> frame_down;
    script.PressKey(KeyCode::R);  // before frame 1, which runs no step
    Frame(0.01f);
    frame_down.push_back(Input::GetKeyDown(KeyCode::R));
    // The two frames add up to 0.02 s, one step. Frame code no longer sees the press, but the step
    // does, since its edges are queued separately.
    Frame(0.01f);  // frame 2: a step
    frame_down.push_back(Input::GetKeyDown(KeyCode::R));
    script.ReleaseKey(KeyCode::R);
    Frame(0.01f);  // frame 3: none
    Frame(0.01f);  // frame 4: a step
    Frame(0.01f);
    Frame(0.01f);  // frame 6: a step, nothing new

    EXPECT_EQ(frame_down, (std::vector<bool>{true, false})) << "frame code sees its own frame";
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].frame, 2);
    EXPECT_TRUE(steps[0].down) << "the press of frame 1 reaches the step of frame 2";
    EXPECT_FALSE(steps[0].up);
    EXPECT_TRUE(steps[0].held);
    EXPECT_FALSE(steps[1].down);
    EXPECT_TRUE(steps[1].up) << "the release of frame 3 reaches the step of frame 4";
    EXPECT_FALSE(steps[1].held);
    EXPECT_FALSE(steps[2].down);
    EXPECT_FALSE(steps[2].up);
}

TEST_F(InputTest, EachEdgeReachesExactlyOneFixedStepInOrder) {
    // What each step saw: "R+" a press of R, "R-" its release, "A+", "M0+" (mouse button 0)...
    std::vector<std::string> steps;
    int reverse_flips = 0;
    engine.physics_step.push_back([&](float) {
        std::string seen;
        for (auto [key, name] : {std::pair{KeyCode::R, "R"}, std::pair{KeyCode::A, "A"}}) {
            if (Input::GetKeyDown(key))
                seen += std::string(name) + "+";
            if (Input::GetKeyUp(key))
                seen += std::string(name) + "-";
        }
        if (Input::GetMouseButtonDown(0))
            seen += "M0+";
        if (Input::GetMouseButtonUp(0))
            seen += "M0-";
        if (Input::GetKeyDown(KeyCode::R))
            ++reverse_flips;
        steps.push_back(seen);
    });
    const struct {
        const char* name;
        std::vector<std::pair<std::function<void()>, float>> frames;  // script, frame time
        std::vector<std::string> expected;
        int flips;
    } cases[] = {
        {"press in a frame without a step, release in one with two",
         {{[&] { script.PressKey(KeyCode::R); }, 0.01f},
          {[&] { script.ReleaseKey(KeyCode::R); }, 0.04f},
          {[] {}, 0.02f}},
         {"R+R-", "", ""},
         1},
        {"a tap before three steps, its release in the next frame",
         {{[&] { script.TapKey(KeyCode::R); }, 0.06f}, {[] {}, 0.02f}},
         {"R+", "", "", "R-"},
         1},
        {"two keys and a button at once share a step",
         {{[&] {
               script.PressKey(KeyCode::R);
               script.PressKey(KeyCode::A);
               script.PressMouse(0);
           },
           0.02f}},
         {"R+A+M0+"},
         1},
        {"a second press and what follows it wait for the next step",
         {{[&] { script.PressKey(KeyCode::R); }, 0.0f},
          {[&] { script.ReleaseKey(KeyCode::R); }, 0.0f},
          {[&] { script.PressKey(KeyCode::R); }, 0.0f},
          {[&] { script.PressKey(KeyCode::A); }, 0.04f}},
         {"R+R-", "R+A+"},
         2},
        {"taps while time is frozen reach the steps after it, one each",
         {{[&] {
               Time::SetTimeScale(0);
               script.TapKey(KeyCode::R);
           },
           0.02f},
          {[&] { script.TapKey(KeyCode::R); }, 0.02f},
          {[&] { Time::SetTimeScale(1); }, 0.1f}},
         {"R+R-", "R+R-", "", "", ""},
         2},
    };
    for (const auto& c : cases) {
        steps.clear();
        reverse_flips = 0;
        for (const auto& [scripted, dt] : c.frames) {
            scripted();
            Frame(dt);
        }
        EXPECT_EQ(steps, c.expected) << c.name;
        EXPECT_EQ(reverse_flips, c.flips) << c.name;
        script.ReleaseKey(KeyCode::R);
        script.ReleaseKey(KeyCode::A);
        script.ReleaseMouse(0);
        Frame(0.04f);  // the releases of this case reach the steps before the next case
    }
}

TEST_F(InputTest, MouseButtonsPositionAxesAndWheel) {
    script.MoveMouse({100, 50});
    Frame();
    EXPECT_EQ(Input::MousePosition(), Vector2(100, 50));
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f) << "the first position is no movement";

    script.MoveMouse({130, 30});
    script.PressMouse(1);
    script.Scroll(1.5f);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, 1.5f));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));

    script.ReleaseMouse(1);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, 0)) << "the wheel is per frame";
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
    for (int bad : {-1, 5, 99})
        EXPECT_FALSE(Input::GetMouseButton(bad) || Input::GetMouseButtonDown(bad));
}

// Writes each touch as finger id plus phase letter, such as "0M 1S" for finger 0 moved and finger
// 1 stationary. The letters are indexed by the TouchPhase value, so they must keep the enum's
// order. Touches are not sorted, so the tests pin their order too.
std::string Describe(const std::vector<Touch>& touches) {
    static constexpr const char* kPhase[] = {"B", "M", "S", "E", "C"};
    std::string s;
    for (const Touch& t : touches)
        s +=
            (s.empty() ? "" : " ") + std::to_string(t.fingerId) + kPhase[static_cast<int>(t.phase)];
    return s;
}

TEST_F(InputTest, TouchPhasesAndTheSmallestFreeFingerId) {
    struct Step {
        std::function<void(ScriptedInputSource&)> script;
        std::string touches;
    };
    // Device ids such as 70 never reach the game, which sees the smallest free finger id. Touches
    // are listed by arrival, not by id: when 72 takes over finger 0 it comes after the older
    // finger 1, hence "1S 0B".
    const std::vector<Step> steps = {
        {[](auto& s) {
             s.TouchDown(70, {10, 10});
         },
         "0B"},
        {[](auto& s) {
             s.TouchDown(71, {20, 20});
         },
         "0S 1B"},
        {[](auto& s) {
             s.TouchMove(70, {15, 10});
         },
         "0M 1S"},
        {[](auto& s) { s.TouchUp(70); }, "0E 1S"},
        // The ended touch is gone and its id free again.
        {[](auto& s) {
             s.TouchDown(72, {30, 30});
         },
         "1S 0B"},
        {[](auto& s) {
             // The cancelled touch is still reported in this frame, so finger 1 stays taken.
             // Finger 0 belongs to 72, which leaves 2 for the new contact.
             s.TouchCancel(71);
             s.TouchDown(73, {40, 40});
         },
         "1C 0S 2B"},
        {[](auto&) {}, "0S 2S"},
        {[](auto& s) {
             s.TouchUp(72);
             s.TouchUp(73);
         },
         "0E 2E"},
        {[](auto&) {}, ""},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].script(script);
        Frame();
        EXPECT_EQ(Describe(input().touches()), steps[i].touches) << "frame " << i + 1;
    }
}

TEST_F(InputTest, TouchPositionAndMovementSinceTheLastFrame) {
    script.TouchDown(5, {100, 100});
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));
    script.TouchMove(5, {110, 95});
    script.TouchMove(5, {120, 90});
    Frame();
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.position, Vector2(120, 90));
    EXPECT_EQ(t.deltaPosition, Vector2(20, -10));
    script.TouchUp(5, {125, 90});
    Frame();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Ended);
    EXPECT_EQ(t.deltaPosition, Vector2(5, 0));
}

TEST_F(InputTest, ATapBetweenTwoFramesBeginsInOneAndEndsInTheNext) {
    script.TouchDown(9, {50, 60});
    script.TouchUp(9);
    Frame();
    EXPECT_EQ(Describe(input().touches()), "0B");
    Frame();
    EXPECT_EQ(Describe(input().touches()), "0E");
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, AContactIdReusedByTheDeviceIsANewTouch) {
    script.TouchDown(1, {10, 10});
    Frame();
    // The ended contact and the new one share device id 1 in the same sample. Matching by device
    // id alone would merge them; instead the old touch ends as finger 0 and the new one begins as
    // finger 1.
    script.TouchUp(1);
    script.TouchDown(1, {90, 90});
    Frame();
    EXPECT_EQ(Describe(input().touches()), "0E 1B");
}

TEST_F(InputTest, LosingFocusLetsGoOfKeysButtonsAndTouches) {
    script.PressKey(KeyCode::D);
    script.PressMouse(0);
    script.TouchDown(3, {1, 1});
    Frame();
    script.LoseFocus();
    Frame();
    EXPECT_TRUE(input().FocusLostThisFrame());
    EXPECT_FALSE(Input::GetKey(KeyCode::D));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::D));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Describe(input().touches()), "0C");
    Frame();
    EXPECT_FALSE(input().FocusLostThisFrame());
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, ScreenAndDevicesAsTheSourceReportsThem) {
    Frame();
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    EXPECT_EQ(Screen::dpi(), 0.0f);
    EXPECT_TRUE(Input::TouchSupported());
    EXPECT_TRUE(Input::MousePresent());
    script.SetScreen(800, 600, 326);
    script.SetDevices(false, true);
    Frame();
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_EQ(Screen::height(), 600);
    EXPECT_EQ(Screen::dpi(), 326.0f);
    EXPECT_FALSE(Input::TouchSupported());
}

TEST_F(InputTest, BadValuesGiveALogLineAndASafeResult) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    script.MoveMouse({NAN, 1});
    script.TouchDown(1, {INFINITY, 0});
    script.SetScreen(-5, 100, NAN);
    Frame();
    EXPECT_EQ(Input::MousePosition(), Vector2(0, 0));
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::dpi(), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);

    EXPECT_EQ(Input::GetTouch(0).fingerId, -1);
    EXPECT_EQ(Input::GetTouch(-1).fingerId, -1);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 3u) << "an unknown axis is reported once";
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(-3)));
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(100000)));
    Log::SetTerminalOutput(true);
}

TEST_F(InputTest, TouchesBeyondTheLimitAreIgnored) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    for (int i = 0; i < 40; ++i)
        script.TouchDown(i, {1, 1});
    Frame();
    EXPECT_EQ(Input::TouchCount(), static_cast<int>(InputSystem::kMaxTouches));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    Log::SetTerminalOutput(true);
}

TEST_F(InputTest, EventsPushedByThePlatformLayerJoinTheSample) {
    input().events().KeyDown(KeyCode::Escape);
    input().events().MouseMove(InputEvents::FromTopLeft({10, 100}, 1080));
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::MousePosition(), Vector2(10, 980));
}

TEST(InputWithoutEngine, EverythingIsZero) {
    ASSERT_EQ(Engine::CurrentOrNull(), nullptr);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Screen::width(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1);
}

TEST(KeyCodeNames, SceneDataNamesRoundTrip) {
    const struct {
        const char* name;
        KeyCode key;
    } cases[] = {
        {"W", KeyCode::W},           {"Space", KeyCode::Space},     {"Escape", KeyCode::Escape},
        {"Alpha1", KeyCode::Alpha1}, {"Keypad1", KeyCode::Keypad1}, {"UpArrow", KeyCode::UpArrow},
        {"P", KeyCode::P},           {"None", KeyCode::None}};
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCodeFromName(c.name), c.key) << c.name;
        EXPECT_EQ(EnumName(c.key), c.name);
    }
    // Names match case-sensitively, so "w" is not the W key.
    EXPECT_EQ(KeyCodeFromName("w"), std::nullopt);
    EXPECT_EQ(EnumName(static_cast<KeyCode>(-1)), "");

    LogCapture log;
    Log::SetTerminalOutput(false);
    ReadContext ctx("scenes/Test.json", "object 'Car'");
    KeyCode key = KeyCode::None;
    EXPECT_TRUE(FieldCodec<KeyCode>::Read(Json("R"), key, ctx));
    EXPECT_EQ(key, KeyCode::R);
    // A failed read logs the unknown name and leaves the target as it was, so key keeps the R read
    // before.
    EXPECT_FALSE(FieldCodec<KeyCode>::Read(Json("Rr"), key, ctx));
    EXPECT_EQ(key, KeyCode::R);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "unknown KeyCode 'Rr'"));
    Log::SetTerminalOutput(true);
}

}  // namespace
}  // namespace engine
