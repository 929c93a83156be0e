// Step: construction and the Lua class.
#include "customers/Step.h"

#include "lua/LuaClass.h"

namespace Cuv {

Step::Step()
{
    setLuaClass("Step");
}

Step::~Step() = default;

void Step::addProduct(const Ovra::utf8string& name)
{
    const std::string& bytes = name.bytes();
    m_productNames.pushBack(bytes.empty() || bytes[0] == '#' ? name : Ovra::utf8string("#" + bytes));
}

void Step::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Step", state, "LuaObject");
    if (cls.isNil())
        return;
    Ovra::requireSelf(Ovra::bindGetter(cls, "numProducts", nullptr, Ovra::withSelf<Step, int>([](Step& s) {
                                           return s.getProductNames().size();
                                       })));
}

} // namespace Cuv
