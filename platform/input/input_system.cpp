#include "platform/input/input_system.h"

#include <cmath>
#include <exception>

#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {
// Keeps NaN and infinity out of the stored positions, where they would spread into the deltas of
// later frames.
bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
}  // namespace

// Has to run before the sample's events are applied: it wipes the old edges, then turns the
// releases that Release put off into this frame's up edges.
template <size_t N>
void InputSystem::Switches<N>::BeginFrame() {
    down.reset();
    up.reset();
    // Taps that went down and up within the last sample are let go now.
    held &= ~release_next;
    up |= release_next;
    for (size_t i = 0; i < N; ++i)
        if (release_next[i])
            AddFixedEdge(i, false);
    release_next.reset();
}

template <size_t N>
void InputSystem::Switches<N>::BeginFixedStep() {
    fixed_down.reset();
    fixed_up.reset();
    // In order: a step shows a press and the release after it, but a second press of the same
    // switch (and everything after it) waits for the next step.
    while (!fixed_pending.empty()) {
        // With press, release, press pending, this step shows the first press and its release; the
        // second press stays queued for the next step.
        const Edge e = fixed_pending.front();
        if (fixed_up[e.index] || (e.down && fixed_down[e.index]))
            break;
        (e.down ? fixed_down : fixed_up)[e.index] = true;
        fixed_pending.pop_front();
    }
}

// Edges outlive the frame here, so a frame without a fixed step doesn't lose them. When the queue
// is full the oldest edge is dropped, which bounds it if no steps run.
template <size_t N>
void InputSystem::Switches<N>::AddFixedEdge(size_t i, bool went_down) {
    if (fixed_pending.size() == kMaxPendingFixedEdges)
        fixed_pending.pop_front();
    fixed_pending.push_back({i, went_down});
}

template <size_t N>
void InputSystem::Switches<N>::Press(size_t i) {
    // Press, release, press within one sample: the second press cancels the release put off, so
    // the switch stays held with a single down edge.
    if (release_next[i]) {
        release_next[i] = false;
        return;
    }
    // Repeated key-down events for a held switch give no new edge.
    if (held[i])
        return;
    held[i] = true;
    down[i] = true;
    AddFixedEdge(i, true);
}

template <size_t N>
void InputSystem::Switches<N>::Release(size_t i) {
    if (!held[i] || release_next[i])
        return;
    // Released in the sample that pressed it: letting go now would hide the tap from held, so the
    // release waits for the next BeginFrame.
    if (down[i]) {
        release_next[i] = true;
        return;
    }
    held[i] = false;
    up[i] = true;
    AddFixedEdge(i, false);
}

// Hooks into the engine's loop: Sample runs in the input phase, and each fixed step starts by
// taking its edges from the queues.
InputSystem::InputSystem(Engine& engine) : engine_(engine) {
    engine.input_phase.push_back([this] { Sample(); });
    engine.fixed_step_start.push_back([this] {
        keys_.BeginFixedStep();
        buttons_.BeginFixedStep();
    });
}

InputSystem::~InputSystem() = default;

// The previous source is destroyed. The returned pointer is owned here, and a null source just
// means that nothing is polled.
InputSource* InputSystem::SetSource(std::unique_ptr<InputSource> source) {
    source_ = std::move(source);
    return source_.get();
}

bool InputSystem::InFixedStep() const {
    return engine_.time().in_fixed_step;
}

// Blocks are counted, so input returns with the last one lifted; a surplus call is ignored instead
// of driving the count below zero.
void InputSystem::UnblockGameInput() {
    if (game_input_blocks_ > 0)
        --game_input_blocks_;
}

void InputSystem::Sample() {
    keys_.BeginFrame();
    buttons_.BeginFrame();
    focus_lost_ = false;
    scroll_ = Vector2(0, 0);
    mouse_frame_start_ = mouse_position_;
    BeginTouches();

    if (source_) {
        try {
            source_->Poll(events_);
        } catch (const std::exception& e) {
            Log::Error(std::string("Input source failed: ") + e.what());
        }
    }
    const std::vector<InputEvent> pending = events_.events();
    events_.Clear();
    for (const InputEvent& e : pending)
        Apply(e);

    mouse_delta_ = mouse_position_ - mouse_frame_start_;
    EndTouches();

    const auto hooks = after_sample;
    for (const auto& hook : hooks) {
        try {
            hook();
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception after the input sample: ") + e.what());
        }
    }
}

