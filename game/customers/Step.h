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
    // Stores the name with a leading "#" (the form the tray names its products in) unless it
    // is empty or has one already.
    void addProduct(const Ovra::utf8string& name);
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
