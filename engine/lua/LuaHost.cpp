// The process-wide host record of the Lua layer.
#include "lua/LuaHost.h"

#include "core/DebugLog.h"
#include "core/MessageBoxCodes.h"

namespace Ovra {

// Keeps one shared host record, built on the first call, and looks up its message box callback
// afresh for each box shown.
LuaHost& luaHost()
{
    static LuaHost host;
    return host;
}

int showHostMessageBox(const utf8string& text, const utf8string& caption, int kind)
{
    const LuaHost& host = luaHost();
    // Calling an empty std::function would throw std::bad_function_call.
    if (host.showMessageBox)
        return host.showMessageBox(text, caption, kind);
    debugLog("Lua", "message box with nobody to show it: " + caption + ": " + text);
    return MessageBoxResultCancel;
}

} // namespace Ovra
