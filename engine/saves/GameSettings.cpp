// GameSettings: defaults, the registry layers and the crash marker.
#include "saves/GameSettings.h"

#include "core/DebugLog.h"
#include "core/Formatting.h"
#include "core/MessageData.h"
#include "lua/LuaStackGuard.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <string>
#include <vector>

namespace Ovra {

namespace {

// Every option the engine knows, its type and range. Whatever the registry layers hold or a
// script sets, the options are held to these (a NaN volume would silence the game; a volume
// of "loud" would read as 0).
constexpr RegistryRule kOptions[] = {
    {"fullscreen", RegistryType::Boolean, 0, 0, 1},
    {"usehints", RegistryType::Boolean, 0, 0, 1},
    {"customcursors", RegistryType::Boolean, 0, 0, 1},
    {"soundvolume", RegistryType::Number, 0, 1, 1},
    {"musicvolume", RegistryType::Number, 0, 1, 1},
    {"onlinescores", RegistryType::Boolean, 0, 0, 1},
    {"showmoregames", RegistryType::Boolean, 0, 0, 1},
    {"showpromos", RegistryType::Boolean, 0, 0, 1},
    {"moregamesurl", RegistryType::String},
    {"shutdowncorrect", RegistryType::Boolean, 0, 0, 1},
};

constexpr float kDefaultVolume = 1.0f;

// A table of the same entries (the values themselves shared).
LuaVar shallowCopy(const LuaVar& table)
{
    LuaVar copy = LuaVar::newTable(table.getState());
    lua_State* L = table.luaStateOf();
    LuaStackGuard guard(L);
    table.pushOnto(L);
    const int from = lua_gettop(L);
    copy.pushOnto(L);
    const int to = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, from) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, to);
    }
    return copy;
}

} // namespace

RegistryRules GameSettings::options()
{
    return kOptions;
}

GameSettings::GameSettings(LuaState* state, const utf8string& gameId)
    : m_settings(LuaVar::newTable(state)), m_registryPath(makeRegistryPath(gameId))
{
    m_settings["volatile"].setNewTable();
    // The marks table is never written itself.
    setVolatile("volatile", true);
    setBool("fullscreen", true, true);
    setBool("usehints", true, true);
    setBool("customcursors", true, true);
    setNumber("soundvolume", 1.0);
    setNumber("musicvolume", 1.0);
    setBool("onlinescores", true, true);
    setBool("showmoregames", true, false);
    setBool("showpromos", true, false);
    setString("moregamesurl", utf8string());
    setBool("shutdowncorrect", true, true);
}

GameSettings::~GameSettings() = default;

void GameSettings::setVolatile(const char* key, bool isVolatile)
{
    m_settings["volatile"][key] = isVolatile;
}

void GameSettings::setBool(const char* key, bool value, bool persistent)
{
    m_settings[key] = value;
    setVolatile(key, !persistent);
}

void GameSettings::setNumber(const char* key, double value)
{
    m_settings[key] = value;
    setVolatile(key, false);
}

void GameSettings::setString(const char* key, const utf8string& value)
{
    m_settings[key] = value;
    setVolatile(key, true);
}

void GameSettings::load()
{
    // Every stored value is read, volatile or not: an installer may preset volatile options.
    loadTableFromRegistry(m_settings, m_registryPath, RegistryRoot::LocalMachine, kOptions);
    // The machine's layer is never written: only the user's is mended, by the next save.
    m_mended = loadTableFromRegistry(m_settings, m_registryPath, RegistryRoot::CurrentUser, kOptions);
    m_asRead = shallowCopy(m_settings);
    m_stored = storedForm();
    if (isShutdownCorrect()) {
        setShutdownCorrect(false);
        save();
    } else {
        setFullscreen(false);
    }
}

void GameSettings::save()
{
    holdTableToRules(m_settings, kOptions);
    const std::string stored = storedForm();
    if (stored == m_stored && !m_mended)
        return;
    // Remembered only once written: a save that failed (and said so) is tried again next time.
    // Taken again after the save, which may have dropped values the game did not set.
    if (saveTableToRegistry(m_settings, m_registryPath, kOptions, &m_asRead)) {
        m_stored = storedForm();
        m_mended = false;
    }
}

