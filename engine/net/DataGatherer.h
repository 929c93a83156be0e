// DataGatherer: the analytics of one play session. It keeps a Lua table of facts about the
// machine and the game, the settings and the session records the game opens and closes,
// announces the session through its uploader and sends the table again every interval.
#pragma once

#include "loop/iTask.h"
#include "lua/LuaVar.h"
#include "net/DataUploader.h"
#include "net/PlatformFacts.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Ovra {

class LuaState;

class DataGatherer : public iTask
{
public:
    // Where the gatherer learns what lies outside its layer. Empty members fall back on the
    // system's facts and on nothing else (no full screen, no unique id, no requests).
    struct Sources
    {
        utf8string gameId;
        std::function<bool()> isFullScreen;
        DataUploader::UniqueIdSource uniqueId;
        std::function<PlatformFacts()> platformFacts;
        // Application::postRequest, for a session the platform starts itself.
        std::function<void(int kind, const utf8string& text)> postRequest;
    };

    // uploadInterval in seconds; 0 or less sends no periodic updates. An empty base address
    // sends nothing. The data table lives in state.
    DataGatherer(LuaState* state, int uploadInterval, const utf8string& baseAddress, Sources sources = {});
    ~DataGatherer() override;

    // Fills the platform and game data and marks the session in game; then the start request,
    // or, when deferred, asks the application for the session id instead.
    void start(bool deferred);
    using iTask::start;

    // session_data[key], made an empty table when missing; empty without a Lua state.
    LuaVar getSessionData(const utf8string& key);
    LuaVar getSettingsData() { return getSessionData("settings_data"); }
    // Appends a new empty table to session_data[key] and answers it.
    LuaVar addSessionRecord(const utf8string& key);
    // Closes the requester's open record under key, if any, and opens a new one.
    LuaVar openSessionRecord(const utf8string& key, const void* requester);
    // Closes the open record findOpenSessionRecord finds; empty when there is none.
    LuaVar closeSessionRecord(const utf8string& key, const void* requester);
    // The first open record of the requester; else the last open record without a
    // requester; else empty.
    LuaVar findOpenSessionRecord(const utf8string& key, const void* requester);

    // Per frame: once more than the interval has passed and no upload runs, an update.
    void run(int elapsedMs) override;

    const LuaVar& getData() const { return m_data; }
    DataUploader& getUploader() { return *m_uploader; }
    int getUploadInterval() const { return m_uploadInterval; }

private:
    void fillPlatformData();
    void fillGameData();

    std::shared_ptr<DataUploader> m_uploader;
    LuaVar m_data;
    int64_t m_elapsedMs = 0;
    int m_uploadInterval;
    LuaState* m_state;
    Sources m_sources;
};

} // namespace Ovra
