// The OpenGL context of an SDL window.
#include "platform/sdl/SdlGLContext.h"

#include <SDL.h>

namespace Ovra {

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
    if (!m_context)
        m_context = SDL_GL_CreateContext(window);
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
