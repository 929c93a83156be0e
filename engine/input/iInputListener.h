// iInputListener: an object offered mouse, wheel and keyboard events by the input
// handler; each event operation answers whether it consumed the event.
#pragma once

#include "input/InputMessages.h"

namespace Ovra {

class InputHandler;

class iInputListener
{
public:
    iInputListener() = default;
    // A copy is registered nowhere.
    iInputListener(const iInputListener& other)
        : selfInputActive(other.selfInputActive), childrenInputActive(other.childrenInputActive),
          modal(other.modal)
    {}
    iInputListener& operator=(const iInputListener& other);
    // Leaves the handler it is registered with.
    virtual ~iInputListener();

    virtual void resetFlags();

    virtual bool onKeyDown(const KeyboardMessageData*) { return false; }
    virtual bool onKeyUp(const KeyboardMessageData*) { return false; }
    virtual bool onChar(const KeyboardMessageData*) { return false; }
    virtual bool onMouseMoved(const MouseMessageData*) { return false; }
    virtual bool onMouseLeftDown(const MouseMessageData*) { return false; }
    virtual bool onMouseLeftUp(const MouseMessageData*) { return false; }
    virtual bool onMouseMiddleDown(const MouseMessageData*) { return false; }
    virtual bool onMouseMiddleUp(const MouseMessageData*) { return false; }
    virtual bool onMouseRightDown(const MouseMessageData*) { return false; }
    virtual bool onMouseRightUp(const MouseMessageData*) { return false; }
    virtual bool onScroll(const ScrollMessageData*) { return false; }
    virtual bool onMouseLeaveWindow() { return false; }
    virtual bool onTouch33(const TouchMessageData*) { return false; }
    virtual bool onTouch34(const TouchMessageData*) { return false; }
    virtual bool onTouch35(const TouchMessageData*) { return false; }
    virtual bool onScale36(const ScaleMessageData*) { return false; }
    // Forgets any pressed, hovered or dragging state; cheap and safe to repeat.
    virtual void resetInputState() {}

    bool selfInputActive = true;
    bool childrenInputActive = true;
    bool modal = false;

private:
    friend class InputHandler;
    InputHandler* m_registeredWith = nullptr;
};

} // namespace Ovra
