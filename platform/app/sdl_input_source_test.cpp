#include "platform/app/sdl_input_source.h"

#include <gtest/gtest.h>

#include "platform/data/testing.h"
#include "platform/input/input_system.h"

namespace engine {
namespace {

// A 640 x 360 window whose drawable is 1280 x 720 pixels.
class SdlInputSourceTest : public ::testing::Test {
  protected:
    // The event queue is started once and shared by all the fixture's tests, so events can outlive
    // the test that pushed them. SetUp flushes them for that reason.
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    // The hooks are set through the raw pointer before the source is handed over, and nothing is
    // polled until the first Frame, so no event can arrive before they are in place.
    void SetUp() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        auto owned = std::make_unique<SdlInputSource>();
        source = owned.get();
        source->SetScreen(640, 360, 1280, 720, 192);
        source->on_quit = [this] { ++quits; };
        source->on_focus = [this](bool focused) { focus.push_back(focused); };
        source->on_resize = [this](int w, int h) { sizes.emplace_back(w, h); };
        input().SetSource(std::move(owned));
    }

    InputSystem& input() { return te.engine().GetService<InputSystem>(); }
    // One engine step polls the source once, draining everything pushed since the last step.
    // Events pushed together thus land in the same frame.
    void Frame() { te.Step(); }

    // SDL copies the event into its queue, so the helpers may pass locals. A result of 1 means
    // queued; 0 would mean an event filter swallowed it.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Key(uint32_t type, SDL_Keycode sym, SDL_Scancode code, uint8_t repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        Push(e);
    }
    // The default id 0 stands for an ordinary mouse. Passing SDL_TOUCH_MOUSEID marks the motion as
    // one SDL made up from a touch.
    static void Motion(int x, int y, uint32_t which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }
    static void Button(uint32_t type, uint8_t button, int x, int y, uint32_t which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    // The position is a fraction of the window with y running down from the top, as SDL reports
    // fingers. Device and finger id together name one contact.
    static void Finger(uint32_t type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    static void Window(uint8_t event, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        Push(e);
    }

    TestEngine te;
    // Not owned: the input system holds the source after SetUp, and this pointer is kept to change
    // hooks later.
    SdlInputSource* source = nullptr;
    int quits = 0;
    std::vector<bool> focus;
    std::vector<std::pair<int, int>> sizes;
};

TEST_F(SdlInputSourceTest, ReportsTheScreenInDrawablePixels) {
    Frame();
    EXPECT_EQ(input().ScreenWidth(), 1280);
    EXPECT_EQ(input().ScreenHeight(), 720);
    EXPECT_FLOAT_EQ(input().ScreenDpi(), 192);
    EXPECT_TRUE(input().MousePresent());
}

TEST_F(SdlInputSourceTest, KeysMapAndRepeatsAreDropped) {
    Key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W);
    Key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W, 1);
    Key(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_TRUE(input().GetKeyDown(KeyCode::W));
    EXPECT_TRUE(input().GetKey(KeyCode::Space));
    // W is still held, so this repeat must neither count as a new press nor disturb the held
    // state, while Space is released in the same frame.
    Key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W, 1);
    Key(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_FALSE(input().GetKeyDown(KeyCode::W));
    EXPECT_TRUE(input().GetKey(KeyCode::W));
    EXPECT_TRUE(input().GetKeyUp(KeyCode::Space));
}

TEST(SdlKeys, SymbolsForLettersAndDigitsPositionsForTheRest) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode code;
        KeyCode want;
    };
    // Where symbol and position disagree, a letter or digit symbol wins: SDLK_a on the Q position
    // gives A. The ampersand is neither, so its position decides and gives Alpha1. SDL numbers the
    // scancode of 0 after that of 9, in the top row and on the keypad, so 0 is tested beside
    // another digit in both.
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_Q, KeyCode::A},  // AZERTY: the layout's letter
        {SDLK_z, SDL_SCANCODE_Z, KeyCode::Z},
        {SDLK_0, SDL_SCANCODE_0, KeyCode::Alpha0},
        {SDLK_7, SDL_SCANCODE_7, KeyCode::Alpha7},
        {SDLK_AMPERSAND, SDL_SCANCODE_1, KeyCode::Alpha1},  // AZERTY's top row
        {0x0444, SDL_SCANCODE_A, KeyCode::A},               // a Cyrillic layout
        {SDLK_UP, SDL_SCANCODE_UP, KeyCode::UpArrow},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, KeyCode::Keypad0},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, KeyCode::Keypad9},
        {SDLK_F12, SDL_SCANCODE_F12, KeyCode::F12},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KeyCode::Escape},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, KeyCode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlInputSource::KeyFromSdl(c.sym, c.code), c.want) << EnumName(c.want);
}

