#pragma once

#include <epoxy/gl.h>

#include "platform/render/rect.h"

namespace engine {

// The offscreen picture the screen's cameras draw into when it is smaller than the screen
// or multisampled; multisampled storage is resolved into resolve_color before it is shown.
struct WorldPicture {
    int width = 0, height = 0, samples = 1;
    GLuint fbo = 0, color = 0, color_samples = 0, depth = 0;
    GLuint resolve_fbo = 0, resolve_color = 0;
    int max_samples = 0;  // the driver's, asked once
    // Whether this frame's picture has been cleared: it is cleared as it is first bound, so
    // the clear joins the first camera's drawing instead of being a pass of its own.
    bool cleared = false;

    // Sizes it for this frame (at most the screen's, samples clamped to what the driver takes),
    // to be cleared as it is first bound; false, with nothing held, when the screen's cameras draw
    // straight to the screen (its size, one sample).
    bool Set(int width, int height, int samples, int screen_width, int screen_height,
             GLuint screen_fbo);
    // Binds it to draw into, cleared to black and far depth at the frame's first bind.
    void Bind();
    // A screen rectangle in the picture's pixels.
    RectInt ToWorld(RectInt r, int screen_width, int screen_height) const;
    // Resolves multisampled storage (clearing a picture no camera drew into): the texture to
    // stretch over the screen, or 0 when the picture went onto the screen as it was resolved. Adds
    // the resolve to *draw_calls.
    GLuint Resolve(int screen_width, int screen_height, GLuint screen_fbo, int* draw_calls);
    void Free();
};

}  // namespace engine
