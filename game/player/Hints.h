// Hints: the level's holder of the hint nodes it shows. A click on an object can retire the
// hint of the same name for good when that hint's entry allows it.
#pragma once

#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "scene/GameNode.h"

namespace Cuv {

class Hints : public Ovra::GameNode
{
public:
    using _Factory = Ovra::NodeFactory<Hints>;

    // A hint shown by the holder: its node, and whether a click on the object of the same
    // name retires the hint.
    struct Entry
    {
        Ovra::SmartPtr<Ovra::GameNode> node;
        bool retireOnClick = false;
    };

    // Named "Hints", with no entries.
    Hints();
    ~Hints() override;

    Ovra::OvVector<Entry> hintNodes;

    // The first entry whose node carries that name; null when there is none.
    Entry* findEntry(const Ovra::utf8string& name);
    // The node of that entry.
    Ovra::GameNode* findHint(const Ovra::utf8string& name);

    // "Hints" on "GameNode", with no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
