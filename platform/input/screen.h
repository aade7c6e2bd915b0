#pragma once

namespace engine {

// The current engine's screen, as the input source reports it: pixels, and the pixel density in
// dots per inch (0 when unknown). Without an engine all three are 0.
class Screen {
  public:
    Screen() = delete;
    static int width();
    static int height();
    static float dpi();
};

}  // namespace engine
