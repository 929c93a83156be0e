// The input listener's flags and its registration with the input handler.
#include "input/iInputListener.h"

#include "input/InputHandler.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaVar.h"

namespace Ovra {

// Keeps a listener's three flags in line with descriptions and scripts, and takes a dying listener
// out of the input handler. Switching the own input off goes through setSelfInputActive, which
// resets the listener on a real change only. Assignment and resetFlags write the fields directly,
// so they reset nothing, and assignment leaves the target's registration as it was.
iInputListener& iInputListener::operator=(const iInputListener& other)
{
    selfInputActive = other.selfInputActive;
    childrenInputActive = other.childrenInputActive;
    modal = other.modal;
    return *this;
}

iInputListener::~iInputListener()
{
    if (m_registeredWith)
        m_registeredWith->removeGlobalListener(this);
    InputHandler::forgetDestroyedListener(this);
}

void iInputListener::resetFlags()
{
    selfInputActive = true;
    childrenInputActive = true;
    modal = false;
}

void iInputListener::setInputActive(bool active)
{
    setSelfInputActive(active);
    childrenInputActive = active;
}

void iInputListener::setSelfInputActive(bool active)
{
    if (active == selfInputActive)
        return;
    // Stored before the reset, so an override of resetInputState already finds the input off.
    selfInputActive = active;
    if (!active)
        resetInputState();
}

void iInputListener::readInputSetup(const LuaVar& desc)
{
    if (!desc.isTable())
        return;
    bool flag = false;
    // The broad key comes first so the narrower ones can override it: inputActive = false with
    // childrenInputActive = true leaves only the children on.
    if (desc.readBool("inputActive", flag))
        setInputActive(flag);
    if (desc.readBool("selfInputActive", flag))
        setSelfInputActive(flag);
    if (desc.readBool("childrenInputActive", flag))
        setChildrenInputActive(flag);
    desc.readBool("modal", modal);
}

void iInputListener::writeInputSetup(LuaVar& desc) const
{
    desc.ensureTable();
    if (!selfInputActive && !childrenInputActive) {
        desc["inputActive"] = false;
    } else {
        if (!selfInputActive)
            desc["selfInputActive"] = false;
        if (!childrenInputActive)
            desc["childrenInputActive"] = false;
    }
    if (modal)
        desc["modal"] = true;
}

} // namespace Ovra
