// Level values: a named number from the sprite's or the level's base, scaled by the factor
// tables and shifted by the summand tables, each entry read through the level script's
// "getDifficultyValue"; and the script methods "calcValue" and "calcValueI".
#include "world/Level.h"

#include "lua/LuaClass.h"
#include "lua/LuaConvert.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaTableRef.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// The stack slots of one calculation; sprite is 0 without a sprite table.
struct ValueLookup
{
    Ovra::LuaState* state;
    lua_State* L;
    int name;
    int level;
    int sprite;
    int function;
    int handler;
};

// Pushes the entry key of the value at the slot (ordinary indexing, never raising, creating
// nothing); nil when that value cannot be indexed.
void pushField(const ValueLookup& v, int slot)
{
    Ovra::LuaIndexing::readField(v.state, v.L, slot);
}

// Pushes table[key][name] and answers true when table[key] is a table and the entry is
// neither nil nor false; otherwise pushes nothing.
bool pushEntry(const ValueLookup& v, int table, const char* key)
{
    lua_State* L = v.L;
    lua_pushstring(L, key);
    pushField(v, table);
    const int values = lua_gettop(L);
    if (lua_type(L, values) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, v.name);
    pushField(v, values);
    lua_remove(L, values);
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// The entry on top (popped) through getDifficultyValue; a failed call (a missing function
// among them) has been reported by the handler and, like any result but one number, counts 0.
float difficultyValue(const ValueLookup& v)
{
    lua_State* L = v.L;
    const int entry = lua_gettop(L);
    lua_pushvalue(L, v.function);
    lua_pushvalue(L, v.level);
    lua_pushvalue(L, entry);
    float result = 0.0f;
    if (lua_pcall(L, 2, LUA_MULTRET, v.handler) == 0 && lua_gettop(L) == entry + 1 &&
        lua_type(L, -1) == LUA_TNUMBER)
        result = static_cast<float>(lua_tonumber(L, -1));
    lua_settop(L, entry - 1);
    return result;
}

constexpr const char* FactorKeys[] = {"valueMultipliers", "upgradeMultipliers"};
constexpr const char* SummandKeys[] = {"valueAdders", "upgradeAdders"};

// A text names the value (default 0); a table gives name, default and sprite at 1, 2 and 3.
float calcRequested(Level& level, const LuaVar& request)
{
    if (request.isString())
        return level.calcValue(request.toString(), 0.0f, nullptr);
    utf8string name;
    float defaultValue = 0.0f;
    SpriteExt* sprite = nullptr;
    if (request.isTable()) {
        request.readStringAt(1, name);
        request.readFloatAt(2, defaultValue);
        sprite = Ovra::LuaConvertDetail::castObject<SpriteExt>(request.getAt(3).toCppObject());
    }
    return level.calcValue(name, defaultValue, sprite);
}

double luaCalcValue(Level& level, const LuaVar& request)
{
    return calcRequested(level, request);
}

int luaCalcValueI(Level& level, const LuaVar& request)
{
    return Ovra::LuaIndexing::truncateToInt(calcRequested(level, request));
}

} // namespace

float Level::calcValue(const utf8string& name, float defaultValue, SpriteExt* sprite)
{
    const LuaVar& table = getLuaObject();
    lua_State* L = table.luaStateOf();
    if (!L)
        return defaultValue;
    Ovra::LuaStackGuard guard(L);
    ValueLookup v{table.getState(), L, 0, 0, 0, 0, 0};
    v.state->pushMessageHandler(L);
    v.handler = lua_gettop(L);
    lua_pushlstring(L, name.c_str(), name.bytes().size());
    v.name = lua_gettop(L);
    table.pushOnto(L);
    v.level = lua_gettop(L);
    if (sprite && sprite->getLuaObject().getState() == v.state) {
        sprite->getLuaObject().pushOnto(L);
        v.sprite = lua_gettop(L);
    }
    lua_pushliteral(L, "getDifficultyValue");
    pushField(v, v.level);
    v.function = lua_gettop(L);

    float result = defaultValue;
    if (v.sprite && pushEntry(v, v.sprite, "values")) {
        result = difficultyValue(v);
    } else {
        bool found = false;
        if (v.sprite) {
            lua_pushvalue(L, v.name);
            pushField(v, v.sprite);
            found = lua_toboolean(L, -1);
            if (found)
                result = difficultyValue(v);
            else
                lua_pop(L, 1);
        }
        if (!found && pushEntry(v, v.level, "values"))
            result = difficultyValue(v);
    }
    const int tables[] = {v.sprite, v.level};
    for (int owner : tables)
        for (const char* key : FactorKeys)
            if (owner && pushEntry(v, owner, key))
                result = result * difficultyValue(v);
    for (int owner : tables)
        for (const char* key : SummandKeys)
            if (owner && pushEntry(v, owner, key))
                result = result + difficultyValue(v);
    return result;
}

int Level::calcValueI(const utf8string& name, int defaultValue, SpriteExt* sprite)
{
    return Ovra::LuaIndexing::truncateToInt(calcValue(name, static_cast<float>(defaultValue), sprite));
}

int Level::calcValueI(const utf8string& name, SpriteExt* sprite)
{
    return calcValueI(name, 0, sprite);
}

void Level::bindValueMethods(LuaVar& cls)
{
    Ovra::bindSelfMethod(cls, "calcValue", Ovra::withSelfOrNil<Level, double, LuaVar>(&luaCalcValue));
    Ovra::bindSelfMethod(cls, "calcValueI", Ovra::withSelfOrNil<Level, int, LuaVar>(&luaCalcValueI));
}

} // namespace Cuv
