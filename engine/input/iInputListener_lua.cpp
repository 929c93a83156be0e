// The Lua names every listener class binds: its input flags and resetInputState.
#include "input/iInputListener.h"

#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"

#include <functional>

namespace Ovra {

namespace {

void reportMissingSelf()
{
    LuaWrapperBase::reportHostError(-100);
}

// A flag's getter: without a listener as self the call is reported and yields false.
std::function<bool(iInputListener*)> flagGetter(bool iInputListener::*flag)
{
    return [flag](iInputListener* self) {
        if (!self) {
            reportMissingSelf();
            return false;
        }
        return self->*flag;
    };
}

// A flag's setter: the value counts by its truth.
std::function<void(iInputListener*, bool)> flagSetter(void (iInputListener::*set)(bool))
{
    return [set](iInputListener* self, bool value) {
        if (!self) {
            reportMissingSelf();
            return;
        }
        (self->*set)(value);
    };
}

} // namespace

void iInputListener::bindLuaMembers(LuaVar& cls)
{
    bindGetter(cls, "selfInputActive", nullptr, flagGetter(&iInputListener::selfInputActive));
    bindGetter(cls, "childrenInputActive", nullptr, flagGetter(&iInputListener::childrenInputActive));
    bindSetter(cls, "inputActive", nullptr, flagSetter(&iInputListener::setInputActive));
    bindSetter(cls, "selfInputActive", nullptr, flagSetter(&iInputListener::setSelfInputActive));
    bindSetter(cls, "childrenInputActive", nullptr, flagSetter(&iInputListener::setChildrenInputActive));
    bindMethod(cls, "resetInputState", std::function<void(iInputListener*)>([](iInputListener* self) {
                   if (!self) {
                       reportMissingSelf();
                       return;
                   }
                   self->resetInputState();
               }));
}

} // namespace Ovra
