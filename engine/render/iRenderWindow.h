// iRenderWindow: what the renderer needs from the game window: its GL context, its sizes,
// the displays' modes, and a place to write the chosen mode and letterbox transform back.
#pragma once

#include "core/OvVector.h"
#include "render/DisplayModes.h"

namespace Ovra {

class iRenderWindow
{
public:
    virtual ~iRenderWindow() = default;

    // False when there is no system window to draw into.
    virtual bool hasNativeWindow() const = 0;
    // Makes an OpenGL 3.3 core context (with a 16-bit depth buffer when asked) current on the
    // calling thread; false when none can be had.
    virtual bool createGLContext(bool depthBuffer) = 0;
    virtual void destroyGLContext() = 0;
    virtual void swapBuffers() = 0;
    // 1 waits for the vertical retrace, 0 does not; false when the system refuses.
    virtual bool setSwapInterval(int interval) = 0;

    // The drawable area in pixels.
    virtual int getClientPixelWidth() const = 0;
    virtual int getClientPixelHeight() const = 0;
    // The size the game is laid out for, in game units.
    virtual int getGameWidth() const = 0;
    virtual int getGameHeight() const = 0;
    virtual bool isFullscreen() const = 0;
    virtual bool isMinimized() const = 0;

    virtual int getDisplayCount() const = 0;
    // The display that shows the window, -1 when unknown.
    virtual int getWindowDisplay() const = 0;
    // The display's current mode and every mode it offers; false when it cannot be read.
    virtual bool getDisplayModes(int display, DisplayMode& desktop, OvVector<DisplayMode>& modes) const = 0;

    // The renderer's choice: the mode to show fullscreen and where the game lands in it.
    virtual void setPresentation(const DisplayModeRecord& mode, const LetterboxTransform& transform) = 0;
};

} // namespace Ovra
