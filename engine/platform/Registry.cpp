// The registry store's roots, path splitting, single texts and Lua tables as typed texts.
#include "platform/Registry.h"

#include "core/DebugLog.h"
#include "core/Formatting.h"
#include "platform/RegistryKeyFile.h"
#include "platform/XdgFolders.h"

#include <lua.hpp>

#include <string>
#include <string_view>

namespace Ovra {

namespace {

utf8string g_machineFolder;
utf8string g_userFolder;

// The shortest text that reads back as the same number, "%.17g" at most.
utf8string numberText(double x)
{
    for (int digits = 15; digits < 17; ++digits) {
        utf8string text = formatString("%.*g", digits, x);
        if (parseDouble(text) == x)
            return text;
    }
    return formatString("%.17g", x);
}

// A key of a Lua table (at index of the stack) as a value name; false for keys that have no
// text form. A number key is never converted in place, which would upset lua_next.
bool valueNameAt(lua_State* L, int index, utf8string& name)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        name = utf8string(std::string(text, length));
        return true;
    }
    case LUA_TNUMBER:
        name = numberText(lua_tonumber(L, index));
        return true;
    case LUA_TBOOLEAN:
        name = lua_toboolean(L, index) ? "true" : "false";
        return true;
    default:
        return false;
    }
}

// Whether the marks table (at marks) holds a true value for the key at index.
bool isMarked(lua_State* L, int marks, int index)
{
    lua_pushvalue(L, index);
    lua_rawget(L, marks);
    const bool marked = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return marked;
}

// The key's folder under a root; false when there is no root or the key path is refused.
bool keyFolder(RegistryRoot root, const utf8string& keyPath, utf8string& folder)
{
    return RegistryKeyFile::resolveFolder(getRegistryRootFolder(root), keyPath, folder);
}

} // namespace

void setRegistryRootFolder(RegistryRoot root, const utf8string& folder)
{
    (root == RegistryRoot::LocalMachine ? g_machineFolder : g_userFolder) = folder;
}

utf8string getRegistryRootFolder(RegistryRoot root)
{
    if (root == RegistryRoot::LocalMachine)
        return g_machineFolder.empty() ? utf8string("/etc/xdg") : g_machineFolder;
    return g_userFolder.empty() ? getXdgConfigHome() : g_userFolder;
}

utf8string makeRegistryPath(const utf8string& path)
{
    return "Software\\Quorvane\\Games\\" + path;
}

void splitRegistryPath(utf8string& path, utf8string& valueName)
{
    if (path.empty())
        return;
    std::string bytes = path.bytes();
    for (char& c : bytes)
        if (c == '/')
            c = '\\';
    if (bytes.back() == '\\')
        bytes.pop_back();
    const std::size_t last = bytes.rfind('\\');
    if (last == std::string::npos) {
        valueName = utf8string(std::move(bytes));
        path.clear();
        return;
    }
    valueName = utf8string(bytes.substr(last + 1));
    bytes.resize(last);
    path = utf8string(std::move(bytes));
}

bool writeRegistryString(const utf8string& value, RegistryRoot root, const utf8string& path)
{
    if (root != RegistryRoot::CurrentUser)
        return false;
    utf8string keyPath = path;
    utf8string name;
    splitRegistryPath(keyPath, name);
    utf8string folder;
    RegistryKeyFile key;
    if (!keyFolder(root, keyPath, folder) || !key.load(folder))
        return false;
    key.set(name, value);
    return key.save(folder);
}

utf8string readRegistryString(RegistryRoot root, const utf8string& path)
{
    utf8string keyPath = path;
    utf8string name;
    splitRegistryPath(keyPath, name);
    utf8string folder;
    RegistryKeyFile key;
    if (!keyFolder(root, keyPath, folder) || !key.load(folder))
        return {};
    const utf8string* text = key.find(name);
    return text ? *text : utf8string();
}

bool saveTableToRegistry(const LuaVar& table, const utf8string& path)
{
    lua_State* L = table.luaStateOf();
    if (L == nullptr || !table.isTable())
        return false;
    utf8string folder;
    RegistryKeyFile key;
    if (!keyFolder(RegistryRoot::CurrentUser, path, folder)) {
        debugLog("Registry", path + " not saved: the user has no folder for it, or the path is refused");
        return false;
    }
    // A key file that exists but cannot be read is left alone rather than replaced (load says so).
    if (!key.load(folder))
        return false;
    // Straight off the stack, without a handle per entry: a key of many values saves in time
    // linear in its size, and quickly.
    LuaStackGuard guard(L);
    table.pushOnto(L);
    const int values = lua_gettop(L);
    lua_pushliteral(L, "volatile");
    lua_rawget(L, values);
    const int marks = lua_gettop(L);
    const bool hasVolatile = lua_istable(L, marks);
    lua_pushnil(L);
    while (lua_next(L, values) != 0) {
        utf8string name;
        if (valueNameAt(L, -2, name) && !(hasVolatile && isMarked(L, marks, -2))) {
            switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN:
                key.set(name, lua_toboolean(L, -1) ? "boolean:true" : "boolean:false");
                break;
            case LUA_TNUMBER:
                key.set(name, "number:" + numberText(lua_tonumber(L, -1)));
                break;
            case LUA_TSTRING: {
                std::size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                std::string typed = "string:";
                typed.append(text, length);
                key.set(name, utf8string(std::move(typed)));
                break;
            }
            default:
                if (hasVolatile && lua_rawequal(L, -1, marks))
                    key.set(name, utf8string());
            }
        }
        lua_pop(L, 1);
    }
    return key.save(folder);
}

void loadTableFromRegistry(LuaVar& table, const utf8string& path, RegistryRoot root)
{
    lua_State* L = table.luaStateOf();
    if (L == nullptr || !(table.isNil() || table.isTable()))
        return;
    utf8string folder;
    RegistryKeyFile key;
    if (!keyFolder(root, path, folder) || !key.load(folder))
        return;
    // Straight onto the stack: a key of many values loads in time linear in its size.
    LuaStackGuard guard(L);
    bool pushed = false;
    for (const RegistryKeyFile::Value& value : key.getValues()) {
        const std::string& text = value.text.bytes();
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string_view prefix(text.data(), colon + 1);
        const std::string_view rest = std::string_view(text).substr(colon + 1);
        if (prefix != "boolean:" && prefix != "number:" && prefix != "string:")
            continue;
        if (!pushed) {
            if (table.isNil())
                table = LuaVar::newTable(table.getState());
            table.pushOnto(L);
            pushed = true;
        }
        const std::string& name = value.name.bytes();
        lua_pushlstring(L, name.data(), name.size());
        if (prefix == "boolean:")
            lua_pushboolean(L, rest != "false");
        else if (prefix == "number:")
            lua_pushnumber(L, parseDouble(utf8string(std::string(rest))));
        else
            lua_pushlstring(L, rest.data(), rest.size());
        lua_settable(L, -3);
    }
}

} // namespace Ovra
