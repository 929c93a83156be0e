// The process-wide host record of the Lua layer.
#include "lua/LuaHost.h"

namespace Ovra {

LuaHost& luaHost()
{
    static LuaHost host;
    return host;
}

} // namespace Ovra
