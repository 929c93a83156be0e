// DataUploader: building the start and update requests and the upload step.
#include "net/DataUploader.h"

#include "core/ScopedLock.h"
#include "lua/LuaVar.h"
#include "net/BufferDataWriter.h"
#include "net/URL.h"
#include "net/URLConnection.h"
#include "platform/SystemInfo.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Ovra {

utf8string toJSON(const LuaVar& value)
{
    LuaState* state = value.getState();
    if (!state || !state->interpreter())
        return utf8string();
    const LuaVar serializer = state->getGlobal("serializeToJSON");
    if (!serializer.isFunction())
        return utf8string();
    return serializer.call(value).toString();
}

DataUploader::DataUploader(const utf8string& baseAddress)
    : OvThread("ovra-uploader"), m_baseAddress(baseAddress), m_connectTimeoutMs(URLConnection::kDefaultConnectTimeoutMs),
      m_totalTimeoutMs(URLConnection::kDefaultTotalTimeoutMs)
{}

DataUploader::~DataUploader()
{
    // The transfer notices the cancel within about a second, and its time-outs bound it
    // anyway; the body is joined before the members go.
    requestStop();
    stopAndJoin();
}

void DataUploader::setTimeouts(long connectMs, long totalMs)
{
    m_connectTimeoutMs = connectMs > 0 ? connectMs : URLConnection::kDefaultConnectTimeoutMs;
    m_totalTimeoutMs = totalMs > 0 ? totalMs : URLConnection::kDefaultTotalTimeoutMs;
}

void DataUploader::requestStop()
{
    {
        ScopedLock lock(getMutex());
        m_cancel->store(true);
    }
    OvThread::requestStop();
}

void DataUploader::start(const LuaVar& data)
{
    if (m_baseAddress.empty() || isRunning())
        return;
    const utf8string gameJson = toJSON(LuaVar(data["game_data"]));
    const utf8string platformJson = toJSON(LuaVar(data["platform_data"]));
    const utf8string uniqueId = m_uniqueId ? m_uniqueId() : utf8string();
    // Every value is escaped: a '&', '=' or '%' inside one cannot end it or add parameters.
    send(m_baseAddress +
         "?action=start&source=cpp&computer_name=" + URL::escape(getComputerName() + ":" + uniqueId) +
         "&game_data=" + URL::escape(gameJson) + "&platform_data=" + URL::escape(platformJson));
}

void DataUploader::update(const LuaVar& data)
{
    if (m_baseAddress.empty() || isRunning() || m_state->sessionId < 1)
        return;
    const utf8string sessionJson = toJSON(LuaVar(data["session_data"]));
    send(m_baseAddress + "?action=update&source=cpp&session_id=" +
         utf8string(std::to_string(m_state->sessionId)) + "&session_data=" + URL::escape(sessionJson));
}

void DataUploader::send(const utf8string& request)
{
    {
        // The body copies both under this mutex when it begins.
        ScopedLock lock(getMutex());
        m_request = request;
        // A stop asked of an earlier upload does not reach this one.
        m_cancel = std::make_shared<std::atomic<bool>>(false);
    }
    OvThread::start();
}

DataUploader::Transport DataUploader::defaultTransport() const
{
    const long connectMs = m_connectTimeoutMs;
    const long totalMs = m_totalTimeoutMs;
    return [connectMs, totalMs](const utf8string& request, std::string& reply,
                                const std::function<bool()>& cancelled) {
        BufferDataWriter writer;
        URLConnection connection;
        connection.setPost(true);
        connection.setAddress(request);
        connection.setWriter(&writer);
        connection.setTimeouts(connectMs, totalMs);
        connection.setCancelCheck(cancelled);
        connection.perform();
        reply = writer.toText();
        return connection.getStatus() != URLConnection::StatusFailed;
    };
}

int DataUploader::run()
{
    // Everything the step needs is taken now, under the thread's mutex: the transfer then
    // runs without holding it or touching the uploader.
    utf8string request;
    Transport transport;
    std::shared_ptr<State> state;
    std::shared_ptr<std::atomic<bool>> cancel;
    {
        ScopedLock lock(getMutex());
        request = m_request;
        transport = m_transport ? m_transport : defaultTransport();
        state = m_state;
        cancel = m_cancel;
    }
    if (cancel->load())
        return 1;
    std::string reply;
    const bool finished = transport(request, reply, [cancel] { return cancel->load(); });
    int sessionId = 0;
    if (!finished || reply.empty() || !readSessionId(reply, sessionId))
        return 1;
    state->sessionId = sessionId;
    return 0;
}

bool DataUploader::readSessionId(const std::string& reply, int& sessionId)
{
    std::size_t i = 0;
    while (i < reply.size() && (reply[i] == ' ' || reply[i] == '\t' || reply[i] == '\r' || reply[i] == '\n'))
        ++i;
    std::size_t digits = i;
    if (digits < reply.size() && (reply[digits] == '-' || reply[digits] == '+'))
        ++digits;
    if (digits >= reply.size() || !std::isdigit(static_cast<unsigned char>(reply[digits])))
        return false;
    // The reply's bytes need not end in a NUL; strtoll reads from a copy.
    const std::string number = reply.substr(i);
    errno = 0;
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    sessionId = static_cast<int>(value);
    return true;
}

} // namespace Ovra
