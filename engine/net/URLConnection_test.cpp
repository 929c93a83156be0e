// Tests of HTTP requests against a server on the loopback address started by the test.
#include "net/URLConnection.h"

#include "net/BufferDataWriter.h"
#include "testing/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace Ovra {
namespace {

using Testing::LoopbackHttpServer;

// Googletest builds a new fixture for each test, so requests and reply bytes don't carry over from
// one to the next.
class URLConnectionTest : public ::testing::Test
{
protected:
    // Port 0 means the server could not listen; the fatal assertion then skips the test body.
    void SetUp() override { ASSERT_NE(m_server.port(), 0) << "no loopback listener"; }

    LoopbackHttpServer m_server;
    BufferDataWriter m_reply;
};

TEST_F(URLConnectionTest, GetSendsTheWholeAddressAndCollectsTheReply)
{
    m_server.setReply(200, "17 welcome");
    URLConnection connection;
    connection.setAddress(m_server.address("/stats?action=start&x=1"));
    connection.setWriter(&m_reply);
    connection.perform();

    EXPECT_EQ(connection.getStatus(), URLConnection::StatusFinished);
    EXPECT_EQ(m_reply.toText(), "17 welcome");
    const auto requests = m_server.requests();
    // Fatal, because requests[0] below would read past the end of an empty list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/stats?action=start&x=1");
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(URLConnectionTest, PostSendsTheQueryAsTheBody)
{
    m_server.setReply(200, "ok");
    // Longer than libcurl's threshold for asking the server before sending a body.
    const std::string longValue(3000, 'v');
    URLConnection connection;
    connection.setPost(true);
    // The second '?' checks that the address is split at the first one alone; "?more" has to
    // arrive as part of the body.
    connection.setAddress(m_server.address("/stats?action=update&data=" + longValue + "?more"));
    connection.setWriter(&m_reply);
    connection.perform();

    EXPECT_EQ(connection.getStatus(), URLConnection::StatusFinished);
    EXPECT_EQ(m_reply.toText(), "ok");
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The '?' itself belongs to neither part, so the target ends before it.
    EXPECT_EQ(requests[0].target, "/stats");
    EXPECT_EQ(requests[0].body, "action=update&data=" + longValue + "?more");
}

TEST_F(URLConnectionTest, PostWithoutAQuerySendsAnEmptyBody)
{
    URLConnection connection;
    connection.setPost(true);
    connection.setAddress(m_server.address("/plain"));
    // No writer is set here: the reply is dropped, yet its blocks count as taken, so the transfer
    // still finishes.
    connection.perform();

    EXPECT_EQ(connection.getStatus(), URLConnection::StatusFinished);
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/plain");
    // POST without a '?' leaves the target whole and sends a body of length 0.
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(URLConnectionTest, AnHttpErrorStatusStillDeliversTheBody)
{
    m_server.setReply(500, "broken");
    URLConnection connection;
    connection.setAddress(m_server.address("/x"));
    connection.setWriter(&m_reply);
    connection.perform();
    // libcurl reports success for a 500 unless told to fail on HTTP errors, an option perform()
    // doesn't set. A caller has to judge the reply by its text.
    EXPECT_EQ(connection.getStatus(), URLConnection::StatusFinished);
    EXPECT_EQ(m_reply.toText(), "broken");
}

TEST_F(URLConnectionTest, AConnectionRunsOnlyOnce)
{
    URLConnection connection;
    connection.setAddress(m_server.address("/once"));
    connection.perform();
    ASSERT_EQ(connection.getStatus(), URLConnection::StatusFinished);
    // The status is no longer StatusNew, so perform() returns before it opens a handle, and the
    // earlier Finished is overwritten with Failed.
    connection.perform();
    EXPECT_EQ(connection.getStatus(), URLConnection::StatusFailed);
    // One request on the server shows that the second call sent nothing.
    EXPECT_EQ(m_server.requests().size(), 1u);
}

TEST_F(URLConnectionTest, ASilentServerIsEndedByTheTotalTimeout)
{
    m_server.setSilent(true);
    URLConnection connection;
    // The connect limit is longer than the total of 200 ms, so it is the total that ends the wait;
    // the default would hold the test for 30 seconds.
    connection.setTimeouts(1000, 200);
    connection.setAddress(m_server.address("/never"));
    connection.setWriter(&m_reply);
    connection.perform();
    EXPECT_EQ(connection.getStatus(), URLConnection::StatusFailed);
    EXPECT_EQ(m_reply.size(), 0);
}

TEST_F(URLConnectionTest, TheCancelCheckEndsATransfer)
{
    m_server.setSilent(true);
    URLConnection connection;
    std::atomic<int> asked{0};
    // True from the first question on, since the count is already 1 when compared. Setting the
    // check is also what makes perform() switch on libcurl's progress calls, which are off by
    // default.
    connection.setCancelCheck([&] { return ++asked > 0; });
    connection.setAddress(m_server.address("/never"));
    connection.perform();
    EXPECT_EQ(connection.getStatus(), URLConnection::StatusFailed);
    // Shows that the check was really asked; the failed status alone could have had another cause.
    EXPECT_GT(asked.load(), 0);
}

// Needs no server: perform() tests the address before it creates a libcurl handle. The list
// includes an address without a scheme, an empty one and an upper-case "FILE".
TEST(URLConnectionSchemes, OnlyHttpAndHttpsAreFetched)
{
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                                "dict://127.0.0.1:1/x", "127.0.0.1/x", "", "FILE:///x"}) {
        URLConnection connection;
        connection.setAddress(address);
        connection.perform();
        EXPECT_EQ(connection.getStatus(), URLConnection::StatusFailed) << address;
    }
    // The address is lower-cased character by character before the comparison, so the scheme
    // matches in any case.
    EXPECT_TRUE(isHttpAddress("HTTPS://h/"));
    EXPECT_TRUE(isHttpAddress("http://h"));
    // Differs from both prefixes at the fifth character, where ':' or 's' is expected.
    EXPECT_FALSE(isHttpAddress("httpx://h"));
}

// A reply may be as long as the limit; one byte more ends the transfer as failed, and the
// writer never holds more than the limit.
TEST_F(URLConnectionTest, RepliesPastTheLimitEndTheTransfer)
{
    // The limit is 4 << 20 = 4194304 bytes, so the two replies have 4194304 and 4194305.
    for (const std::size_t length : {URLConnection::kMaxReplyBytes, URLConnection::kMaxReplyBytes + 1}) {
        m_server.setReply(200, std::string(length, 'r'));
        // A new writer for each round; the fixture's m_reply would add the two replies together.
        BufferDataWriter reply;
        URLConnection connection;
        connection.setAddress(m_server.address("/big"));
        connection.setWriter(&reply);
        connection.perform();
        const bool withinLimit = length <= URLConnection::kMaxReplyBytes;
        EXPECT_EQ(connection.getStatus(), withinLimit ? URLConnection::StatusFinished : URLConnection::StatusFailed);
        // The block that would pass the limit is refused whole, before it is written, so the
        // writer keeps just the blocks that came earlier. How many bytes those are depends on how
        // libcurl cuts the reply, hence no exact size for the longer one.
        EXPECT_LE(static_cast<std::size_t>(reply.size()), URLConnection::kMaxReplyBytes);
        if (withinLimit) {
            EXPECT_EQ(static_cast<std::size_t>(reply.size()), length);
        }
    }
}

} // namespace
} // namespace Ovra
