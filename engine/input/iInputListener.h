// iInputListener: an object offered mouse, wheel and keyboard events by the input
// handler; each event operation answers whether it consumed the event.
#pragma once

#include "input/InputMessages.h"

namespace Ovra {

class InputHandler;
class LuaVar;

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

    // Both input flags on, not modal.
    virtual void resetFlags();
    // "inputActive", "selfInputActive", "childrenInputActive" and "modal", in that order, each
    // only when it is a boolean; switching the listener's own input off resets it at once.
    virtual void readInputSetup(const LuaVar& desc);
    // Only the flags that differ from a new listener's: "inputActive" = false when both input
    // flags are off, else "selfInputActive" / "childrenInputActive" = false for the one that
    // is; then "modal" = true when set.
    virtual void writeInputSetup(LuaVar& desc) const;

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

    // What scripts' "inputActive" does: a change of the listener's own flag (reset when it goes
    // off), and the children's flag follows it in any case.
    void setInputActive(bool active);
    // A change resets the listener when its input goes off.
    void setSelfInputActive(bool active);
    // Off shuts the subtree out from the next walk on, which resets it then.
    void setChildrenInputActive(bool active) { childrenInputActive = active; }

    // Binds the listener's Lua names into the class table of a class that derives from it:
    // the getters of "selfInputActive" and "childrenInputActive", the setters of
    // "inputActive", "selfInputActive" and "childrenInputActive", and "resetInputState".
    // "inputActive" and "modal" have no getter; "modal" comes from descriptions only.
    static void bindLuaMembers(LuaVar& cls);

    bool selfInputActive = true;
    bool childrenInputActive = true;
    bool modal = false;

private:
    friend class InputHandler;
    InputHandler* m_registeredWith = nullptr;
};

} // namespace Ovra