void InputSystem::Apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::KeyDown:
        case K::KeyUp: {
            // Codes with an index of 0 or below are dropped here, matching the getters, which
            // report them as never held.
            const int i = KeyIndex(e.key);
            if (i <= 0)
                return;
            if (e.kind == K::KeyDown)
                keys_.Press(static_cast<size_t>(i));
            else
                keys_.Release(static_cast<size_t>(i));
            return;
        }
        case K::MouseDown:
        case K::MouseUp:
            if (e.button < 0 || e.button >= kMouseButtonCount)
                return;
            if (e.kind == K::MouseDown)
                buttons_.Press(static_cast<size_t>(e.button));
            else
                buttons_.Release(static_cast<size_t>(e.button));
            return;
        case K::MouseMove:
            if (!Finite(e.position)) {
                Log::Warning("Input: mouse position that is not a number ignored");
                return;
            }
            mouse_position_ = e.position;
            // The first known position also becomes the frame's start; otherwise a pointer first
            // seen at (500, 300) would count as a jump from the initial position.
            if (!has_mouse_position_) {
                has_mouse_position_ = true;
                mouse_frame_start_ = e.position;
            }
            return;
        case K::Scroll:
            // Several wheel events in one sample add up; Sample resets the sum.
            if (Finite(e.position))
                scroll_ += e.position;
            return;
        case K::TouchDown: {
            if (!Finite(e.position)) {
                Log::Warning("Input: touch position that is not a number ignored");
                return;
            }
            // A second down for a contact that is still live only moves it, so one device contact
            // never holds two fingers.
            if (Contact* c = FindLiveContact(e.contact)) {
                c->position = e.position;
                return;
            }
            // Contacts that have ended still count until BeginTouches removes them. The warning is
            // given once for the life of the system.
            if (contacts_.size() >= kMaxTouches) {
                if (!warned_touch_limit_)
                    Log::Warning("Input: more than " + std::to_string(kMaxTouches) +
                                 " touches at once; the extra ones are ignored");
                warned_touch_limit_ = true;
                return;
            }
            Contact c;
            c.device = e.contact;
            c.finger = FreeFingerId();
            c.position = e.position;
            c.frame_start = e.position;
            c.began = true;
            contacts_.push_back(c);
            return;
        }
        case K::TouchMove:
            if (Contact* c = FindLiveContact(e.contact); c && Finite(e.position))
                c->position = e.position;
            return;
        case K::TouchUp:
        case K::TouchCancel:
            if (Contact* c = FindLiveContact(e.contact)) {
                // Without a usable position the contact ends where it last was.
                if (e.has_position && Finite(e.position))
                    c->position = e.position;
                c->ending = e.kind == K::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
            }
            return;
        case K::ScreenSize: {
            const float w = e.position.x, h = e.position.y;
            // Checked before the cast, since converting a float outside the range of int is
            // undefined.
            if (std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0 && w <= 65536 &&
                h <= 65536) {
                screen_width_ = static_cast<int>(w);
                screen_height_ = static_cast<int>(h);
            } else {
                Log::Warning("Input: screen size out of range ignored");
            }
            screen_dpi_ = std::isfinite(e.dpi) && e.dpi > 0 ? e.dpi : 0;
            return;
        }
        case K::Devices:
            touch_supported_ = e.touch_supported;
            mouse_present_ = e.mouse_present;
            return;
        case K::FocusLost:
            // Stands for this sample alone; the next Sample resets it.
            focus_lost_ = true;
            LetGoOfEverything();
            return;
    }
}

// Uses the normal Release, so held switches get their up edges and the others are left alone. A
// key pressed in this same sample still shows as held for the frame. Touches already ending keep
// the phase they have.
void InputSystem::LetGoOfEverything() {
    for (size_t i = 0; i < static_cast<size_t>(kKeyCodeCount); ++i)
        keys_.Release(i);
    for (size_t i = 0; i < static_cast<size_t>(kMouseButtonCount); ++i)
        buttons_.Release(i);
    for (Contact& c : contacts_)
        if (!c.ending)
            c.ending = TouchPhase::Canceled;
}

// Skips contacts that are ending, so a device id reused within the same sample starts a new
// contact and doesn't revive the old one.
InputSystem::Contact* InputSystem::FindLiveContact(int64_t device) {
    for (Contact& c : contacts_)
        if (c.device == device && !c.ending)
            return &c;
    return nullptr;
}

