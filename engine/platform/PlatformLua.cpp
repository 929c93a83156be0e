// The language name read from the scripts' global.
#include "platform/PlatformLua.h"

#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "platform/SystemInfo.h"
#include "platform/SystemServices.h"

namespace Ovra {

namespace {

// An empty answer, for no state or a global that is no string, leaves getLanguage with its default
// name.
std::optional<utf8string> languageFromLua()
{
    // Looked up at each call, so a state replaced or cleared in the host is noticed.
    LuaState* state = luaHost().luaState;
    if (!state || !state->interpreter())
        return std::nullopt;
    LuaTableRef language = state->getGlobal("language");
    if (!language.isString())
        return std::nullopt;
    return language.toString();
}

} // namespace

void connectPlatformToLua()
{
    setLanguageSource(&languageFromLua);
    luaHost().showMessageBox = &showMessageBox;
}

void disconnectPlatformFromLua()
{
    setLanguageSource(nullptr);
    // Scripts' boxes have no function behind them until the next connect.
    luaHost().showMessageBox = nullptr;
}

} // namespace Ovra
