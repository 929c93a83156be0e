// iServiceWindow: what the system services need of the game window. The application's
// window implements it; the services never own it.
#pragma once

namespace Ovra {

class iServiceWindow
{
public:
    virtual ~iServiceWindow() = default;
    virtual bool isFullscreen() const = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setMinimized(bool minimized) = 0;
    // Whether a restore asked for has yet to show the window again: it waits for the minimize
    // before it to land, then for the server to show the window and the game to draw on it
    // anew. Not for long: a window system that has not shown it in three seconds (none runs) is
    // not waited for.
    virtual bool isRestorePending() const { return false; }
};

} // namespace Ovra
