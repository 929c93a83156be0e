// GameSettings: the player-independent options of the game in one Lua table (qvf.settings),
// loaded from the registry's machine and user layers and written back to the user's, with
// the crash marker that makes the next start windowed.
#pragma once

#include "core/iMessageListener.h"
#include "core/utf8string.h"
#include "lua/LuaVar.h"
#include "platform/Registry.h"

#include <string>

namespace Ovra {

class GameSettings : public iMessageListener
{
public:
    // The game window's full-screen state changed; the datum is a bool.
    static constexpr int32_t FullscreenChangedMessage = 514;

    // Makes the table with every option at its default. The options are stored under the
    // registry path of the game id (makeRegistryPath).
    GameSettings(LuaState* state, const utf8string& gameId);
    ~GameSettings() override;
    GameSettings(const GameSettings&) = delete;
    GameSettings& operator=(const GameSettings&) = delete;

    // Every option the engine knows, with its type, range and preset (the constructor's
    // defaults).
    static RegistryRules options();

    // Reads the machine's values, then the user's over them, each option held to its type and
    // range (options()) with a log line for every value not taken as stored; then the crash
    // marker: true is cleared and saved at once, false (the last run did not end in order)
    // turns full screen off for this run without saving it.
    void load();
    // Holds the options to their types and ranges (a script may have set anything), then
    // writes every option that is not volatile to the user's layer, when one of them differs
    // from what was last loaded or written, or when the user's layer held values that could
    // not be used as stored: those are dropped, the original file is moved aside first and
    // the mended one written. Values of no option that the game did not set in this run are
    // kept as read, unless with them the file would be larger than the reader takes: then they
    // go (from the table too), logged, and the original is moved aside first (see
    // saveTableToRegistry). A save that would change nothing writes nothing. A write that
    // fails is logged (the file there stays as it was) and tried again next time.
    void save();

    bool isShutdownCorrect() const;
    void setShutdownCorrect(bool correct);
    bool isFullscreen() const;
    void setFullscreen(bool fullscreen);
    bool useCustomCursors() const;
    bool getUseHints() const;
    void setUseHints(bool useHints);
    // Volumes are 0..1: the getters hold whatever a script stored to that (a NaN or a value that
    // is no number gives 1, the default); the setters hold the volume to it and refuse a NaN,
    // leaving the setting as it was.
    float getMusicVolume() const;
    void setMusicVolume(float volume);
    float getSoundVolume() const;
    void setSoundVolume(float volume);

    // Stores the new full-screen state of message 514 and saves (which writes only a change);
    // other ids are ignored.
    void onMessage(const Message& message) override;

    // The table scripts see as qvf.settings.
    const LuaVar& getSettings() const { return m_settings; }
    const utf8string& getRegistryPath() const { return m_registryPath; }

protected:
    // The typed setters write the option and its volatile mark together: booleans are volatile
    // unless persistent, numbers never are, strings always are.
    void setBool(const char* key, bool value, bool persistent);
    void setNumber(const char* key, double value);
    void setString(const char* key, const utf8string& value);

private:
    void setVolatile(const char* key, bool isVolatile);
    float getVolume(const char* key) const;
    void setVolume(const char* key, float volume);
    // The options save would write, in one comparable text.
    std::string storedForm() const;

    LuaVar m_settings;
    // The table as load read it: an entry of no option that still holds what it held there
    // was carried over from the file, not set in this run.
    LuaVar m_asRead;
    utf8string m_registryPath;
    // storedForm at the last load or write.
    std::string m_stored;
    // The user's layer held values that could not be used as stored: the next save writes.
    bool m_mended = false;
};

} // namespace Ovra
