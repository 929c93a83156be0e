// IngredientButton: the Lua class "IngredientButton" and its members.
#include "kitchen/IngredientButton.h"

#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "modifiers/Modifier.h"

namespace Cuv {

using Ovra::LuaVar;

namespace {

using B = IngredientButton;

// Binds the native button to its script class: property reads, writes and method calls from Lua
// end in the button's members, either directly or through small bodies that this wrapper gives a
// self argument. Nodes and modifiers cross the border as their Lua tables; nodeOf and modifierOf
// turn arguments into native objects, and tableOf turns results back. The class derives from
// "Object", so registration makes sure that one exists first.
template <typename R, typename... A, typename F> std::function<R(B*, A...)> onIngredientButton(F body)
{
    return Ovra::withSelf<B, R, A...>(body);
}

Ovra::GameNode* nodeOf(const LuaVar& value)
{
    // The cast checks the kind of native object, so a modifier's table gives null here and
    // luaThrowCopy can go on to try it as a modifier.
    return value.isTable() ? dynamic_cast<Ovra::GameNode*>(value.toCppObject()) : nullptr;
}

// Null stands for "no modifier", which throwCopy answers with a new group and
// animateIncDisplayStock with a refusal.
std::shared_ptr<Ovra::Modifier> modifierOf(const LuaVar& value)
{
    // Only a modifier's own table: fromLua would make one out of anything else.
    if (!value.isTable() || !dynamic_cast<Ovra::Modifier*>(value.toCppObject()))
        return nullptr;
    return Ovra::Modifier::fromLua(value);
}

LuaVar tableOf(const std::shared_ptr<Ovra::Modifier>& modifier)
{
    // A refused call reaches the script as nil, which it can test for.
    return modifier ? modifier->getLuaObject() : LuaVar();
}

// One argument: a node to throw under, a modifier to follow, or {x, y, node, reverse,
// modifier} with each entry taken only when it has the right type; anything else throws with
// every default.
LuaVar luaThrowCopy(B& button, const LuaVar& argument)
{
    float x = 0.0f;
    float y = 0.0f;
    Ovra::GameNode* node = nullptr;
    bool reverse = false;
    std::shared_ptr<Ovra::Modifier> modifier;
    if (Ovra::GameNode* given = nodeOf(argument)) {
        node = given;
    } else if (std::shared_ptr<Ovra::Modifier> after = modifierOf(argument)) {
        // A lone modifier sets only what the throw follows; the point stays (0, 0) and the node
        // stays null, which throwCopy replaces with the button's parent.
        modifier = std::move(after);
    } else if (argument.isTable() && !argument.toCppObject()) {
        // Lua positions count from 1. For { 'x', 5, 7, 1, 'm' } only the 5 has the right type, so
        // the copy flies to (0, 5) under the parent, not reversed, in a new group.
        const LuaVar first = argument[1].toLuaVar();
        const LuaVar second = argument[2].toLuaVar();
        const LuaVar flag = argument[4].toLuaVar();
        if (first.isNumber())
            x = static_cast<float>(first.toNumber());
        if (second.isNumber())
            y = static_cast<float>(second.toNumber());
        node = nodeOf(argument[3].toLuaVar());
        // Only a real boolean counts; a 1 in this place leaves the direction unchanged, although
        // Lua itself would treat it as true.
        if (flag.isBoolean())
            reverse = flag.toBool();
        modifier = modifierOf(argument[5].toLuaVar());
    }
    return tableOf(button.throwCopy(x, y, node, reverse, modifier));
}

} // namespace

void IngredientButton::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("IngredientButton", state, "Object");
    // Without a class table there is nothing to bind to, so registration ends here.
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "restockActive", &B::isRestockActive);
    Ovra::bindSelfSetter(cls, "restockActive", &B::setRestockActive);
    Ovra::bindSelfGetter(cls, "restockInterval", &B::getRestockInterval);
    Ovra::bindSelfSetter(cls, "restockInterval", &B::setRestockInterval);
    Ovra::bindSelfGetter(cls, "state", onIngredientButton<Ovra::utf8string>([](B& b) {
                             return Ovra::utf8string(b.getStateName());
                         }));
    // Assigning a state is an action and not a plain store: writing "available" to an available
    // button starts its decay delay again and repeats the callback and sound.
    Ovra::bindSelfSetter(cls, "state", &B::setStateByName);
    Ovra::bindSelfGetter(cls, "timer",
                         onIngredientButton<LuaVar>([](B& b) { return b.getStateTimer().getLuaObject(); }));
    // Blocks replacing the property; the timer is still reached through the table it returns.
    Ovra::bindReadOnly(cls, "timer");
    Ovra::bindSelfGetter(cls, "doButtonBehavior", &B::getDoButtonBehavior);
    // The look flags are only stored. The frame follows at the next updateAppearance, while draw
    // reads hideWhenStockEmpty directly.
    Ovra::bindSelfSetter(cls, "doButtonBehavior", &B::setDoButtonBehavior);
    Ovra::bindSelfGetter(cls, "matchStockFrame", &B::getMatchStockFrame);
    Ovra::bindSelfSetter(cls, "matchStockFrame", &B::setMatchStockFrame);
    Ovra::bindSelfGetter(cls, "hideWhenStockEmpty", &B::getHideWhenStockEmpty);
    Ovra::bindSelfSetter(cls, "hideWhenStockEmpty", &B::setHideWhenStockEmpty);
    // The button makes no tooltip picture of its own.
    Ovra::bindSelfGetter(cls, "magnifyTooltipSprite",
                         onIngredientButton<LuaVar>([](B&) { return LuaVar(); }));
    Ovra::bindReadOnly(cls, "magnifyTooltipSprite");
    // Only a setter is bound here. A positive number of milliseconds arms the hint countdown, and
    // zero or less turns it off.
    Ovra::bindSelfSetter(cls, "decayTimerForHints", &B::setDecayTimerForHints);
    Ovra::bindSelfMethod(cls, "throwCopy", onIngredientButton<LuaVar, LuaVar>(&luaThrowCopy));
    // Without a modifier the native side refuses, and the script gets nil.
    Ovra::bindSelfMethod(cls, "animateIncDisplayStock",
                         onIngredientButton<LuaVar, int, LuaVar>([](B& b, int count, const LuaVar& modifier) {
                             // A value that is no modifier, such as the text 'later', becomes null
                             // on the way in and nil on the way out, and the display stays
                             // unchanged.
                             return tableOf(b.animateIncDisplayStock(count, modifierOf(modifier)));
                         }));
    Ovra::bindSelfMethod(cls, "checkStock", &B::checkStock);
}

} // namespace Cuv
