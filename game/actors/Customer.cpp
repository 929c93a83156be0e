// Customer: construction, its group and the Lua class.
#include "actors/Customer.h"

#include "customers/CustomerGroup.h"
#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"

namespace Cuv {

Customer::Customer()
{
    setLuaClass("Customer");
    setState("idle");
}

Customer::~Customer() = default;

CustomerGroup* Customer::getGroup() const
{
    return m_group.lock().get();
}

void Customer::setGroup(CustomerGroup* group)
{
    m_group.reset(group);
}

void Customer::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("CuvCharacter", state))
        CuvCharacter::registerLuaClass(state);
    if (!Ovra::hasLuaClass("CustomerGroup", state))
        CustomerGroup::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Customer", state, "CuvCharacter");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "group", &Customer::getGroup);
}

} // namespace Cuv
