// Step: one course of an order: the product names still wanted and those delivered to it.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/LuaObject.h"

namespace Cuv {

class Step : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    // Wanting nothing.
    Step();
    ~Step() override;

    const Ovra::OvVector<Ovra::utf8string>& getProductNames() const { return m_productNames; }
    const Ovra::OvVector<Ovra::utf8string>& getDeliveredProductNames() const
    {
        return m_deliveredProductNames;
    }

    // "Step" on "LuaObject", with the count of wanted names.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<Ovra::utf8string> m_productNames;
    Ovra::OvVector<Ovra::utf8string> m_deliveredProductNames;
};

} // namespace Cuv
