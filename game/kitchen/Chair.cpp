// Chair: seating, standing up, the work target, the description and the Lua class.
#include "kitchen/Chair.h"

#include "actors/CuvCharacter.h"
#include "kitchen/Table.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "sprites/Animation.h"
#include "world/Target.h"

#include <limits>

namespace Cuv {

using Ovra::LuaVar;

Chair::Chair()
{
    setLuaClass("Chair");
    setMaxOccupants(1);
}

Chair::~Chair()
{
    m_table.reset();
}

void Chair::setup(const LuaVar& desc)
{
    Station::setup(desc);
    if (!desc.isTable())
        return;
    const LuaVar plate = Ovra::LuaTableRef(desc, "platePosition").toLuaVar();
    if (plate.isTable())
        Ovra::pointFromLua(plate, m_platePosition);
}

void Chair::onPlace(Character* character)
{
    Station::onPlace(character);
    if (auto* seated = dynamic_cast<CuvCharacter*>(character))
        seated->sitDown(this);
}

Target Chair::getWorkTarget() const
{
    if (const auto* seated = dynamic_cast<const CuvCharacter*>(getOccupant(0)))
        return Target::atPoint(seated->getWorkPos());
    return Station::getWorkTarget();
}

void Chair::standUp()
{
    Character* first = getOccupant(0);
    if (!first)
        return;
    // The callbacks below may drop every other reference to the occupant.
    const Ovra::SmartPtr<Character> occupant(first);
    // Only a game character was moved under the chair; any other occupant skips just this.
    if (auto* seated = dynamic_cast<CuvCharacter*>(first))
        seated->moveToGameLayer();
    Ovra::LuaTableRef(occupant->getLuaObject(), "onLeaveStation").callMethod(getLuaObject());
    const Ovra::PointF& work = getWorkPos();
    occupant->setLocation(work.x, work.y);
    // Out of the chair the seated strip would show a guest sitting in the air until her walk
    // starts, a frame or more later: she stands first.
    occupant->playAnimation(Animation(occupant->getDefaultAnimation()));
    removeOccupant(first);
}

void Chair::seatTableCopy(CuvCharacter* copy)
{
    Table* table = getTable();
    if (!table)
        return;
    Ovra::GameNode::becomeChildOf(copy, table, false);
    // Every guest's copy goes in front of whatever the table gained since they sat, in chair
    // order.
    table->adoptSeatedClips();
}

Table* Chair::getTable() const
{
    return m_table.lock().get();
}

namespace {

// A number truncated toward zero, or the index of one of the four names; -1 for anything else
// (negative numbers and other texts included).
int directionOf(const LuaVar& value)
{
    if (value.isNumber()) {
        const double number = value.toNumber();
        if (!(number >= 0.0) || number >= static_cast<double>(std::numeric_limits<int>::max()))
            return -1;
        return static_cast<int>(number);
    }
    return value.isString() ? value.toEnumIndex(Character::directionNames) : -1;
}

} // namespace

void Chair::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Station", state))
        Station::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Table", state))
        Table::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Chair", state, "Station");
    if (cls.isNil())
        return;
    using C = Chair;
    Ovra::bindSelfMethod(cls, "standUp", &C::standUp);
    Ovra::bindSelfMethod(cls, "getTable", &C::getTable);
    Ovra::bindSelfSetter(cls, "sitAnimation", Ovra::withSelf<C, void, LuaVar>([](C& c, const LuaVar& value) {
                             if (value.isString())
                                 c.setSitAnimation(value.toString());
                         }));
    Ovra::bindSelfSetter(cls, "direction", Ovra::withSelf<C, void, LuaVar>([](C& c, const LuaVar& value) {
                             const int direction = directionOf(value);
                             if (direction >= 0)
                                 c.setDirection(direction);
                         }));
}

} // namespace Cuv
