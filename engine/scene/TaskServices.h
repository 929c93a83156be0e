// What the engine's per-frame tasks need of the layers around the node tree: the animation
// tree, the renderer and the game window. Those layers implement these interfaces.
#pragma once

#include "core/Color.h"

#include <cstdint>

namespace Ovra {

class iDrawContext;

// The animation tree as the update and purge tasks drive it.
class iTaskAnimTree
{
public:
    virtual ~iTaskAnimTree() = default;
    virtual bool isPaused() const = 0;
    // Raises the frame counter by one and answers it.
    virtual int nextFrame() = 0;
    // Runs the modifiers for one frame.
    virtual void updateFrame(int elapsedMs, int frame) = 0;
    // Unlinks the modifiers that finished or were set done during the frame.
    virtual void purge() = 0;
};

// The renderer as the render and purge tasks drive it.
class iTaskRenderer
{
public:
    virtual ~iTaskRenderer() = default;
    virtual bool isDeviceLost() = 0;
    // 0 when the device works again.
    virtual int restoreDevice() = 0;
    // The context that draws to the screen; null when there is none.
    virtual iDrawContext* getScreenContext() = 0;
    // What each screen frame is cleared to before the tree draws.
    virtual Color getClearColor() const = 0;
    virtual void present() = 0;
    // Lets go of the device objects of image data unused since before now − 500 ms.
    virtual void purgeImageData(uint64_t nowMs) = 0;
};

// The game window as the render task reads it.
class iTaskWindow
{
public:
    virtual ~iTaskWindow() = default;
    // The user's session is locked or logged off.
    virtual bool isSessionInactive() const = 0;
    // Window pixels per game unit.
    virtual float getPixelsPerUnit() const = 0;
};

} // namespace Ovra
