#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input_events.h"
#include "platform/input/input_source.h"
#include "platform/input/key_code.h"
#include "platform/input/touch.h"

namespace engine {

class Engine;

// The engine's input service (Engine::GetService<InputSystem>()): keys, mouse, touches and the
// screen, sampled once per frame in the input phase from the source and from events().
//
// Edges: GetKeyDown / GetKeyUp (and the mouse-button ones) asked in frame code are this frame's.
// Asked inside a fixed step, each edge shows in exactly one step, in the order they came: the
// first step after it, unless that step already shows a press of the same key, or its release
// before a new press (or an earlier edge still waits), then a later one. So a press in a frame
// without a step still reaches the physics, and a tap is never seen twice by the steps of one
// frame. A press and release between
// two samples shows as held for that frame and released in the next one, so a short tap is not
// lost.
class InputSystem {
  public:
    static constexpr int kMouseButtonCount = 5;
    static constexpr size_t kMaxTouches = 32;
    // "Mouse X" / "Mouse Y" per pixel of movement; "Mouse ScrollWheel" per notch.
    static constexpr float kMouseAxisPerPixel = 0.1f;
    static constexpr float kScrollAxisPerNotch = 0.1f;

    explicit InputSystem(Engine& engine);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The device layer polled each frame; returns it. None: only events() feed the input.
    InputSource* SetSource(std::unique_ptr<InputSource> source);
    InputSource* source() const { return source_.get(); }
    // Where the platform layer may push events directly; applied at the next sample.
    InputEvents& events() { return events_; }

    // The frame's sample (run by the engine's input phase): polls the source, applies the events,
    // then runs after_sample (the user interface dispatches its pointer events there).
    void Sample();
    std::vector<std::function<void()>> after_sample;

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool AnyKey() const;
    bool AnyKeyDown() const;

    // 0 left, 1 right, 2 middle; other numbers are never held.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 MousePosition() const { return mouse_position_; }
    // Movement since the last frame, pixels.
    Vector2 MouseDelta() const { return mouse_delta_; }
    // Wheel movement this frame in notches; positive y is up.
    Vector2 MouseScrollDelta() const { return scroll_; }
    // "Mouse X", "Mouse Y", "Mouse ScrollWheel"; another name logs an error once and gives 0.
    float GetAxis(std::string_view name) const;

    const std::vector<Touch>& touches() const { return touches_; }
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    // An index outside 0..touchCount-1 logs an error and gives a touch with finger id -1.
    Touch GetTouch(int index) const;
    bool TouchSupported() const { return touch_supported_; }
    bool MousePresent() const { return mouse_present_; }

    // Until a source reports the screen: 1920 x 1080, dpi 0 (unknown).
    int ScreenWidth() const { return screen_width_; }
    int ScreenHeight() const { return screen_height_; }
    float ScreenDpi() const { return screen_dpi_; }

    // True in the frame whose sample saw a focus loss (releases then are cancels, not clicks).
    bool FocusLostThisFrame() const { return focus_lost_; }

    // While any block is held (a full-screen advert over the game), the game's static Input
    // reads nothing held, moved or touched; the user interface still gets the pointers, and the
    // blocker's panel on top takes them.
    void BlockGameInput() { ++game_input_blocks_; }
    void UnblockGameInput();
    bool GameInputBlocked() const { return game_input_blocks_ > 0; }

  private:
    using KeyBits = std::bitset<kKeyCodeCount>;
    using ButtonBits = std::bitset<kMouseButtonCount>;

    // Edges kept for the fixed steps while none runs (time scale 0); older ones are dropped.
    static constexpr size_t kMaxPendingFixedEdges = 256;

    // A button-like switch (a key or a mouse button) with frame and fixed-step edges.
    template <size_t N>
    struct Switches {
        struct Edge {
            size_t index;
            bool down;
        };
        std::bitset<N> held, down, up, release_next, fixed_down, fixed_up;
        std::deque<Edge> fixed_pending;  // not yet shown to a fixed step, oldest first
        void BeginFrame();
        void BeginFixedStep();
        void Press(size_t i);
        void Release(size_t i);
        void AddFixedEdge(size_t i, bool went_down);
    };

    struct Contact {
        int64_t device = 0;
        int finger = 0;
        Vector2 position{0, 0};
        Vector2 frame_start{0, 0};
        bool began = false;
        std::optional<TouchPhase> ending;
        TouchPhase reported = TouchPhase::Began;
    };

    void Apply(const InputEvent& e);
    void BeginTouches();
    void EndTouches();
    Contact* FindLiveContact(int64_t device);
    int FreeFingerId() const;
    bool InFixedStep() const;
    void LetGoOfEverything();

    Engine& engine_;
    std::unique_ptr<InputSource> source_;
    InputEvents events_;

    Switches<kKeyCodeCount> keys_;
    Switches<kMouseButtonCount> buttons_;

    Vector2 mouse_position_{0, 0};
    Vector2 mouse_frame_start_{0, 0};
    Vector2 mouse_delta_{0, 0};
    Vector2 scroll_{0, 0};
    bool has_mouse_position_ = false;

    std::vector<Contact> contacts_;
    std::vector<Touch> touches_;
    bool touch_supported_ = false;
    bool mouse_present_ = false;
    int screen_width_ = 1920;
    int screen_height_ = 1080;
    float screen_dpi_ = 0;
    bool focus_lost_ = false;
    bool warned_touch_limit_ = false;
    mutable std::set<std::string, std::less<>> unknown_axes_;
    int game_input_blocks_ = 0;
};

}  // namespace engine
