#include "platform/render/world_picture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace engine {

namespace {

GLuint ColorTexture(int width, int height) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

}  // namespace

void WorldPicture::Free() {
    const GLuint fbos[] = {fbo, resolve_fbo};
    glDeleteFramebuffers(2, fbos);
    const GLuint colors[] = {color, resolve_color};
    glDeleteTextures(2, colors);
    const GLuint buffers[] = {color_samples, depth};
    glDeleteRenderbuffers(2, buffers);
    const int most = max_samples;
    *this = WorldPicture{};
    max_samples = most;
}

bool WorldPicture::Set(int width, int height, int samples, int screen_width, int screen_height,
                       GLuint screen_fbo) {
    if (max_samples == 0) {
        GLint most = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        max_samples = std::max(1, static_cast<int>(most));
    }
    samples = std::clamp(samples, 1, max_samples);
    width = std::clamp(width, 1, screen_width);
    height = std::clamp(height, 1, screen_height);
    const bool on = width != screen_width || height != screen_height || samples > 1;
    if (!on) {
        Free();
        return false;
    }
    if (fbo == 0 || this->width != width || this->height != height || this->samples != samples) {
        Free();
        this->width = width;
        this->height = height;
        this->samples = samples;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (samples > 1) {
            glGenRenderbuffers(1, &color_samples);
            glBindRenderbuffer(GL_RENDERBUFFER, color_samples);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      color_samples);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                             height);
        } else {
            color = ColorTexture(width, height);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("[Render] The world picture (" + std::to_string(width) + " x " +
                       std::to_string(height) + ", " + std::to_string(samples) +
                       " samples) is incomplete");
        // Resolved at its own size, then stretched; at the screen's size it resolves
        // straight onto the screen.
        if (samples > 1 && (width != screen_width || height != screen_height)) {
            resolve_color = ColorTexture(width, height);
            glGenFramebuffers(1, &resolve_fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   resolve_color, 0);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
    cleared = false;
    return true;
}

void WorldPicture::Bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (cleared)
        return;
    // Where no camera draws, the picture is black, as the screen is.
    cleared = true;
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

RectInt WorldPicture::ToWorld(RectInt r, int screen_width, int screen_height) const {
    auto scale = [](int v, int from, int to) {
        return static_cast<int>(std::lround(static_cast<double>(v) * to / from));
    };
    const int x0 = scale(r.x, screen_width, width), x1 = scale(r.XMax(), screen_width, width);
    const int y0 = scale(r.y, screen_height, height), y1 = scale(r.YMax(), screen_height, height);
    return {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
}

GLuint WorldPicture::Resolve(int screen_width, int screen_height, GLuint screen_fbo,
                             int* draw_calls) {
    if (!cleared)
        Bind();
    GLuint shown = color;
    if (samples > 1) {
        const bool same_size = width == screen_width && height == screen_height;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, same_size ? screen_fbo : resolve_fbo);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
        ++*draw_calls;
        if (same_size)
            return 0;
        shown = resolve_color;
    }
    return shown;
}

}  // namespace engine
