// Step: its names, the matching of delivered products and the Lua class.
#include "customers/Step.h"

#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "world/Level.h"
#include "world/ProductCatalog.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Tracks what a step wants, what was delivered to it and what it was asked for, and exposes this
// to Lua. Adding a name fills the wanted and the ordered list; removing shrinks only the wanted
// one, and a delivery also records the name. Counting looks for a part of a name while removal
// needs an equal one, so a name that counts may still not be removable. Scripts get a new table on
// each read, so changing it leaves the step as it was.
LuaVar namesTable(const Step& step, const Ovra::OvVector<utf8string>& names)
{
    LuaVar list = LuaVar::newTable(step.getLuaObject().getState());
    for (const utf8string& name : names)
        list.pushBack(name);
    return list;
}

template <typename R, typename... A, typename F> std::function<R(Step*, A...)> onStep(F body)
{
    return Ovra::withSelf<Step, R, A...>(body);
}

} // namespace

Step::Step()
{
    setLuaClass("Step");
}

Step::~Step() = default;

void Step::addProduct(const utf8string& name)
{
    const std::string& bytes = name.bytes();
    // "#" is one byte, so the first byte is the first code point when it is "#".
    const utf8string stored = bytes.empty() || bytes[0] == '#' ? name : utf8string("#" + bytes);
    m_productNames.pushBack(stored);
    m_orderedNames.pushBack(stored);
}

int Step::getProductCount(const utf8string& name) const
{
    const std::string key = removeBracketedText(name).bytes();
    int count = 0;
    // An empty key is found at position 0 of any string, so it counts all wanted names that are
    // not empty.
    for (const utf8string& wanted : m_productNames)
        if (!wanted.empty() && wanted.bytes().find(key) != std::string::npos)
            ++count;
    return count;
}

bool Step::removeProduct(const utf8string& name, bool deliver)
{
    int found = m_productNames.indexOf(name);
    // The full name goes first, so a wanted name that has brackets itself is preferred over the
    // plain one.
    if (found < 0)
        found = m_productNames.indexOf(removeBracketedText(name));
    if (found < 0)
        return false;
    if (deliver) {
        // Fired before the name is erased, because the wanted name is passed along and is read
        // through its index.
        if (currentLevel)
            Ovra::LuaTableRef(currentLevel->getLuaObject(), "fireTrigger")
                .callMethod(utf8string("orderDelivered"), name, m_productNames[found]);
        m_deliveredProductNames.pushBack(name);
    }
    m_productNames.eraseAt(found);
    return true;
}

void Step::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Step", state, "LuaObject");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "productNames",
                         onStep<LuaVar>([](Step& s) { return namesTable(s, s.getProductNames()); }));
    Ovra::bindSelfGetter(cls, "numProducts", onStep<int>([](Step& s) { return s.getProductNames().size(); }));
    Ovra::bindSelfGetter(cls, "deliveredProductNames",
                         onStep<LuaVar>([](Step& s) { return namesTable(s, s.getDeliveredProductNames()); }));
    for (const char* property : {"productNames", "numProducts", "deliveredProductNames"})
        Ovra::bindReadOnly(cls, property);
    Ovra::bindSelfMethod(cls, "getProductCount", &Step::getProductCount);
    Ovra::bindSelfMethod(cls, "addProduct", &Step::addProduct);
    Ovra::bindSelfMethod(cls, "removeProduct", &Step::removeProduct);
}

} // namespace Cuv
