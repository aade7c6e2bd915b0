#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct GlContextOptions {
    std::string title = "Truck Game";
    int width = 1280;
    int height = 720;
    bool visible = false;
    bool resizable = false;
    bool vsync = false;
};

// An SDL window with an OpenGL 3.3 core context, current on this thread. With
// SDL_VIDEODRIVER=offscreen it needs no display (Mesa's software renderer draws).
class GlContext {
  public:
    // None, with *error saying why, when SDL's video or the context can't be had.
    static std::unique_ptr<GlContext> Create(const GlContextOptions& options, std::string* error);
    // One hidden context on SDL's offscreen driver (unless SDL_VIDEODRIVER says otherwise) for
    // tests and benchmarks, made on the first call and kept to the end of the process, since
    // Mesa frees some of its memory only then. None, with *why, when it can't be made.
    static GlContext* SharedOffscreen(int width, int height, std::string* why);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    SDL_Window* window() const { return window_; }
    void MakeCurrent();
    void SwapBuffers();
    // False when the driver refuses.
    bool SetVsync(bool on);
    // The window's drawable size in pixels (more than its size on high-density screens).
    int DrawableWidth() const;
    int DrawableHeight() const;
    // "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6".
    std::string renderer() const;
    std::string version() const;

  private:
    GlContext() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace engine