TEST_F(SdlInputSourceTest, TheMouseIsInPixelsFromTheBottomLeft) {
    Motion(10, 20);
    Frame();
    // Window units are 2 pixels; a position is the centre of the unit, y flipped.
    EXPECT_EQ(input().MousePosition(), Vector2(21, 720 - 41));
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 50);
    Frame();
    EXPECT_TRUE(input().GetMouseButtonDown(1));
    EXPECT_EQ(input().MousePosition(), Vector2(201, 720 - 101));
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100, 50);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Push(wheel);
    Frame();
    EXPECT_TRUE(input().GetMouseButtonUp(1));
    EXPECT_EQ(input().MouseScrollDelta(), Vector2(0, -2));
}

TEST_F(SdlInputSourceTest, FingersAreTouchesAndSyntheticEventsAreDropped) {
    // What SDL makes up from a finger (mouse) and from the mouse (touches) is not seen.
    Motion(300, 300, SDL_TOUCH_MOUSEID);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 300, SDL_TOUCH_MOUSEID);
    Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f);
    Finger(SDL_FINGERDOWN, 7, 3, 0.25f, 0.75f);
    Frame();
    EXPECT_FALSE(input().GetMouseButton(0));
    EXPECT_EQ(input().MousePosition(), Vector2(0, 0));
    ASSERT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input().GetTouch(0).position, Vector2(320, 180));

    Finger(SDL_FINGERMOTION, 7, 3, 0.5f, 0.5f);
    Finger(SDL_FINGERMOTION, 7, 99, 0.1f, 0.1f);  // never went down
    Frame();
    ASSERT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input().GetTouch(0).position, Vector2(640, 360));
    EXPECT_EQ(input().GetTouch(0).deltaPosition, Vector2(320, 180));

    Finger(SDL_FINGERUP, 7, 3, 0.5f, 0.5f);
    Frame();
    ASSERT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(input().TouchCount(), 0);
}

TEST_F(SdlInputSourceTest, WindowEventsReachTheHooks) {
    Key(SDL_KEYDOWN, SDLK_d, SDL_SCANCODE_D);
    Finger(SDL_FINGERDOWN, 7, 1, 0.5f, 0.5f);
    Frame();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Finger(SDL_FINGERUP, 7, 1, 0.5f, 0.5f);  // after the loss: already let go
    Frame();
    EXPECT_EQ(focus, std::vector<bool>{false});
    EXPECT_TRUE(input().FocusLostThisFrame());
    EXPECT_FALSE(input().GetKey(KeyCode::D));
    ASSERT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Canceled);

    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    Frame();
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{1600, 1200}}));
    EXPECT_EQ(input().ScreenWidth(), 1600);
    EXPECT_EQ(input().ScreenHeight(), 1200);

    Window(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Frame();
    EXPECT_EQ(quits, 2);
}

TEST_F(SdlInputSourceTest, DroppedFilesReachTheHookAndDroppedTextIsLetGo) {
    std::vector<std::string> dropped;
    source->on_drop = [&](const std::string& path) { dropped.push_back(path); };
    for (const auto& [type, text] : {std::pair{SDL_DROPBEGIN, (const char*)nullptr},
                                     {SDL_DROPFILE, "/home/pemain/Gambar/truk.png"},
                                     {SDL_DROPTEXT, "some text"},
                                     {SDL_DROPCOMPLETE, nullptr}}) {
        SDL_Event e{};
        e.type = type;
        // SDL leaves the string of a drop event to the receiver to free, so it is allocated with
        // SDL's own allocator; a literal could not be freed. The begin and complete events carry
        // null.
        e.drop.file = text ? SDL_strdup(text) : nullptr;
        Push(e);
    }
    Frame();
    EXPECT_EQ(dropped, std::vector<std::string>{"/home/pemain/Gambar/truk.png"});
}

}  // namespace
}  // namespace engine
