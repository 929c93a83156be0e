// Tests of the analytics uploader: the requests it builds, the session id it reads, the
// escaping of every value and the way it stops, over a scripted transport and over HTTP.
#include "net/DataUploader.h"

#include "platform/SystemInfo.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ovra {
namespace {

// The form fields of a request (after the '?'), split and unescaped.
std::map<std::string, std::string> formFields(const std::string& request)
{
    std::map<std::string, std::string> fields;
    // Without a '?' find() gives npos, and npos + 1 wraps to 0, so the whole text is taken as the
    // body.
    const std::string body = request.substr(request.find('?') + 1);
    std::size_t start = 0;
    // The <= lets an empty last pair count: a body ending in '&' yields a field with an empty
    // name. After the last pair start is size() + 1, which ends the loop.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        auto unescape = [](const std::string& text) {
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                // Decodes only when two characters follow the '%': in "%41" i + 2 is 2 and the
                // size 3, so it becomes 'A'. A '%' too near the end is kept as it stands.
                if (text[i] == '%' && i + 2 < text.size()) {
                    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += text[i];
                }
            }
            return out;
        };
        // A pair without '=' becomes a name with an empty value. A repeated name overwrites the
        // earlier value, so the map's size counts distinct names.
        fields[unescape(pair.substr(0, equals))] =
            equals == std::string::npos ? "" : unescape(pair.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

// Waits (yielding) until done() is true, however long a busy machine takes to get there: what
// never comes is ended by the test run's own limit, not mistaken for a fault by a clock.
template <typename Done> void waitFor(Done done)
{
    while (!done())
        std::this_thread::yield();
}

// Gives the uploader a Lua table to serialize and a transport that answers from a queue. The
// transport runs on the upload thread, so m_replies and m_transferOk are set before an upload
// starts and the recorded requests are read through requests().
class DataUploaderTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        // A stand-in for the script function: the name of the table's "kind" field.
        run("function serializeToJSON(t) return '{\"kind\":\"' .. tostring(t.kind) .. '\"}' end");
        // The values hold characters that matter in a form body. Unescaped, 'game&x=1' would add a
        // field x, and 'platform%41' would arrive as 'platformA'.
        run("data = { game_data = { kind = 'game&x=1' }, platform_data = { kind = 'platform%41' },"
            "        session_data = { kind = 'session' } }");
    }

    // Each request the transport is given; it answers the next reply, "" once none are left.
    void fake(DataUploader& uploader)
    {
        uploader.setTransport(
            [this](const utf8string& request, std::string& reply, const std::function<bool()>&) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request.bytes());
                // Each reply serves one request. With none left the reply is empty, which the
                // uploader takes as a failure and keeps the session id it had.
                reply = m_replies.empty() ? std::string() : m_replies.front();
                if (!m_replies.empty())
                    m_replies.erase(m_replies.begin());
                // The reply is filled even when this is false, so a test can show that a failed
                // transfer's reply is ignored.
                return m_transferOk;
            });
    }
    // A failed ASSERT leaves only this helper, not the calling test. It is also used after calls
    // that started no upload, where the wait must succeed as well.
    void finish(DataUploader& uploader) { ASSERT_TRUE(uploader.waitForEnd(OvThread::kNoTimeout)); }
    std::vector<std::string> requests()
    {
        // Answers a copy, so the caller can go through it without holding the lock.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }

    std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_replies;
    bool m_transferOk = true;
};

TEST_F(DataUploaderTest, TheStartRequestCarriesTheGameAndPlatformAndTheMachine)
{
    DataUploader uploader("http://stats.example.org/collect");
    fake(uploader);
    // The '&' checks that the computer's name and the unique id are escaped too, not only the
    // JSON.
    uploader.setUniqueIdSource([] { return utf8string("id&7"); });
    m_replies = {"17"};
    uploader.start(eval("data"));
    finish(uploader);

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    // rfind() with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(sent[0].rfind("http://stats.example.org/collect?action=start&source=cpp&computer_name=", 0), 0u)
        << sent[0];
    const auto fields = formFields(sent[0]);
    // action, source, computer_name, game_data and platform_data; any '&' left raw in a value
    // would make a sixth.
    EXPECT_EQ(fields.size(), 5u) << "a hostile value added no field: " << sent[0];
    EXPECT_EQ(fields.at("action"), "start");
    EXPECT_EQ(fields.at("source"), "cpp");
    EXPECT_EQ(fields.at("computer_name"), getComputerName().bytes() + ":id&7");
    EXPECT_EQ(fields.at("game_data"), "{\"kind\":\"game&x=1\"}");
    EXPECT_EQ(fields.at("platform_data"), "{\"kind\":\"platform%41\"}");
    EXPECT_EQ(uploader.getSessionId(), 17);
}

TEST_F(DataUploaderTest, TheSessionIdComesFromTheStartOfTheReply)
{
    struct Case
    {
        const char* reply;
        bool transferOk;
        int sessionId;
    };
    // -1 is the id a new uploader starts with, so it stands for a reply that was not taken.
    // "99999999999" is a number but does not fit an int; -3 and 0 are stored, although update()
    // will not send with them.
    const Case cases[] = {
        {"17", true, 17},
        {"  42 sessions", true, 42},
        {"\n9\n", true, 9},
        {"abc", true, -1},
        {"", true, -1},
        {"17", false, -1},
        {"x17", true, -1},
        {"-3", true, -3},
        {"99999999999", true, -1},
        {"+5", true, 5},
        {"0", true, 0},
    };
    for (const Case& c : cases) {
        // A new uploader for each case, so no id is left over from the one before.
        DataUploader uploader("http://h/s");
        fake(uploader);
        m_replies = {c.reply};
        m_transferOk = c.transferOk;
        uploader.start(eval("data"));
        finish(uploader);
        EXPECT_EQ(uploader.getSessionId(), c.sessionId) << '"' << c.reply << '"';
    }
}

