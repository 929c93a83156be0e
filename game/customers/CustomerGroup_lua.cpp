// CustomerGroup: the Lua class, its properties and its methods.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "kitchen/Table.h"
#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "scene/SceneHost.h"
#include "sprites/Animation.h"
#include "world/Level.h"

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

using G = CustomerGroup;

// R and A are spelled out by the caller because a lambda gives nothing to deduce them from; only F
// is deduced. The body takes the group as a reference, while the function handed to the binder
// takes a pointer: onGroup<void, int> turns a (G&, int) body into a std::function<void(G*, int)>.
template <typename R, typename... A, typename F> std::function<R(G*, A...)> onGroup(F body)
{
    return Ovra::withSelf<G, R, A...>(body);
}

// An order object, or a description the factory makes one of; other values change nothing.
void luaSetOrder(G& group, const LuaVar& value)
{
    if (!value.isTable())
        return;
    // A table with a C++ side takes this path even when its object is gone or is no Order. The
    // cast then gives null and the group's order is cleared, not kept.
    if (!value.getCpp().isNil()) {
        auto* order = dynamic_cast<Order*>(value.toCppObject());
        group.assignOrder(order ? order->sharedFromThisAs<Order>() : nullptr);
        return;
    }
    // A Lua table is shared by reference, so writing through the copy also changes the table
    // behind the const value, which createShared reads below. The caller's table keeps the added
    // field.
    if (LuaTableRef(value, "class").isNil()) {
        LuaVar desc = value;
        desc["class"] = "Order";
    }
    // Without a factory, or when it makes something other than an Order, null is assigned, so the
    // earlier order is lost here too.
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    group.assignOrder(factory ? std::dynamic_pointer_cast<Order>(factory->createShared(value)) : nullptr);
}

// A table, or the name of a level object that is one; anything else changes nothing.
void luaSetTable(G& group, const LuaVar& value)
{
    // Stays null for a missing level, an unknown name or an object of another class. Writing nil
    // therefore doesn't free the current table; releaseTable does that.
    Table* table = nullptr;
    if (value.isString())
        table = currentLevel ? dynamic_cast<Table*>(currentLevel->getObject(value.toString())) : nullptr;
    else if (value.isTable())
        table = dynamic_cast<Table*>(value.toCppObject());
    if (table)
        group.assignTable(table);
}

// A mood from 0 to 4, reached as a change; anything else is ignored.
void luaSetMood(G& group, const LuaVar& value)
{
    if (!value.isNumber())
        return;
    // The range is tested before truncation: 3.9 is accepted and becomes 3, while 4.5 and -0.5 are
    // refused, although they would truncate to 4 and 0.
    const double mood = value.toNumber();
    if (mood < 0 || mood > 4)
        return;
    // changeMood takes a difference, not a target: at mood 3, writing 4 passes 1 and writing 1
    // passes -2.
    group.changeMood(Ovra::LuaIndexing::truncateToInt(mood) - group.getMood());
}

// An animation description; a "frameTime" text names the value each customer's frame time
// comes from.
void luaPlayAnimation(G& group, const LuaVar& desc)
{
    if (!desc.isString() && !desc.isTable())
        return;
    // Stays empty for a plain string description and for a numeric "frameTime"; in both cases the
    // record alone carries what the script gave.
    utf8string key;
    if (desc.isTable()) {
        const LuaVar frameTime = LuaTableRef(desc, "frameTime").toLuaVar();
        if (frameTime.isString())
            key = frameTime.toString();
    }
    const Animation record(desc);
    group.playAnimationOnCustomers(record, key);
}

} // namespace

