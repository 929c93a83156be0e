// Counter: the desk where guests seated at the counter queue, order and pay; the level names
// it as its room's pay queue. Its bags and drag-and-drop come later.
#pragma once

#include "kitchen/Desk.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Counter : public Desk
{
public:
    using _Factory = Ovra::NodeFactory<Counter>;

    Counter();
    ~Counter() override;

    // "Counter" on "Desk".
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
