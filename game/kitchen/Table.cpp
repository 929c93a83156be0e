// Table: construction, the plate state, the group and the Lua class.
#include "kitchen/Table.h"

#include "customers/CustomerGroup.h"
#include "lua/LuaClass.h"

#include <array>

namespace Cuv {

namespace {
const std::array<const char*, 3> kPlateStateNames = {"empty", "full", "dirty"};
} // namespace

Table::Table()
{
    setLuaClass("Table");
}

Table::~Table() = default;

void Table::updatePlate(int state)
{
    if (state < PlatesEmpty || state > PlatesDirty)
        return;
    m_plateState = state;
}

Ovra::utf8string Table::plateStateName(int state)
{
    if (state < 0 || state >= static_cast<int>(kPlateStateNames.size()))
        return Ovra::utf8string();
    return kPlateStateNames[state];
}

int Table::plateStateOf(const Ovra::utf8string& name)
{
    for (size_t i = 0; i < kPlateStateNames.size(); ++i)
        if (name == kPlateStateNames[i])
            return static_cast<int>(i);
    return -1;
}

CustomerGroup* Table::getGroup() const
{
    return m_group.get();
}

void Table::setGroup(CustomerGroup* group)
{
    m_group = group;
}

bool Table::isOccupied() const
{
    return m_group.isLive();
}

void Table::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Table", state, "Object");
    if (cls.isNil())
        return;
    using Ovra::bindSelfGetter;
    using Ovra::bindSelfSetter;
    bindSelfGetter(cls, "usedInGameplay", &Table::getUsedInGameplay);
    bindSelfSetter(cls, "usedInGameplay", &Table::setUsedInGameplay);
    bindSelfGetter(cls, "plateState", Ovra::withSelf<Table, Ovra::utf8string>([](Table& t) {
                       return plateStateName(t.getPlateState());
                   }));
    // Also an unchanged state is set again, so the plates are redrawn.
    bindSelfSetter(cls, "plateState",
                   Ovra::withSelf<Table, void, Ovra::utf8string>([](Table& t, Ovra::utf8string name) {
                       const int state = plateStateOf(name);
                       if (state >= 0)
                           t.updatePlate(state);
                   }));
    bindSelfGetter(cls, "isOccupied", &Table::isOccupied);
    bindSelfGetter(cls, "numChairs", &Table::getNumChairs);
    bindSelfGetter(cls, "group", &Table::getGroup);
    for (const char* property : {"isOccupied", "numChairs", "group"})
        Ovra::bindReadOnly(cls, property);
}

} // namespace Cuv
