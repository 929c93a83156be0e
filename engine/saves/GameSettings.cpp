// GameSettings: defaults, the registry layers and the crash marker.
#include "saves/GameSettings.h"

#include "core/Formatting.h"
#include "core/MessageData.h"
#include "platform/Registry.h"

#include <map>

namespace Ovra {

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
    loadTableFromRegistry(m_settings, m_registryPath, RegistryRoot::LocalMachine);
    loadTableFromRegistry(m_settings, m_registryPath, RegistryRoot::CurrentUser);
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
    std::string stored = storedForm();
    if (stored == m_stored)
        return;
    saveTableToRegistry(m_settings, m_registryPath);
    m_stored = std::move(stored);
}

std::string GameSettings::storedForm() const
{
    // Sorted, so the order in which Lua walks the table does not matter.
    std::map<std::string, std::string> options;
    LuaVar marks = m_settings["volatile"];
    for (const auto& entry : m_settings) {
        const LuaVar& key = entry.key();
        if (!key.isString() && !key.isNumber() && !key.isBoolean())
            continue;
        if (marks.isTable() && LuaVar(marks[key]).toBool())
            continue;
        const LuaVar& value = entry.value();
        std::string text;
        if (value.isBoolean())
            text = value.toBool() ? "b:1" : "b:0";
        else if (value.isNumber())
            text = "n:" + formatString("%.17g", value.toNumber()).bytes();
        else if (value.isString())
            text = "s:" + std::to_string(value.toString().bytes().size()) + ":" + value.toString().bytes();
        else
            continue;
        options[key.typeName().bytes() + ":" + key.toString().bytes()] = std::move(text);
    }
    std::string form;
    for (const auto& [name, text] : options)
        form += std::to_string(name.size()) + ":" + name + "=" + text + "\n";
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

float GameSettings::getMusicVolume() const
{
    return static_cast<float>(LuaVar(m_settings["musicvolume"]).toNumber());
}

void GameSettings::setMusicVolume(float volume)
{
    m_settings["musicvolume"] = volume;
}

float GameSettings::getSoundVolume() const
{
    return static_cast<float>(LuaVar(m_settings["soundvolume"]).toNumber());
}

void GameSettings::setSoundVolume(float volume)
{
    m_settings["soundvolume"] = volume;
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
