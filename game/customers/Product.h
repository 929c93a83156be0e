// Product: a scriptable object of its own for scripts that model products; it has no native
// properties and keeps whatever keys its description gives it.
#pragma once

#include "core/Interface.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Product : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<Product>;

    Product();
    ~Product() override;

    // "Product" on "LuaObject".
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
