// URLConnection over the libcurl easy interface, opened when the first request needs it.
#include "net/URLConnection.h"

#include "core/DebugLog.h"
#include "net/CurlLibrary.h"
#include "net/iDataWriter.h"

#include <cctype>
#include <string>

namespace Ovra {

namespace {

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

bool isHttpAddress(const utf8string& address)
{
    return startsWithNoCase(address.bytes(), "http://") || startsWithNoCase(address.bytes(), "https://");
}

URLConnection::~URLConnection()
{
    release();
}

void URLConnection::setTimeouts(long connectMs, long totalMs)
{
    m_connectTimeoutMs = connectMs > 0 ? connectMs : kDefaultConnectTimeoutMs;
    m_totalTimeoutMs = totalMs > 0 ? totalMs : kDefaultTotalTimeoutMs;
}

void URLConnection::release()
{
    if (m_handle)
        curlLibrary()->easyCleanup(static_cast<CURL*>(m_handle));
    m_handle = nullptr;
}

struct URLConnection::Callbacks
{
    // The whole block counts as taken (without a writer it is dropped) while the reply stays
    // within its limit; past it, answering less than the block ends the transfer.
    static std::size_t onData(char* bytes, std::size_t size, std::size_t count, void* self)
    {
        auto* connection = static_cast<URLConnection*>(self);
        const std::size_t length = size * count;
        if (length > kMaxReplyBytes - connection->m_received) {
            debugLog("URLConnection", "the reply is larger than " + utf8string(std::to_string(kMaxReplyBytes)) +
                                          " bytes: the transfer ends");
            return 0;
        }
        connection->m_received += length;
        if (connection->m_writer && length > 0) {
            // Nothing may be thrown through the C library.
            try {
                connection->m_writer->write(bytes, length);
            } catch (...) {
                return 0;
            }
        }
        return length;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* connection = static_cast<URLConnection*>(self);
        return connection->m_cancelled && connection->m_cancelled() ? 1 : 0;
    }
};

void URLConnection::perform()
{
    if (m_status != StatusNew) {
        m_status = StatusFailed;
        return;
    }
    std::string address = m_address.bytes();
    std::string body;
    if (m_post) {
        const std::size_t query = address.find('?');
        if (query != std::string::npos) {
            body = address.substr(query + 1);
            address.resize(query);
        }
    }
    if (!isHttpAddress(utf8string(address))) {
        debugLog("URLConnection", "refused an address that is not http or https");
        m_status = StatusFailed;
        return;
    }
    const CurlLibrary* library = curlLibrary();
    CURL* curl = library ? library->easyInit() : nullptr;
    if (!curl) {
        m_status = StatusFailed;
        return;
    }
    m_handle = curl;

    bool ok = library->easySetopt(curl, CURLOPT_URL, address.c_str()) == CURLE_OK;
    // libcurl would otherwise speak every protocol it was built with (file, ftp, smtp...).
    ok = ok && library->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && library->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Time-outs on a worker thread must not rely on signals.
    ok = ok && library->easySetopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && library->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, m_connectTimeoutMs) == CURLE_OK;
    ok = ok && library->easySetopt(curl, CURLOPT_TIMEOUT_MS, m_totalTimeoutMs) == CURLE_OK;
    if (ok && m_post) {
        ok = library->easySetopt(curl, CURLOPT_POST, 1L) == CURLE_OK &&
             library->easySetopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size())) == CURLE_OK &&
             library->easySetopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str()) == CURLE_OK;
    }
    // Always our own write function: libcurl's default would print the reply to stdout.
    if (ok) {
        ok = library->easySetopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::onData) == CURLE_OK &&
             library->easySetopt(curl, CURLOPT_WRITEDATA, this) == CURLE_OK;
    }
    if (ok && m_cancelled) {
        ok = library->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::onProgress) == CURLE_OK &&
             library->easySetopt(curl, CURLOPT_XFERINFODATA, this) == CURLE_OK &&
             library->easySetopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    }
    if (!ok) {
        m_status = StatusFailed;
        release();
        return;
    }
    m_status = StatusConfigured;
    const CURLcode result = library->easyPerform(curl);
    m_status = result == CURLE_OK ? StatusFinished : StatusFailed;
    release();
}

} // namespace Ovra
