// The button's Lua class "Button": the input-listener and hit-mask members, enabled, the
// caption text, the label and setSoundId. A call without a button as self is reported through
// the bridge and changes nothing.
#include "widgets/Button.h"

#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "widgets/Label.h"

#include <functional>

namespace Ovra {

namespace {

template <typename R, typename... A, typename F> std::function<R(Button*, A...)> onButton(F body)
{
    return withSelf<Button, R, A...>(body);
}

} // namespace

void Button::registerLuaClass(LuaState* luaState)
{
    if (!hasLuaClass("Sprite", luaState))
        Sprite::registerLuaClass(luaState);
    LuaVar cls = createLuaClass("Button", luaState, "Sprite");
    if (cls.isNil())
        return;
    iInputListener::bindLuaMembers(cls);
    iHitMask::bindLuaMembers(cls);

    bindSetter(cls, "enabled", "setEnabled",
               onButton<void, bool>([](Button& b, bool on) { b.setEnabled(on); }));
    bindGetter(cls, "enabled", "isEnabled", onButton<bool>([](Button& b) { return b.isEnabled(); }));

    bindSetter(cls, "text", "setCaption",
               onButton<void, utf8string>([](Button& b, const utf8string& text) { b.setCaption(text); }));
    bindGetter(cls, "text", "getText", onButton<utf8string>([](Button& b) { return b.getText(); }));

    bindGetter(cls, "label", "getLabel", onButton<Label*>([](Button& b) { return b.getLabel(); }));
    bindReadOnly(cls, "label");

    bindMethod(
        cls, "setSoundId",
        onButton<void, utf8string, utf8string>(
            [](Button& b, const utf8string& id, const utf8string& sound) { b.setSoundId(id, sound); }));
}

} // namespace Ovra