void CustomerGroup::registerLuaClass(Ovra::LuaState* state)
{
    // A game character's pay icon is the group's balloon.
    CuvCharacter::payIconMaker = [](int groupKind, int mood) {
        return Ovra::SmartPtr<SpriteExt>(makePayIcon(groupKind, mood));
    };
    // The parent must be registered before createLuaClass names it. The checks keep a class that
    // another registration already made from being registered again.
    if (!Ovra::hasLuaClass("GameNode", state))
        Ovra::GameNode::registerLuaClass(state);
    // The group's timers get their tables when it is made.
    if (!Ovra::hasLuaClass("Timer", state))
        Timer::registerLuaClass(state);
    // "playAnimation" builds its record through the class.
    if (!Ovra::hasLuaClass("Animation", state))
        Animation::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("CustomerGroup", state, "GameNode");
    // The pay icon maker and the classes above stay in place even when this class can't be made.
    if (cls.isNil())
        return;

    // A group without an order reads as nil in Lua.
    Ovra::bindSelfGetter(cls, "order", onGroup<LuaVar>([](G& g) {
                             return g.getOrder() ? g.getOrder()->getLuaObject() : LuaVar();
                         }));
    // The raw LuaVar is passed on, so the setter itself tells objects, descriptions and ignored
    // values apart. "mood" and "table" work the same way.
    Ovra::bindSelfSetter(cls, "order", onGroup<void, LuaVar>(&luaSetOrder));
    Ovra::bindSelfGetter(cls, "mood", &G::getMood);
    Ovra::bindSelfSetter(cls, "mood", onGroup<void, LuaVar>(&luaSetMood));
    Ovra::bindSelfGetter(cls, "state", onGroup<utf8string>([](G& g) { return g.getState(); }));
    Ovra::bindSelfSetter(cls, "state",
                         onGroup<void, utf8string>([](G& g, utf8string state) { g.setState(state); }));
    Ovra::bindSelfGetter(cls, "main", &G::getMain);
    // Scripts get the timer's own Lua object, so g.moodTimer.duration reads the live timer.
    Ovra::bindSelfGetter(cls, "moodTimer",
                         onGroup<LuaVar>([](G& g) { return g.getMoodTimer().getLuaObject(); }));
    Ovra::bindSelfGetter(cls, "groupKind", &G::getGroupKind);
    Ovra::bindSelfGetter(cls, "table", &G::getTable);
    Ovra::bindSelfSetter(cls, "table", onGroup<void, LuaVar>(&luaSetTable));
    Ovra::bindSelfGetter(cls, "overheadObject", &G::getOverheadObject);
    Ovra::bindSelfGetter(cls, "stateTimer",
                         onGroup<LuaVar>([](G& g) { return g.getStateTimer().getLuaObject(); }));
    // This switch and the two after it get a setter and no getter here.
    Ovra::bindSelfSetter(cls, "stateTimerEnabled", &G::setStateTimerEnabled);
    Ovra::bindSelfSetter(cls, "moodDropEnabled", &G::setMoodDropEnabled);
    Ovra::bindSelfSetter(cls, "maySwitchFromDirtyTable", &G::setMaySwitchFromDirtyTable);
    // Kept for the scripts that read the customer count.
    Ovra::bindSelfGetter(cls, "size", &G::getSize);

    // The two state hooks can be replaced on a single group: a script function stored under the
    // same name on its Lua object is what a state change then runs.
    Ovra::bindSelfMethod(cls, "onStateEnter",
                         onGroup<void, utf8string>([](G& g, utf8string state) { g.onStateEnter(state); }));
    Ovra::bindSelfMethod(cls, "onStateLeave",
                         onGroup<void, utf8string>([](G& g, utf8string state) { g.onStateLeave(state); }));
    Ovra::bindSelfMethod(cls, "onInitialized", onGroup<void>([](G& g) { g.onInitialized(); }));
    Ovra::bindSelfMethod(cls, "leave", onGroup<void>([](G& g) { g.leave(); }));
    Ovra::bindSelfMethod(cls, "handleCustomerPay",
                         onGroup<void, int>([](G& g, int delay) { g.handleCustomerPay(delay); }));
    Ovra::bindSelfMethod(cls, "handleGroupMoneyAndTips",
                         onGroup<void, int>([](G& g, int delay) { g.handleGroupMoneyAndTips(delay); }));
    Ovra::bindSelfMethod(cls, "onOrderDelivered",
                         onGroup<void, bool>([](G& g, bool now) { g.onOrderDelivered(now); }));
    Ovra::bindSelfMethod(cls, "calculateTipScore", onGroup<int, utf8string>([](G& g, utf8string prefix) {
                             return g.calculateTipScore(prefix);
                         }));
    Ovra::bindSelfMethod(cls, "tipPlayer", onGroup<void, int>([](G& g, int amount) { g.tipPlayer(amount); }));
    Ovra::bindSelfMethod(cls, "acceptSpecialTreat", onGroup<bool, utf8string>([](G& g, utf8string treat) {
                             return g.acceptSpecialTreat(treat);
                         }));
    Ovra::bindSelfMethod(cls, "resetMoodDropTimer", &G::resetMoodDropTimer);
    Ovra::bindSelfMethod(cls, "playAnimation", onGroup<void, LuaVar>(&luaPlayAnimation));
    Ovra::bindSelfMethod(cls, "doThinkingAppearance", onGroup<void>([](G& g) { g.doThinkingAppearance(); }));
    Ovra::bindSelfMethod(cls, "playConsumeAnimation", onGroup<void>([](G& g) { g.playConsumeAnimation(); }));
}

} // namespace Cuv
