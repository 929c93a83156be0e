// CuvLevel: the per-animation settings of the level script, the staff references, the rooms,
// customers and groups scripts ask for, and the small text and blink helpers.
#include "level/CuvLevel.h"

#include "actors/Customer.h"
#include "actors/StationaryCharacter.h"
#include "core/Random.h"
#include "customers/CustomerGroup.h"
#include "kitchen/Counter.h"
#include "lua/LuaCall.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "scene/Sprite.h"
#include "world/Area.h"
#include "world/Room.h"
#include "world/Target.h"

#include <algorithm>
#include <cmath>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Points the Lua global at the object's table, or sets it to nil.
void setGlobalTo(const LuaVar& levelTable, const char* name, const Ovra::LuaObject* object)
{
    // A level table without a Lua state leaves the global untouched. With a state, a null object
    // writes nil, so scripts stop seeing the table of an object that was taken away.
    if (Ovra::LuaState* state = levelTable.getState())
        state->getGlobal(name) = object ? object->getLuaObject() : LuaVar(state);
}

// The level table's "animationDescs"[animation]; nil when either is missing.
LuaVar animationDesc(const LuaVar& levelTable, const utf8string& animation)
{
    // The table test comes before the index. The entry itself may hold any value, so callers test
    // it again before they read a field.
    const LuaVar descs = LuaTableRef(levelTable, "animationDescs").toLuaVar();
    return descs.isTable() ? descs[animation].toLuaVar() : LuaVar();
}

} // namespace

// The empty string stands for no sound, whether the description, its field or a string value is
// lacking.
utf8string CuvLevel::getAnimationSound(const utf8string& animation)
{
    const LuaVar desc = animationDesc(getLuaObject(), animation);
    const LuaVar sound = desc.isTable() ? desc["sound"].toLuaVar() : LuaVar();
    return sound.isString() ? sound.toString() : utf8string();
}

// The points are tested before the random draw, so an animation without them returns 0 and takes
// nothing from the global random sequence.
int CuvLevel::getAnimationHoldCycleDuration(const utf8string& animation)
{
    const LuaVar desc = animationDesc(getLuaObject(), animation);
    const LuaVar points = desc.isTable() ? desc["holdCycleDuration"].toLuaVar() : LuaVar();
    Ovra::LuaState* state = getLuaObject().getState();
    if (!points.isTable() || !state)
        return 0;
    const float r = Ovra::getGlobalRandom()->getFloat(0.0f, 1.0f);
    // The script function turns the points and r into a duration, so two calls may differ. 2.5
    // becomes 2 and 3.5 becomes 4 before the conversion to int.
    const double value = state->getGlobal("getInterpolatedValue").toLuaVar().call(points, r).toNumber();
    // The default rounding mode: halves go to the even neighbour.
    return Ovra::LuaIndexing::truncateToInt(std::nearbyint(value));
}

// Playing is the default: an animation without a description plays, and a described one is held
// back when its field equals false.
bool CuvLevel::shouldPlayInStoryMode(const utf8string& animation)
{
    const LuaVar desc = animationDesc(getLuaObject(), animation);
    return !desc.isTable() || !(desc["shouldPlayInStoryMode"] == false);
}

// Without a cleaner the hero does the work. A blocked cleaner gives null rather than the hero, so
// callers must expect null; otherwise the script's isWorkActive chooses between the two.
Character* CuvLevel::cleaner() const
{
    if (!m_cleaner)
        return getHero();
    const LuaVar& table = m_cleaner->getLuaObject();
    if (LuaTableRef(table, "blockWork") == true)
        return nullptr;
    return LuaTableRef(table, "isWorkActive").callMethod().toBool() ? m_cleaner.get() : getHero();
}

// The member and the global change together, so C++ and scripts agree on who cleans. Null clears
// both, and cleaner() falls back to the hero.
void CuvLevel::setCleaner(const Ovra::SmartPtr<StationaryCharacter>& cleaner)
{
    m_cleaner = cleaner;
    setGlobalTo(getLuaObject(), "cleaner", cleaner.get());
}

void CuvLevel::setEntertainer(const Ovra::SmartPtr<StationaryCharacter>& entertainer)
{
    m_entertainer = entertainer;
    setGlobalTo(getLuaObject(), "entertainer", entertainer.get());
}

// The name comes from the current room's queue exit, so the answer follows a room change; nothing
// is cached.
Counter* CuvLevel::counter() const
{
    if (!m_currentRoom)
        return nullptr;
    return findFirstByName<Counter>(getGameLayer().get(), m_currentRoom->getQueueOutName());
}

// A number is an area id with its fraction cut off, so 2.9 asks for area 2. A string is a name,
// and any other value goes through Target.
Area* CuvLevel::findArea(const LuaVar& value) const
{
    if (value.isNumber())
        return getArea(Ovra::LuaIndexing::truncateToInt(value.toNumber()));
    if (value.isString())
        return getAreaByName(value.toString());
    return Target::fromLua(value).getArea();
}

// An area that is not a Room gives null, just as a failed lookup does.
Room* CuvLevel::getRoom(const LuaVar& value) const
{
    return dynamic_cast<Room*>(findArea(value));
}

LuaVar CuvLevel::customers() const
{
    Ovra::OvVector<Customer*> found;
    collectOfClass(getGameLayer().get(), found);
    LuaVar array = LuaVar::newTable(getLuaObject().getState());
    for (Customer* customer : found)
        array.pushBack(customer->getLuaObject());
    return array;
}

// Groups are found through their members, so one without a customer below the game layer is
// absent. Customers of groups A, B, A give A, B, in the order of first sight.
LuaVar CuvLevel::customerGroups() const
{
    Ovra::OvVector<Customer*> found;
    collectOfClass(getGameLayer().get(), found);
    Ovra::OvVector<GuestGroup*> groups;
    LuaVar array = LuaVar::newTable(getLuaObject().getState());
    for (Customer* customer : found) {
        GuestGroup* group = customer->getGroup();
        if (!group || std::find(groups.begin(), groups.end(), group) != groups.end())
            continue;
        groups.pushBack(group);
        array.pushBack(group->getLuaObject());
    }
    return array;
}

LuaVar CuvLevel::possibleProducts() const
{
    LuaVar array = LuaVar::newTable(getLuaObject().getState());
    for (const ProductName& product : m_productNames.entries())
        array.pushBack(product.name);
    return array;
}

void CuvLevel::handleScore(const LuaVar& args)
{
    showScoreFloater(LuaTableRef(args, 1).toInt(), static_cast<float>(LuaTableRef(args, 2).toNumber()),
                     static_cast<float>(LuaTableRef(args, 3).toNumber()), LuaTableRef(args, 4).toBool(),
                     LuaTableRef(args, 5).toInt());
}

// The new modifier replaces whatever out held, and the caller gets the same object through out and
// as the result.
std::shared_ptr<Ovra::ModifierVariableBlink>
makeModifierVariableBlink(std::shared_ptr<Ovra::ModifierVariableBlink>& out, Ovra::Sprite* sprite,
                          float restAlpha, float blinkAlpha, BlinkRange toBlink, BlinkRange toRest,
                          BlinkRange blinkHold, BlinkRange restHold)
{
    out = std::make_shared<Ovra::ModifierVariableBlink>(restAlpha, blinkAlpha, toBlink, toRest, blinkHold,
                                                        restHold);
    out->addSprite(Ovra::SmartPtr<Ovra::GameNode>(sprite));
    return out;
}

} // namespace Cuv
