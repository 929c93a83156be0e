// View: the level's camera, which moves and scales the level's layers. So far a plain node;
// the layers it moves and its viewport are still to come.
#pragma once

#include "scene/GameNode.h"

namespace Cuv {

class View : public Ovra::GameNode
{
public:
    using _Factory = Ovra::NodeFactory<View>;

    View();
    ~View() override;

    // "View" on "GameNode", with no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
