// Native click handlers: a function stored as a node's "onClick", where its button calls it.
#pragma once

#include <functional>

namespace Ovra {
class GameNode;
}

namespace Cuv {

// Stores call as the node's command callback; false without a node or a Lua table to hold it.
// The function should hold what it acts on weakly: a script may keep it and call it later.
bool bindClick(Ovra::GameNode* node, std::function<void()> call);

} // namespace Cuv
