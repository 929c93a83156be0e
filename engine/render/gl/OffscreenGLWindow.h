// OffscreenGLWindow: a hidden SDL window with a GL context, standing in for the game window
// where only the renderer is wanted (tests, benchmarks, tools).
#pragma once

#include "platform/sdl/SdlGLContext.h"
#include "render/iRenderWindow.h"

struct SDL_Window;

namespace Ovra {

class OffscreenGLWindow : public iRenderWindow
{
public:
    // A game of gameWidth x gameHeight in a drawable of pixelWidth x pixelHeight.
    OffscreenGLWindow(int pixelWidth, int pixelHeight, int gameWidth, int gameHeight);
    ~OffscreenGLWindow() override;
    OffscreenGLWindow(const OffscreenGLWindow&) = delete;
    OffscreenGLWindow& operator=(const OffscreenGLWindow&) = delete;

    bool hasNativeWindow() const override { return m_window != nullptr; }
    bool createGLContext(bool depthBuffer) override;
    void destroyGLContext() override;
    void swapBuffers() override;
    bool setSwapInterval(int interval) override;
    int getClientPixelWidth() const override { return m_pixelWidth; }
    int getClientPixelHeight() const override { return m_pixelHeight; }
    int getGameWidth() const override { return m_gameWidth; }
    int getGameHeight() const override { return m_gameHeight; }
    bool isFullscreen() const override { return m_fullscreen; }
    bool isMinimized() const override { return false; }
    int getDisplayCount() const override;
    int getWindowDisplay() const override;
    bool getDisplayModes(int display, DisplayMode& desktop, OvVector<DisplayMode>& modes) const override;
    void setPresentation(const DisplayModeRecord& mode, const LetterboxTransform& transform) override;

    // Fullscreen here only changes what the renderer is told; the window stays hidden.
    void setFullscreen(bool fullscreen) { m_fullscreen = fullscreen; }
    // Offer these modes (with the first as the desktop) in place of the system's.
    void setDisplayModes(const OvVector<DisplayMode>& modes) { m_modes = modes; }
    const LetterboxTransform& getLetterbox() const { return m_letterbox; }

private:
    SDL_Window* m_window = nullptr;
    SdlGLContext m_glContext;
    bool m_ownsVideo = false;
    int m_pixelWidth;
    int m_pixelHeight;
    int m_gameWidth;
    int m_gameHeight;
    bool m_fullscreen = false;
    OvVector<DisplayMode> m_modes;
    LetterboxTransform m_letterbox;
};

} // namespace Ovra
