// DataUploader: sends the analytics session to the server on a thread of its own, one
// request at a time, and keeps the session id the server answers with.
#pragma once

#include "core/OvThread.h"
#include "core/utf8string.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Ovra {

class LuaVar;

class DataUploader : public OvThread
{
public:
    // Sends one request (address, '?', form body) and fills reply; false when the transfer
    // failed. cancelled turns true when the uploader is being stopped.
    using Transport = std::function<bool(const utf8string& request, std::string& reply,
                                         const std::function<bool()>& cancelled)>;
    // The player manager's unique id of this machine.
    using UniqueIdSource = std::function<utf8string()>;

    // An empty base address sends nothing, ever.
    explicit DataUploader(const utf8string& baseAddress);
    // Cancels a transfer in progress and waits for the body; the time-outs bound the wait.
    ~DataUploader() override;

    // The start request: the machine's and the game's facts (data.platform_data and
    // data.game_data as JSON) and the computer's name and unique id. Nothing while an upload runs.
    void start(const LuaVar& data);
    // The update request with data.session_data as JSON; only once the server has given a
    // session id of 1 or more, and nothing while an upload runs.
    void update(const LuaVar& data);

    void requestStop() override;

    int getSessionId() const { return m_state->sessionId; }
    const utf8string& getBaseAddress() const { return m_baseAddress; }

    void setTransport(Transport transport) { m_transport = std::move(transport); }
    void setUniqueIdSource(UniqueIdSource source) { m_uniqueId = std::move(source); }
    // Of the transfers the default transport makes.
    void setTimeouts(long connectMs, long totalMs);

    // The session id at the start of a reply (leading blanks allowed); false when it does not
    // start with a decimal integer.
    static bool readSessionId(const std::string& reply, int& sessionId);

protected:
    int run() override;

private:
    using OvThread::start;

    // What a running body uses, shared so that it never needs the uploader itself.
    struct State
    {
        std::atomic<int> sessionId{-1};
    };

    void send(const utf8string& request);
    Transport defaultTransport() const;

    utf8string m_request;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    utf8string m_baseAddress;
    Transport m_transport;
    UniqueIdSource m_uniqueId;
    long m_connectTimeoutMs;
    long m_totalTimeoutMs;
};

// serializeToJSON(value) of the Lua state value lives in; empty when it fails.
utf8string toJSON(const LuaVar& value);

} // namespace Ovra
