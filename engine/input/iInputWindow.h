// iInputWindow: what the input handler needs of the game window, so that input sits below
// the window that sends it the messages.
#pragma once

#include "core/Point.h"

namespace Ovra {

class iInputWindow
{
public:
    virtual ~iInputWindow() = default;

    // An inactive window drops mouse moves.
    virtual bool isActive() const = 0;
    // The mouse position in game units, also when outside the window.
    virtual PointF getCursorPosition() const = 0;
    // Once per frame: selects and shows the cursor that is asked for.
    virtual void updateCursor() = 0;
    // Advances the shown custom cursor.
    virtual void animateCursor(int ms) = 0;
};

} // namespace Ovra
