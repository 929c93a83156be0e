// GameSettings: defaults, the registry layers and the crash marker.
#include "saves/GameSettings.h"

#include "core/MessageData.h"
#include "platform/Registry.h"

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
    if (isShutdownCorrect()) {
        setShutdownCorrect(false);
        save();
    } else {
        setFullscreen(false);
    }
}

void GameSettings::save()
{
    saveTableToRegistry(m_settings, m_registryPath);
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
