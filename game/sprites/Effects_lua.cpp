// The Lua table "effects": the floating labels for scripts.
#include "sprites/Effects.h"

#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaVar.h"
#include "lua/LuaWrapper.h"
#include "scene/GameNode.h"
#include "widgets/Label.h"
#include "widgets/LabelLetters.h"

#include <functional>

namespace Cuv {

using Ovra::GameNode;
using Ovra::LuaState;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// The live node a Lua value carries; null for nil, another kind of value or a dead object.
GameNode* nodeOf(const LuaVar& value)
{
    return dynamic_cast<GameNode*>(value.toCppObject());
}

// The node's table, or nil.
LuaVar tableOf(LuaState* state, GameNode* node)
{
    return node ? node->getLuaObject() : LuaVar(state);
}

} // namespace

void Effects::registerLuaTable(LuaState* state)
{
    if (!state || !state->interpreter())
        return;
    // Scripts may have put their own effects in the table already: they stay.
    LuaVar effects = state->getGlobal("effects").toLuaVar();
    if (!effects.isTable())
        effects = LuaVar::newTable(state);

    Ovra::pushWrapper(
        state, std::function<LuaVar(LuaVar, utf8string, float, float, int)>(
                   [state](const LuaVar& parent, const utf8string& text, float x, float y, int delay) {
                       return tableOf(state, createDefaultFloater(nodeOf(parent), text, x, y, delay).get());
                   }));
    effects["createDefaultFloater"].popAssign();

    // The score floater's arguments come in one list: text, x, y, amount and delay.
    Ovra::pushWrapper(
        state, std::function<LuaVar(LuaVar, LuaVar)>([state](const LuaVar& parent, const LuaVar& args) {
            if (!args.isTable())
                return LuaVar(state);
            const utf8string text = args.getAt(1).toString();
            const float x = static_cast<float>(args.getAt(2).toNumber());
            const float y = static_cast<float>(args.getAt(3).toNumber());
            const int amount = Ovra::LuaIndexing::truncateToInt(args.getAt(4).toNumber());
            const int delay = Ovra::LuaIndexing::truncateToInt(args.getAt(5).toNumber());
            return tableOf(state, spriteLabelFloater(nodeOf(parent), text, x, y, amount, delay).get());
        }));
    effects["createScoreFloater"].popAssign();

    state->getGlobal("effects") = effects;
}

} // namespace Cuv
