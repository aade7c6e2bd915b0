/*
 * Translates SDL's event queue into InputEvents calls and into the quit, focus, resize and drop
 * callbacks. Poll first reports changed touch devices and a screen size not yet reported, then
 * passes each queued event to Handle. Pointer positions arrive in window units or as fractions of
 * the window and are scaled to drawable pixels with the sizes SetScreen stored, so those sizes
 * must be current before positions are converted. Fingers are followed in contacts_ from down to
 * up, or until the window loses focus.
 */
#include "platform/app/sdl_input_source.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Goes by the key's physical place. Single keys are listed in the switch; letters, digits and
// function keys are computed from their offset in a run, which needs KeyCode to number those runs
// in the same order without gaps.
KeyCode KeyFromScancode(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_MINUS:
            return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::Equals;
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyCode::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyCode::RightBracket;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::Backslash;
        case SDL_SCANCODE_SEMICOLON:
            return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return KeyCode::Quote;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::BackQuote;
        case SDL_SCANCODE_COMMA:
            return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::Period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::Slash;
        case SDL_SCANCODE_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDL_SCANCODE_PRINTSCREEN:
            return KeyCode::Print;
        case SDL_SCANCODE_SCROLLLOCK:
            return KeyCode::ScrollLock;
        case SDL_SCANCODE_PAUSE:
            return KeyCode::Pause;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return KeyCode::Numlock;
        case SDL_SCANCODE_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDL_SCANCODE_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDL_SCANCODE_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDL_SCANCODE_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDL_SCANCODE_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDL_SCANCODE_KP_EQUALS:
            return KeyCode::KeypadEquals;
        // SDL numbers keypad 0 after keypad 9, so it falls outside the run from 1 to 9 handled
        // below.
        case SDL_SCANCODE_KP_0:
            return KeyCode::Keypad0;
        case SDL_SCANCODE_APPLICATION:
            return KeyCode::Menu;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_LGUI:
            return KeyCode::LeftCommand;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_RGUI:
            return KeyCode::RightCommand;
        default:
            break;
    }
    // For example, SDL_SCANCODE_C is two past SDL_SCANCODE_A and becomes KeyCode::A + 2.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
    // SDL lists 1..9 then 0.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    if (s == SDL_SCANCODE_0)
        return KeyCode::Alpha0;
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (s - SDL_SCANCODE_KP_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    // Keys without a mapping, F13 and up among them, end here, and Handle drops them.
    return KeyCode::None;
}

}  // namespace

// Without a window the sizes stay at their defaults until SetScreen is called.
SdlInputSource::SdlInputSource(SDL_Window* window) : window_(window) {
    if (window_)
        ReadWindow();
}

void SdlInputSource::SetScreen(int window_width, int window_height, int pixel_width,
                               int pixel_height, float dpi) {
    // Sizes are held at 1 or more because MousePixels and the resize code divide by the window
    // size; a minimised window may report 0.
    window_width_ = std::max(window_width, 1);
    window_height_ = std::max(window_height, 1);
    pixel_width_ = std::max(pixel_width, 1);
    pixel_height_ = std::max(pixel_height, 1);
    // 0 stands for an unknown density; NaN, infinite and negative values end up there as well.
    dpi_ = std::isfinite(dpi) && dpi > 0 ? dpi : 0;
    // Makes the next Poll report the new size.
    screen_reported_ = false;
}

void SdlInputSource::ReadWindow() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    // Without a usable drawable size, one window unit is taken as one pixel.
    if (pw <= 0 || ph <= 0) {
        pw = w;
        ph = h;
    }
    // Ends up as dots per inch of the drawable: 96 from SDL with a window 1280 wide and a drawable
    // 2560 wide gives 192. A failed lookup leaves it at 0.
    float dpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0)
        dpi = 0;
    // SDL gives the display's density in its own units; our pixels may be finer.
    if (w > 0)
        dpi *= static_cast<float>(pw) / static_cast<float>(w);
    SetScreen(w, h, pw, ph, dpi);
}

