// The input listener's flags and its registration with the input handler.
#include "input/iInputListener.h"

#include "input/InputHandler.h"

namespace Ovra {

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
}

void iInputListener::resetFlags()
{
    selfInputActive = true;
    childrenInputActive = true;
    modal = false;
}

} // namespace Ovra
