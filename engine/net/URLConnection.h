// URLConnection: one HTTP or HTTPS request, GET or POST, through libcurl, with the reply's
// bytes handed to a writer. Every request is bounded by a connect and a total time-out and
// can be cancelled by its owner.
#pragma once

#include "core/utf8string.h"

#include <cstddef>
#include <functional>

namespace Ovra {

class iDataWriter;

class URLConnection
{
public:
    enum Status
    {
        StatusNew = 0,
        StatusConfigured = 1,
        StatusFinished = 2, // the transfer ran; an HTTP error status still counts as finished
        StatusFailed = 3,
    };

    static constexpr long kDefaultConnectTimeoutMs = 10000;
    static constexpr long kDefaultTotalTimeoutMs = 30000;
    // Replies are a session id or a short text: a longer body ends the transfer as failed, so
    // a server cannot fill the memory or keep the uploader busy.
    static constexpr std::size_t kMaxReplyBytes = 4u << 20;

    URLConnection() = default;
    virtual ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // GET sends the address as it is. POST sends the part before the first '?' as the
    // address and the part after it as the body (empty when there is no '?').
    void setPost(bool post) { m_post = post; }
    void setAddress(const utf8string& address) { m_address = address; }
    // Not owned; null drops the reply. It receives at most kMaxReplyBytes.
    void setWriter(iDataWriter* writer) { m_writer = writer; }
    // Values of 0 or below keep the defaults.
    void setTimeouts(long connectMs, long totalMs);
    // Asked while the transfer runs; true ends it as failed.
    void setCancelCheck(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }

    // Runs the transfer once; a second call fails at once. Only http:// and https://
    // addresses are fetched, and redirections are never followed to anything else.
    void perform();

    int getStatus() const { return m_status; }
    bool isPost() const { return m_post; }
    const utf8string& getAddress() const { return m_address; }

private:
    struct Callbacks;
    friend struct Callbacks;
    void release();

    int m_status = StatusNew;
    void* m_handle = nullptr;
    bool m_post = false;
    utf8string m_address;
    iDataWriter* m_writer = nullptr;
    std::size_t m_received = 0;
    long m_connectTimeoutMs = kDefaultConnectTimeoutMs;
    long m_totalTimeoutMs = kDefaultTotalTimeoutMs;
    std::function<bool()> m_cancelled;
};

// Whether an address may be fetched: it starts with "http://" or "https://", in any case.
bool isHttpAddress(const utf8string& address);

} // namespace Ovra