// The lowest id not in use: with fingers 0 and 2 down the next is 1. An ended contact keeps its id
// until it is removed, so no two touches of a frame share one.
int InputSystem::FreeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = false;
        for (const Contact& c : contacts_)
            used = used || c.finger == id;
        if (!used)
            return id;
    }
}

void InputSystem::BeginTouches() {
    // Goes by the phase reported, not by ending: a contact that began and ended within one sample
    // has shown only Began and must stay to show its end.
    std::erase_if(contacts_, [](const Contact& c) {
        return c.reported == TouchPhase::Ended || c.reported == TouchPhase::Canceled;
    });
    for (Contact& c : contacts_) {
        c.frame_start = c.position;
        c.began = false;
    }
}

void InputSystem::EndTouches() {
    touches_.clear();
    for (Contact& c : contacts_) {
        TouchPhase phase;
        // Began wins over an end in the same sample, so a quick tap shows Began in this frame and
        // Ended or Canceled in the next.
        if (c.began)
            phase = TouchPhase::Began;
        else if (c.ending)
            phase = *c.ending;
        else
            phase = c.position != c.frame_start ? TouchPhase::Moved : TouchPhase::Stationary;
        c.reported = phase;
        Touch t;
        t.fingerId = c.finger;
        t.position = c.position;
        // A new touch has no delta, even if it moved after going down in this sample.
        t.deltaPosition = c.began ? Vector2(0, 0) : c.position - c.frame_start;
        t.phase = phase;
        touches_.push_back(t);
    }
}

bool InputSystem::GetKey(KeyCode key) const {
    const int i = KeyIndex(key);
    return i > 0 && keys_.held[static_cast<size_t>(i)];
}

bool InputSystem::GetKeyDown(KeyCode key) const {
    const int i = KeyIndex(key);
    if (i <= 0)
        return false;
    // A fixed step reads its own edges, since a frame may run several steps or none and the
    // frame's edges would be seen repeatedly or missed.
    return InFixedStep() ? keys_.fixed_down[static_cast<size_t>(i)]
                         : keys_.down[static_cast<size_t>(i)];
}

bool InputSystem::GetKeyUp(KeyCode key) const {
    const int i = KeyIndex(key);
    if (i <= 0)
        return false;
    return InFixedStep() ? keys_.fixed_up[static_cast<size_t>(i)]
                         : keys_.up[static_cast<size_t>(i)];
}

bool InputSystem::AnyKey() const {
    return keys_.held.any() || buttons_.held.any();
}

bool InputSystem::AnyKeyDown() const {
    return InFixedStep() ? keys_.fixed_down.any() || buttons_.fixed_down.any()
                         : keys_.down.any() || buttons_.down.any();
}

bool InputSystem::GetMouseButton(int button) const {
    return button >= 0 && button < kMouseButtonCount && buttons_.held[static_cast<size_t>(button)];
}

bool InputSystem::GetMouseButtonDown(int button) const {
    // Tested before the cast, which would turn a negative number into a huge index.
    if (button < 0 || button >= kMouseButtonCount)
        return false;
    const auto i = static_cast<size_t>(button);
    return InFixedStep() ? buttons_.fixed_down[i] : buttons_.down[i];
}

bool InputSystem::GetMouseButtonUp(int button) const {
    if (button < 0 || button >= kMouseButtonCount)
        return false;
    const auto i = static_cast<size_t>(button);
    return InFixedStep() ? buttons_.fixed_up[i] : buttons_.up[i];
}

float InputSystem::GetAxis(std::string_view name) const {
    if (name == "Mouse X")
        return mouse_delta_.x * kMouseAxisPerPixel;
    if (name == "Mouse Y")
        return mouse_delta_.y * kMouseAxisPerPixel;
    if (name == "Mouse ScrollWheel")
        return scroll_.y * kScrollAxisPerNotch;
    // insert reports true only for a name not seen before, so a query repeated each frame logs its
    // error once.
    if (unknown_axes_.insert(std::string(name)).second)
        Log::Error("Input axis '" + std::string(name) + "' is not set up");
    return 0;
}

Touch InputSystem::GetTouch(int index) const {
    if (index < 0 || index >= TouchCount()) {
        Log::Error("Input.GetTouch: index " + std::to_string(index) + " is outside the " +
                   std::to_string(TouchCount()) + " touches of this frame");
        return Touch{};
    }
    return touches_[static_cast<size_t>(index)];
}

}  // namespace engine
