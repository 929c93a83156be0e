// Hints: the holder's entries and its script class.
#include "player/Hints.h"

#include "lua/LuaClass.h"

namespace Cuv {

using namespace Ovra;

Hints::Hints() : GameNode("Hints")
{
    setLuaClass("Hints");
}

Hints::~Hints() = default;

Hints::Entry* Hints::findEntry(const utf8string& name)
{
    // Entries without a node are passed over, so a null node never matches, not even an empty
    // name. The result points into hintNodes; don't keep it while entries are added or removed.
    for (Entry& entry : hintNodes)
        if (entry.node && entry.node->getName() == name)
            return &entry;
    return nullptr;
}

GameNode* Hints::findHint(const utf8string& name)
{
    Entry* entry = findEntry(name);
    return entry ? entry->node.get() : nullptr;
}

void Hints::registerLuaClass(LuaState* state)
{
    // The parent class must exist in this state before "Hints" can be created on it.
    if (!hasLuaClass("GameNode", state))
        GameNode::registerLuaClass(state);
    createLuaClass("Hints", state, "GameNode");
}

} // namespace Cuv
