// The dialog's Lua class "Dialog": the listener's names, then its options, minimum sizes,
// components, close and the native command handler for scripts that replace their own.
#include "scene/Dialog.h"

#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"

#include <functional>

namespace Ovra {

namespace {

// The member's body runs only with a dialog as self; without one the call is reported and
// yields nothing.
template <typename R, typename... A, typename F> std::function<R(Dialog*, A...)> onDialog(F body)
{
    return withSelf<Dialog, R, A...>(body);
}

// A minimum size: anything but a number is refused.
std::function<void(Dialog*, LuaVar)> sizeSetter(void (Dialog::*set)(float))
{
    return onDialog<void, LuaVar>([set](Dialog& dialog, const LuaVar& value) {
        if (!value.isNumber()) {
            LuaWrapperBase::reportHostError(2, "Expected a number.");
            return;
        }
        (dialog.*set)(static_cast<float>(value.toNumber()));
    });
}

std::function<void(Dialog*, bool)> flagSetter(void (Dialog::*set)(bool))
{
    return onDialog<void, bool>([set](Dialog& dialog, bool value) { (dialog.*set)(value); });
}

std::function<bool(Dialog*)> flagGetter(bool (Dialog::*get)() const)
{
    return onDialog<bool>([get](Dialog& dialog) { return (dialog.*get)(); });
}

std::function<double(Dialog*)> sizeGetter(float (Dialog::*get)() const)
{
    return onDialog<double>([get](Dialog& dialog) -> double { return (dialog.*get)(); });
}

} // namespace

void Dialog::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = createLuaClass("Dialog", state, "Sprite");
    if (cls.isNil())
        return;
    iInputListener::bindLuaMembers(cls);

    bindSetter(cls, "autoEnlarge", "setAutoEnlarge", flagSetter(&Dialog::setAutoEnlarge));
    bindSetter(cls, "autoCenter", "setAutoCenter", flagSetter(&Dialog::setAutoCenter));
    bindSetter(cls, "movable", "setMovable", flagSetter(&Dialog::setMovable));
    // Through the dialog's own setWidth and setHeight: a request for a minimum size.
    bindSetter(cls, "minWidth", nullptr, sizeSetter(&Dialog::setWidth));
    bindSetter(cls, "minHeight", nullptr, sizeSetter(&Dialog::setHeight));
    bindGetter(cls, "minWidth", "getMinWidth", sizeGetter(&Dialog::getMinWidth));
    bindGetter(cls, "minHeight", "getMinHeight", sizeGetter(&Dialog::getMinHeight));
    bindGetter(cls, "autoEnlarge", "isAutoEnlarge", flagGetter(&Dialog::isAutoEnlarge));
    bindGetter(cls, "autoCenter", "isAutoCenter", flagGetter(&Dialog::isAutoCenter));
    bindGetter(cls, "movable", "isMovable", flagGetter(&Dialog::isMovable));

    bindMethod(cls, "addComponent", onDialog<void, LuaVar>([](Dialog& dialog, const LuaVar& value) {
                   if (auto* node = dynamic_cast<GameNode*>(value.toCppObject()))
                       dialog.addComponent(SmartPtr<GameNode>(node), true);
               }));
    bindMethod(cls, "getComponents",
               onDialog<GameNode*>([](Dialog& dialog) { return dialog.getComponents(); }));
    bindMethod(cls, "close", onDialog<void>([](Dialog& dialog) { dialog.close(); }));
    bindMethod(cls, "cpp_handleCommand",
               onDialog<void, utf8string, GameNode*>(
                   [](Dialog& dialog, const utf8string& command, GameNode* sender) {
                       dialog.handleCommand(command, sender);
                   }));
}

} // namespace Ovra
