#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <SDL.h>

#include "platform/input/input_source.h"
#include "platform/input/key_code.h"

namespace engine {

// The window's input: drains SDL's event queue at each poll and hands the input system keys,
// mouse buttons, motion and wheel, and touch fingers, in screen pixels from the bottom-left.
// SDL's mouse positions are in window units and its finger positions fractions of the window;
// both are turned into drawable pixels and flipped. Mouse events SDL makes up from touches, and
// touches it makes up from the mouse, are dropped, so one finger is never seen twice. Key
// repeats are dropped. Focus changes, size changes and the window closing reach the hooks; a
// focus loss also lets go of everything held. Files dropped on the window reach on_drop.
class SdlInputSource : public InputSource {
  public:
    // With a window, sizes and the pixel density are read from it (at once and on resize).
    explicit SdlInputSource(SDL_Window* window = nullptr);

    // The window's size in SDL units and its drawable size in pixels; reported at the next poll.
    void SetScreen(int window_width, int window_height, int pixel_width, int pixel_height,
                   float dpi);
    int PixelWidth() const { return pixel_width_; }
    int PixelHeight() const { return pixel_height_; }

    void Poll(InputEvents& out) override;
    // One SDL event into input events (and the hooks).
    void Handle(const SDL_Event& event, InputEvents& out);

    // Layout-aware for letters and digits (the key's symbol, else its position), by position for
    // the rest; None for keys the game doesn't know.
    static KeyCode KeyFromSdl(SDL_Keycode symbol, SDL_Scancode scancode);
    // SDL's button numbers to ours: 0 left, 1 right, 2 middle, 3 and 4 the side buttons; -1 for
    // others.
    static int ButtonFromSdl(uint8_t button);

    std::function<void()> on_quit;
    std::function<void(bool focused)> on_focus;
    // The new drawable size in pixels.
    std::function<void(int width, int height)> on_resize;
    // A file dropped on the window: its path.
    std::function<void(const std::string& path)> on_drop;

  private:
    Vector2 MousePixels(int x, int y) const;
    Vector2 FingerPixels(float x, float y) const;
    void ReadWindow();

    SDL_Window* window_;
    int window_width_ = 1;
    int window_height_ = 1;
    int pixel_width_ = 1;
    int pixel_height_ = 1;
    float dpi_ = 0;
    bool screen_reported_ = false;
    int touch_devices_ = -1;
    // SDL's (touch device, finger) to the contact numbers handed to the input system.
    std::map<std::pair<int64_t, int64_t>, int64_t> contacts_;
    int64_t next_contact_ = 1;
};

}  // namespace engine
