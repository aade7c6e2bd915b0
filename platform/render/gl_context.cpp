#include "platform/render/gl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace engine {

std::unique_ptr<GlContext> GlContext::Create(const GlContextOptions& options, std::string* error) {
    std::string local;
    if (!error)
        error = &local;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("SDL video could not start: ") + SDL_GetError();
        return nullptr;
    }
    // Made only once the subsystem has started, because the destructor always calls
    // SDL_QuitSubSystem to match it.
    std::unique_ptr<GlContext> gl(new GlContext());
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    gl->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, options.width > 0 ? options.width : 1,
                                   options.height > 0 ? options.height : 1, flags);
    if (!gl->window_) {
        *error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    gl->context_ = SDL_GL_CreateContext(gl->window_);
    if (!gl->context_) {
        *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // epoxy counts 3.3 as 33. It asks the current context, which SDL_GL_CreateContext has just
    // set.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        *error =
            "the OpenGL context is version " + std::to_string(epoxy_gl_version()) + ", below 3.3";
        return nullptr;
    }
    gl->SetVsync(options.vsync);
    return gl;
}

GlContext::~GlContext() {
    // The context goes before the window it draws to; either may be null after a failed Create.
    if (context_)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlContext::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void GlContext::SwapBuffers() {
    SDL_GL_SwapWindow(window_);
}

bool GlContext::SetVsync(bool on) {
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

int GlContext::DrawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int GlContext::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

std::string GlContext::renderer() const {
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString gives null without a current context.
    return s ? s : "";
}

std::string GlContext::version() const {
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return s ? s : "";
}

GlContext* GlContext::SharedOffscreen(int width, int height, std::string* why) {
    // A failure is remembered as well: later calls do not try again, ignore their width and
    // height, and get the same error text.
    static GlContext* context = nullptr;
    static std::string error;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // SDL picks its video driver when the subsystem starts, so this comes before Create.
        if (!std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GlContextOptions options;
        options.width = width;
        options.height = height;
        context = Create(options, &error).release();
    }
    if (why)
        *why = error;
    return context;
}

}  // namespace engine
