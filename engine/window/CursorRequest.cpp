// Pushing and popping cursor requests.
#include "window/CursorRequest.h"

#include "window/GameWindow.h"

namespace Ovra {

// Hands the type and owner to the window's request lists; the conditional pair uses active so that
// repeated calls add or remove one entry.
void CursorRequest::push(GameWindow* window) const
{
    if (window)
        window->pushCursorRequest(cursorType, owner);
}

void CursorRequest::pop(GameWindow* window) const
{
    if (window)
        window->popCursorRequest(cursorType, owner);
}

void CursorRequest::pushIfNotPushed(GameWindow* window)
{
    if (active)
        return;
    // Set even when the window is null.
    active = true;
    push(window);
}

void CursorRequest::popIfPushed(GameWindow* window)
{
    if (!active)
        return;
    active = false;
    pop(window);
}

} // namespace Ovra
