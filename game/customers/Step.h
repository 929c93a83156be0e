// Step: one course of an order: the product names still wanted, those delivered to it and
// every name it was ever asked for.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Step : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<Step>;

    // Wanting nothing. A description adds no names: they come only from addProduct.
    Step();
    ~Step() override;

    // The names still wanted, in the order they were added; each begins with "#" unless empty.
    const Ovra::OvVector<Ovra::utf8string>& getProductNames() const { return m_productNames; }
    // The names delivered here, in delivery order, exactly as the deliverer named them.
    const Ovra::OvVector<Ovra::utf8string>& getDeliveredProductNames() const
    {
        return m_deliveredProductNames;
    }
    // Every name ever added, never shrinking: what the step asked for as a whole.
    const Ovra::OvVector<Ovra::utf8string>& getOrderedNames() const { return m_orderedNames; }

    // Stores the name with a leading "#" (the form the tray names its products in) unless it
    // is empty or has one already.
    void addProduct(const Ovra::utf8string& name);
    // How many wanted names contain the name without its bracketed parts, each counted once;
    // empty wanted names never count.
    int getProductCount(const Ovra::utf8string& name) const;
    // Takes out the first wanted name equal to the name, else the first equal to it without
    // its bracketed parts. Delivering tells the level's "fireTrigger" ("orderDelivered", the
    // name as given, the wanted name it matched) and records the name as given; without a
    // current level no trigger fires. False, and nothing changes, when nothing matches.
    bool removeProduct(const Ovra::utf8string& name, bool deliver);

    // "Step" on "LuaObject": its names, counts and the two name operations.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<Ovra::utf8string> m_productNames;
    Ovra::OvVector<Ovra::utf8string> m_deliveredProductNames;
    Ovra::OvVector<Ovra::utf8string> m_orderedNames;
};

} // namespace Cuv