// With a drawable twice as wide as the window, x = 10 becomes (10 + 0.5) * 2 = 21.
Vector2 SdlInputSource::MousePixels(int x, int y) const {
    const float sx = static_cast<float>(pixel_width_) / static_cast<float>(window_width_);
    const float sy = static_cast<float>(pixel_height_) / static_cast<float>(window_height_);
    // The centre of the pixel under the pointer.
    const Vector2 p((static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy);
    return InputEvents::FromTopLeft(p, static_cast<float>(pixel_height_));
}

Vector2 SdlInputSource::FingerPixels(float x, float y) const {
    const Vector2 p(x * static_cast<float>(pixel_width_), y * static_cast<float>(pixel_height_));
    return InputEvents::FromTopLeft(p, static_cast<float>(pixel_height_));
}

void SdlInputSource::Poll(InputEvents& out) {
    // Touch devices are asked for only while SDL's video part runs; otherwise the count is 0.
    const int touch_devices = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumTouchDevices() : 0;
    if (touch_devices != touch_devices_) {
        touch_devices_ = touch_devices;
        out.Devices(touch_devices > 0, true);
    }
    // Sent ahead of the queued events, so the receiver knows the screen before it gets positions
    // on it.
    if (!screen_reported_) {
        screen_reported_ = true;
        out.ScreenSize(pixel_width_, pixel_height_, dpi_);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event, out);
}

void SdlInputSource::Handle(const SDL_Event& e, InputEvents& out) {
    switch (e.type) {
        case SDL_QUIT:
            if (on_quit)
                on_quit();
            return;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            // The event owns its text.
            if (e.drop.file) {
                // The path is freed right after the callback, so on_drop must copy what it wants
                // to keep. Dropped text is freed without being passed on.
                if (e.type == SDL_DROPFILE && on_drop)
                    on_drop(e.drop.file);
                SDL_free(e.drop.file);
            }
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (on_quit)
                        on_quit();
                    return;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (on_focus)
                        on_focus(true);
                    return;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.FocusLost();
                    // Fingers still down are forgotten, so their later motion and up events find
                    // no contact and are ignored.
                    contacts_.clear();
                    if (on_focus)
                        on_focus(false);
                    return;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
                    // A move to another display can change the density or the drawable while the
                    // window keeps its size, so everything is read again.
                    if (window_) {
                        ReadWindow();
                    } else {
                        // No window to ask: the drawable keeps its ratio to the window.
                        if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED)
                            return;
                        // A window 1280 wide with a drawable of 2560 has a ratio of 2; resized to
                        // 640, its drawable becomes 1280.
                        const float rx = static_cast<float>(pixel_width_) / window_width_;
                        const float ry = static_cast<float>(pixel_height_) / window_height_;
                        SetScreen(e.window.data1, e.window.data2,
                                  static_cast<int>(std::lround(e.window.data1 * rx)),
                                  static_cast<int>(std::lround(e.window.data2 * ry)), dpi_);
                    }
                    // SetScreen has just cleared this flag; setting it again keeps the next Poll
                    // from repeating the size sent here.
                    screen_reported_ = true;
                    out.ScreenSize(pixel_width_, pixel_height_, dpi_);
                    if (on_resize)
                        on_resize(pixel_width_, pixel_height_);
                    return;
                }
                default:
                    return;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so a held key gives one KeyDown.
            if (e.key.repeat)
                return;
            const KeyCode key = KeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
            if (key == KeyCode::None)
                return;
            if (e.type == SDL_KEYDOWN)
                out.KeyDown(key);
            else
                out.KeyUp(key);
            return;
        }
        case SDL_MOUSEMOTION:
            // SDL also makes mouse events out of touches; the finger events already cover those,
            // so letting them through would count each touch twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                return;
            out.MouseMove(MousePixels(e.motion.x, e.motion.y));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID)
                return;
            const int button = ButtonFromSdl(e.button.button);
            if (button < 0)
                return;
            // The press lands where the button event says, even without motion before it.
            out.MouseMove(MousePixels(e.button.x, e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN)
                out.MouseDown(button);
            else
                out.MouseUp(button);
            return;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID)
                return;
            Vector2 notches(e.wheel.preciseX, e.wheel.preciseY);
            // SDL marks reversed ("natural") scrolling as flipped; negating the values turns them
            // back.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            if (std::isfinite(notches.x) && std::isfinite(notches.y) && notches != Vector2(0, 0))
                out.Scroll(notches);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The reverse case: touches SDL makes out of the mouse, which is already handled as a
            // mouse.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID)
                return;
            // The device is part of the key because two devices may use the same finger id.
            const std::pair<int64_t, int64_t> key(e.tfinger.touchId, e.tfinger.fingerId);
            const Vector2 at = FingerPixels(e.tfinger.x, e.tfinger.y);
            if (!std::isfinite(at.x) || !std::isfinite(at.y))
                return;
            auto it = contacts_.find(key);
            if (e.type == SDL_FINGERDOWN) {
                // A finger SDL reports down twice is lifted first.
                if (it != contacts_.end())
                    out.TouchUp(it->second);
                // Each press gets a fresh number, so a finger id that SDL uses again is not
                // mistaken for the earlier touch.
                const int64_t contact = next_contact_++;
                contacts_[key] = contact;
                out.TouchDown(contact, at);
                return;
            }
            if (it == contacts_.end())
                return;
            if (e.type == SDL_FINGERMOTION) {
                out.TouchMove(it->second, at);
            } else {
                out.TouchUp(it->second, at);
                // Erased only after TouchUp has read the contact number through the iterator.
                contacts_.erase(it);
            }
            return;
        }
        default:
            return;
    }
}

// Letters and digits follow the keyboard layout, other keys their place. On a French layout the
// key labelled A gives A, while the unshifted top-row key that types "&" is no digit symbol and
// falls back to its place, Alpha1.
KeyCode SdlInputSource::KeyFromSdl(SDL_Keycode symbol, SDL_Scancode scancode) {
    if (symbol >= SDLK_a && symbol <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (symbol - SDLK_a));
    // Key symbols run from 0 to 9 as in ASCII, unlike the scancodes, so one offset from Alpha0
    // covers all ten.
    if (symbol >= SDLK_0 && symbol <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (symbol - SDLK_0));
    return KeyFromScancode(scancode);
}

// SDL counts left, middle, right; here right is 1 and middle is 2. A button outside the five gives
// -1, and Handle ignores it.
int SdlInputSource::ButtonFromSdl(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

}  // namespace engine
