// Customer: one guest of a customer group. It knows its group without owning it; the group
// binds its customers and never changes.
#pragma once

#include "actors/CuvCharacter.h"
#include "core/WeakRef.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class CustomerGroup;

class Customer : public CuvCharacter
{
public:
    using _Factory = Ovra::NodeFactory<Customer>;

    // No group yet; in the state "idle".
    Customer();
    ~Customer() override;

    // Null once the group is gone.
    CustomerGroup* getGroup() const;
    void setGroup(CustomerGroup* group);

    // "Customer" on "CuvCharacter", with the read-only property "group".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::WeakRef<CustomerGroup> m_group;
};

} // namespace Cuv