namespace {

// A key or value in a form that tells the types apart and cannot run into the next one.
void appendTypedValue(lua_State* L, int index, std::string& out)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        out += lua_toboolean(L, index) ? "b:1" : "b:0";
        break;
    case LUA_TNUMBER:
        out += "n:" + formatString("%.17g", lua_tonumber(L, index)).bytes();
        break;
    default: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        out += "s:" + std::to_string(length) + ":";
        out.append(text, length);
    }
    }
}

bool isStoredType(int type)
{
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
}

} // namespace

std::string GameSettings::storedForm() const
{
    lua_State* L = m_settings.luaStateOf();
    if (L == nullptr || !m_settings.isTable())
        return std::string();
    // Straight off the stack, without a handle per entry: every save of a settings table of
    // many entries (a large hand-made file read in) builds this.
    LuaStackGuard guard(L);
    m_settings.pushOnto(L);
    const int settings = lua_gettop(L);
    lua_pushliteral(L, "volatile");
    lua_rawget(L, settings);
    const int marks = lua_gettop(L);
    const bool hasMarks = lua_istable(L, marks);
    std::vector<std::string> options;
    lua_pushnil(L);
    while (lua_next(L, settings) != 0) {
        bool stored = isStoredType(lua_type(L, -2)) && isStoredType(lua_type(L, -1));
        if (stored && hasMarks) {
            lua_pushvalue(L, -2);
            lua_rawget(L, marks);
            stored = !lua_toboolean(L, -1);
            lua_pop(L, 1);
        }
        if (stored) {
            std::string option;
            appendTypedValue(L, -2, option);
            option += '=';
            appendTypedValue(L, -1, option);
            options.push_back(std::move(option));
        }
        lua_pop(L, 1);
    }
    // Sorted, so the order in which Lua walks the table does not matter.
    std::sort(options.begin(), options.end());
    std::string form;
    for (const std::string& option : options)
        form += option + "\n";
    return form;
}

bool GameSettings::isShutdownCorrect() const
{
    return LuaVar(m_settings["shutdowncorrect"]).toBool();
}

void GameSettings::setShutdownCorrect(bool correct)
{
    m_settings["shutdowncorrect"] = correct;
}

bool GameSettings::isFullscreen() const
{
    return LuaVar(m_settings["fullscreen"]).toBool();
}

void GameSettings::setFullscreen(bool fullscreen)
{
    m_settings["fullscreen"] = fullscreen;
}

bool GameSettings::useCustomCursors() const
{
    return LuaVar(m_settings["customcursors"]).toBool();
}

bool GameSettings::getUseHints() const
{
    return LuaVar(m_settings["usehints"]).toBool();
}

void GameSettings::setUseHints(bool useHints)
{
    m_settings["usehints"] = useHints;
}

float GameSettings::getVolume(const char* key) const
{
    lua_State* L = m_settings.luaStateOf();
    if (L == nullptr)
        return kDefaultVolume;
    // Scripts may have set anything since the last load or save; a number or a text that Lua
    // reads as one counts.
    LuaStackGuard guard(L);
    LuaVar(m_settings[key]).pushOnto(L);
    const double volume = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : NAN;
    return std::isnan(volume) ? kDefaultVolume : static_cast<float>(std::clamp(volume, 0.0, 1.0));
}

void GameSettings::setVolume(const char* key, float volume)
{
    if (std::isnan(volume)) {
        debugLog("Settings", utf8string("A volume of NaN for \"") + key + "\" is refused; the setting stays");
        return;
    }
    m_settings[key] = std::clamp(volume, 0.0f, 1.0f);
}

float GameSettings::getMusicVolume() const
{
    return getVolume("musicvolume");
}

void GameSettings::setMusicVolume(float volume)
{
    setVolume("musicvolume", volume);
}

float GameSettings::getSoundVolume() const
{
    return getVolume("soundvolume");
}

void GameSettings::setSoundVolume(float volume)
{
    setVolume("soundvolume", volume);
}

void GameSettings::onMessage(const Message& message)
{
    if (message.getId() != FullscreenChangedMessage)
        return;
    const auto* datum = message.getDataAs<TemplateMessageData<bool>>();
    if (!datum)
        return;
    setFullscreen(datum->value);
    save();
}

} // namespace Ovra
