// OffscreenGLWindow: a hidden SDL window with a GL 3.3 core context.
#include "render/gl/OffscreenGLWindow.h"

#include <SDL2/SDL.h>

namespace Ovra {

// Wraps a hidden SDL window and its GL context so that a renderer can run with nothing on screen.
// The constructor makes only the window; the context follows when createGLContext is called. If
// SDL video or the window fails, m_window stays null and hasNativeWindow reports it. Display
// queries answer from the modes set by setDisplayModes if there are some, otherwise from SDL.
OffscreenGLWindow::OffscreenGLWindow(int pixelWidth, int pixelHeight, int gameWidth, int gameHeight)
    : m_pixelWidth(pixelWidth), m_pixelHeight(pixelHeight), m_gameWidth(gameWidth), m_gameHeight(gameHeight)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    m_ownsVideo = true;
    // SDL applies GL attributes when it creates a window, so they are requested first.
    SdlGLContext::requestAttributes();
    m_window = SDL_CreateWindow("Ovra", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, pixelWidth,
                                pixelHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (m_window) {
        int w = 0;
        int h = 0;
        // The drawable can differ from the requested size, as on high-density displays; the
        // requested size stays if SDL reports nothing usable.
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        if (w > 0 && h > 0) {
            m_pixelWidth = w;
            m_pixelHeight = h;
        }
    }
}

OffscreenGLWindow::~OffscreenGLWindow()
{
    // The context goes before its window, and the window before the video subsystem, which is quit
    // only if the constructor's own start of it succeeded.
    destroyGLContext();
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_ownsVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool OffscreenGLWindow::createGLContext(bool)
{
    return m_glContext.makeCurrent(m_window);
}

void OffscreenGLWindow::destroyGLContext()
{
    m_glContext.destroy();
}

void OffscreenGLWindow::swapBuffers()
{
    m_glContext.swap(m_window);
}

bool OffscreenGLWindow::setSwapInterval(int interval)
{
    return m_glContext.setSwapInterval(interval);
}

int OffscreenGLWindow::getDisplayCount() const
{
    // Offered modes stand for a single display with index 0.
    if (!m_modes.empty())
        return 1;
    const int count = SDL_GetNumVideoDisplays();
    // SDL returns a negative number on failure, which counts as no displays.
    return count > 0 ? count : 0;
}

int OffscreenGLWindow::getWindowDisplay() const
{
    if (!m_modes.empty() || !m_window)
        return 0;
    return SDL_GetWindowDisplayIndex(m_window);
}

bool OffscreenGLWindow::getDisplayModes(int display, DisplayMode& desktop, OvVector<DisplayMode>& modes) const
{
    modes.clear();
    if (!m_modes.empty()) {
        desktop = m_modes[0];
        modes = m_modes;
        return true;
    }
    SDL_DisplayMode current;
    if (SDL_GetDesktopDisplayMode(display, &current) != 0)
        return false;
    desktop = {current.w, current.h, static_cast<int>(current.format)};
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        // A mode SDL cannot describe is left out; the desktop mode alone is enough for success.
        if (SDL_GetDisplayMode(display, i, &mode) == 0)
            modes.pushBack({mode.w, mode.h, static_cast<int>(mode.format)});
    }
    return true;
}

void OffscreenGLWindow::setPresentation(const DisplayModeRecord&, const LetterboxTransform& transform)
{
    m_letterbox = transform;
}

} // namespace Ovra
