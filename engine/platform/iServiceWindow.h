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
};

} // namespace Ovra