TEST_F(DataUploaderTest, UpdatesNeedASessionIdOfOneOrMore)
{
    DataUploader uploader("http://h/s");
    fake(uploader);
    m_replies = {"letters first"};
    uploader.start(eval("data"));
    finish(uploader);
    // The id is still -1, so this returns before a thread is started.
    uploader.update(eval("data"));
    finish(uploader);
    EXPECT_EQ(requests().size(), 1u) << "no update without a session";

    // The start takes 17 and the update takes 18. The update request is built before its own reply
    // arrives, so it carries 17.
    m_replies = {"17", "18"};
    uploader.start(eval("data"));
    finish(uploader);
    uploader.update(eval("data"));
    finish(uploader);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], "http://h/s?action=update&source=cpp&session_id=17&session_data=" +
                           std::string("{\"kind\":\"session\"}"));
    EXPECT_EQ(uploader.getSessionId(), 18) << "each reply may replace the id";
}

TEST_F(DataUploaderTest, WithoutAnAddressNothingIsSent)
{
    DataUploader uploader("");
    fake(uploader);
    uploader.start(eval("data"));
    uploader.update(eval("data"));
    // No wait comes before this: with an empty address both calls return without starting the
    // thread.
    EXPECT_FALSE(uploader.isRunning());
    EXPECT_TRUE(requests().empty());
}

TEST_F(DataUploaderTest, OneUploadRunsAtATime)
{
    DataUploader uploader("http://h/s");
    std::mutex gate;
    gate.lock();
    // A plain int is enough: only the upload thread changes it, and the test reads it after that
    // upload has ended.
    int sent = 0;
    uploader.setTransport([&](const utf8string&, std::string& reply, const std::function<bool()>&) {
        ++sent;
        std::lock_guard<std::mutex> wait(gate);
        reply = "5";
        return true;
    });
    uploader.start(eval("data"));
    // Refused because the first upload is held at the gate. The update after it is refused for the
    // same reason, and there is no session id yet either.
    uploader.start(eval("data"));
    uploader.update(eval("data"));
    EXPECT_TRUE(uploader.isRunning());
    gate.unlock();
    finish(uploader);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(uploader.getSessionId(), 5);
}

TEST_F(DataUploaderTest, StoppingCancelsTheTransfer)
{
    DataUploader uploader("http://h/s");
    // Atomic because the upload thread sets it while the test polls it.
    std::atomic<bool> entered{false};
    uploader.setTransport([&](const utf8string&, std::string& reply, const std::function<bool()>& cancelled) {
        entered = true;
        // A transfer that only a stop ends.
        while (!cancelled())
            std::this_thread::yield();
        // A readable id together with a failed transfer: the id must stay at -1.
        reply = "17";
        return false;
    });
    uploader.start(eval("data"));
    // Without this wait the stop could come before the body begins its transfer; run() would then
    // return early and the transport would never see the cancel.
    waitFor([&] { return entered.load(); });
    uploader.requestStop();
    EXPECT_TRUE(uploader.waitForEnd(OvThread::kNoTimeout));
    EXPECT_EQ(uploader.getSessionId(), -1);
}

TEST_F(DataUploaderTest, PostsToARealServerAndStopsOnASilentOne)
{
    Testing::LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    // The line break after the number does no harm, since only the digits at the start are read.
    server.setReply(200, "23\n");
    {
        // No transport is set, so the default one makes a real HTTP request.
        DataUploader uploader(server.address("/collect"));
        uploader.start(eval("data"));
        finish(uploader);
        EXPECT_EQ(uploader.getSessionId(), 23);
        const auto received = server.requests();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].method, "POST");
        EXPECT_EQ(received[0].target, "/collect");
        // The part of the request after the '?' arrives as the POST body, so a '?' is put back in
        // front for formFields.
        const auto fields = formFields("?" + received[0].body);
        EXPECT_EQ(fields.at("action"), "start");
        EXPECT_EQ(fields.at("game_data"), "{\"kind\":\"game&x=1\"}");
    }
    server.setSilent(true);
    {
        DataUploader uploader(server.address("/collect"));
        // 5 seconds to connect but 200 ms in all: the server accepts and then says nothing, so it
        // is the total limit that ends the request.
        uploader.setTimeouts(5000, 200);
        uploader.start(eval("data"));
        finish(uploader);
        EXPECT_EQ(uploader.getSessionId(), -1) << "the time-out ends the request";
    }
    {
        // Destroyed while the server keeps silent: the stop ends the transfer.
        DataUploader uploader(server.address("/collect"));
        uploader.start(eval("data"));
        // The server has counted the answered request and the timed-out one, so the third is this
        // uploader's. Waiting for it makes sure the destructor meets a transfer in progress.
        waitFor([&] { return server.requests().size() == 3; });
    }
}

} // namespace
} // namespace Ovra
