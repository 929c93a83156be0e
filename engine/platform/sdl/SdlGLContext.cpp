// The OpenGL context of an SDL window.
#include "platform/sdl/SdlGLContext.h"

#include "platform/sdl/XWindowRequests.h"

#include <SDL.h>

namespace Ovra {

namespace {

struct LeftContext
{
    void* context = nullptr;
    SDL_Window* window = nullptr;
};

LeftContext& leftContext()
{
    static LeftContext left;
    return left;
}

// The window and the references the context was left with.
void releaseLeftWindow(LeftContext& left)
{
    if (left.window)
        SDL_DestroyWindow(left.window);
    left.window = nullptr;
    left.context = nullptr;
    SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

void SdlGLContext::leaveForNextWindow(void* context, SDL_Window* window)
{
    dropLeftContext();
    leftContext() = LeftContext{context, window};
}

void SdlGLContext::dropLeftContext()
{
    LeftContext& left = leftContext();
    if (!left.context)
        return;
    SDL_GL_MakeCurrent(left.window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(left.context));
    releaseLeftWindow(left);
}

bool SdlGLContext::hasLeftContext()
{
    return leftContext().context != nullptr;
}

void SdlGLContext::requestAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
}

bool SdlGLContext::makeCurrent(SDL_Window* window)
{
    if (!window)
        return false;
    LeftContext& left = leftContext();
    if (!m_context && left.context) {
        // Its programs and driver state come with it; the window it was made on goes.
        if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(left.context)) == 0) {
            m_context = left.context;
            releaseLeftWindow(left);
            return true;
        }
        dropLeftContext();
    }
    if (!m_context) {
        // Asked at the last moment: SDL crashes making a context on a window already gone.
        if (!isWindowThere(window))
            return false;
        m_context = SDL_GL_CreateContext(window);
    }
    return m_context && SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(m_context)) == 0;
}

void SdlGLContext::destroy()
{
    if (m_context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    m_context = nullptr;
}

void SdlGLContext::swap(SDL_Window* window)
{
    if (window && m_context)
        SDL_GL_SwapWindow(window);
}

bool SdlGLContext::setSwapInterval(int interval)
{
    return m_context && SDL_GL_SetSwapInterval(interval) == 0;
}

} // namespace Ovra
