// Tests of the analytics gatherer: the tables it fills, the session records and the
// interval of the updates, with a scripted transport in place of the network.
#include "net/DataGatherer.h"

#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Builds each gatherer over a Lua state and a transport that only records what it is given, so no
// test touches the network. The transport runs on the uploader's thread while start() and run()
// are called on the test's own, so tests wait for an upload to end before they read its session id
// or expect the next one: a running uploader ignores further requests. What the gatherer wrote is
// checked by Lua expressions evaluated against its live data table.
class DataGathererTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        // toJSON answers an empty string when this global is no function. A fixed text is enough
        // here, since the tests look at the table itself and not at the JSON in the requests.
        run("function serializeToJSON(t) return 'json' end");
        m_sources.gameId = "com.example.game";
        m_sources.isFullScreen = [] { return true; };
        m_sources.uniqueId = [] { return utf8string("u1"); };
        m_sources.platformFacts = [] {
            PlatformFacts facts;
            facts.computerName = "box";
            facts.cpuSpeed = 2400;
            facts.cpuType = 8664;
            facts.cpuCount = 4;
            facts.cpuCaps = 63;
            facts.osName = "Linux";
            facts.osBuild = 6;
            facts.physicalMemoryMiB = 8192;
            // Expected in the table as the text '#0900', not as a number.
            facts.directXVersion = 0x900;
            facts.screenWidth = 1920;
            facts.screenHeight = 1080;
            facts.bitDepth = 32;
            return facts;
        };
        // Kind and text are joined by a blank, so kind 19 with the text session_id is kept as "19
        // session_id".
        m_sources.postRequest = [this](int kind, const utf8string& text) {
            m_posted.push_back(std::to_string(kind) + " " + text.bytes());
        };
    }

    std::unique_ptr<DataGatherer> make(int interval, const char* address = "http://h/s")
    {
        // The sources are passed by value: a change to m_sources after this call does not reach a
        // gatherer already made.
        auto gatherer = std::make_unique<DataGatherer>(m_state.get(), interval, address, m_sources);
        // Must happen before start(), because the upload body takes its transport when it begins
        // and would otherwise use the default one, which makes a real connection.
        gatherer->getUploader().setTransport(
            [this](const utf8string& request, std::string& reply, const std::function<bool()>&) {
                // Taken on the uploader's thread. m_reply is read here too, so tests change it
                // only while no upload runs.
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request.bytes());
                reply = m_reply;
                return true;
            });
        return gatherer;
    }
    int sent()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<int>(m_requests.size());
    }
    std::string lastAction()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Needs at least one recorded request; back() on an empty vector is undefined.
        const std::string& request = m_requests.back();
        const std::size_t at = request.find("action=") + 7;
        return request.substr(at, request.find('&', at) - at);
    }
    // Runs Lua code with the gatherer's data table as the global "data".
    LuaVar inData(DataGatherer& gatherer, const char* expression)
    {
        // Assigning a Lua table shares it rather than copying it, so the expression sees the
        // gatherer's current contents. The global is set to nil again once the value has been
        // taken.
        m_state->getGlobal("data") = gatherer.getData();
        LuaVar value = eval(expression);
        m_state->getGlobal("data").setNil();
        return value;
    }

    DataGatherer::Sources m_sources;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_posted;
    // Reads as session id 17, which is enough for updates: they need an id of 1 or more.
    std::string m_reply = "17";
};

TEST_F(DataGathererTest, StartFillsThePlatformGameAndSettingsAndAnnouncesTheSession)
{
    // The source of game_name. The deferred test below defines no such table and gets the default
    // title instead.
    run("texts = { GAME_TITLE = 'Cuvola' }");
    auto gatherer = make(60);
    // session_data exists before start() but is still empty; next() answers nil for an empty
    // table.
    EXPECT_TRUE(inData(*gatherer, "next(data.session_data) == nil").toBool());
    gatherer->start(false);
    // The session id is stored by the upload thread, so it can be relied on only after the wait.
    ASSERT_TRUE(gatherer->getUploader().waitForEnd(OvThread::kNoTimeout));

    EXPECT_EQ(gatherer->getName(), "DataGatherer");
    EXPECT_EQ(sent(), 1);
    EXPECT_EQ(lastAction(), "start");
    EXPECT_EQ(gatherer->getUploader().getSessionId(), 17);
    const char* checks[] = {
        "data.platform_data.Fullscreen == true",
        "data.platform_data.ComputerName == 'box'",
        "data.platform_data.CPUSpeed == 2400 and data.platform_data.CPUType == 8664",
        "data.platform_data.NumberOfCPUs == 4 and data.platform_data.CPUCaps == 63",
        "data.platform_data.OSName == 'Linux' and data.platform_data.OSBuild == 6",
        "data.platform_data.PhysMem == 8192 and data.platform_data.DirectX == '#0900'",
        "data.platform_data.ScreenWidth == 1920 and data.platform_data.ScreenHeight == 1080",
        "data.platform_data.BitDepth == 32",
        "data.game_data.game_name == 'Cuvola'",
        "data.game_data.game_version == ' '",
        "data.game_data.game_applicationid == 'com.example.game'",
        "data.session_data.settings_data.ingame == true",
    };
    for (const char* check : checks)
        EXPECT_TRUE(inData(*gatherer, check).toBool()) << check;
}

TEST_F(DataGathererTest, ADeferredStartAsksTheApplicationInstead)
{
    auto gatherer = make(60);
    gatherer->start(true);
    // No wait is needed: a deferred start posts its request to the application and leaves the
    // uploader idle.
    EXPECT_FALSE(gatherer->getUploader().isRunning());
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(m_posted, std::vector<std::string>{"19 session_id"});
    EXPECT_TRUE(inData(*gatherer, "data.game_data.game_name == 'Quorvane Application'").toBool());
}

TEST_F(DataGathererTest, UpdatesGoOutOnTheFirstFrameAfterTheInterval)
{
    auto gatherer = make(60);
    gatherer->start(false);
    ASSERT_TRUE(gatherer->getUploader().waitForEnd(OvThread::kNoTimeout));
    // 60 frames of 1000 ms make 60000 ms, equal to the interval of 60 seconds. The comparison is
    // strict, so only the next millisecond, 60001 in all, sends the update.
    for (int frame = 0; frame < 60; ++frame)
        gatherer->run(1000);
    EXPECT_EQ(sent(), 1) << "exactly 60 seconds is not more than the interval";
    gatherer->run(1);
    ASSERT_TRUE(gatherer->getUploader().waitForEnd(OvThread::kNoTimeout));
    EXPECT_EQ(sent(), 2);
    EXPECT_EQ(lastAction(), "update");
    // The update set the time back to zero, so 59000 ms is too little and 59000 + 1001 = 60001 ms
    // is enough.
    gatherer->run(59000);
    EXPECT_EQ(sent(), 2) << "the time counts again from the update";
    gatherer->run(1001);
    ASSERT_TRUE(gatherer->getUploader().waitForEnd(OvThread::kNoTimeout));
    EXPECT_EQ(sent(), 3);
}

TEST_F(DataGathererTest, WhileAnUploadRunsTheUpdateWaitsForItsEnd)
{
    auto gatherer = make(1);
    gatherer->start(false);
    ASSERT_TRUE(gatherer->getUploader().waitForEnd(OvThread::kNoTimeout));
    std::mutex gate;
    // Held by the test so that the transport blocks on it and the upload stays running until the
    // unlock below.
    gate.lock();
    // Replaces the transport only after the start request has ended; the next upload picks it up.
    gatherer->getUploader().setTransport(
        [&](const utf8string&, std::string& reply, const std::function<bool()>&) {
            std::lock_guard<std::mutex> wait(gate);
            reply = "17";
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back("?action=update&");
            return true;
        });
    // The first 1500 ms exceeds the interval of one second and starts the update, which then hangs
    // at the gate. The other two calls add 3000 ms but may not start a second one.
    gatherer->run(1500);
    gatherer->run(1500);
    gatherer->run(1500);
    EXPECT_TRUE(gatherer->getUploader().isRunning());
    gate.unlock();
    ASSERT_TRUE(gatherer->getUploader().waitForEnd(OvThread::kNoTimeout));
    EXPECT_EQ(sent(), 2);
    // One more millisecond is enough, because the 3000 ms gathered during the blocked upload were
    // kept.
    gatherer->run(1);
    ASSERT_TRUE(gatherer->getUploader().waitForEnd(OvThread::kNoTimeout));
    EXPECT_EQ(sent(), 3) << "the time kept growing while the upload ran";
}

TEST_F(DataGathererTest, NoSessionIdOrNoIntervalMeansNoUpdates)
{
    // Does not begin with a number, so the session id stays at -1 and update() returns without
    // sending.
    m_reply = "Service unavailable";
    auto withoutSession = make(1);
    withoutSession->start(false);
    ASSERT_TRUE(withoutSession->getUploader().waitForEnd(OvThread::kNoTimeout));
    EXPECT_EQ(withoutSession->getUploader().getSessionId(), -1);
    // Well past the interval of one second, so only the missing session id can hold the update
    // back.
    withoutSession->run(5000);
    EXPECT_FALSE(withoutSession->getUploader().isRunning());
    EXPECT_EQ(sent(), 1);

    m_reply = "17";
    for (int interval : {0, -5}) {
        auto gatherer = make(interval);
        gatherer->start(false);
        ASSERT_TRUE(gatherer->getUploader().waitForEnd(OvThread::kNoTimeout));
        for (int frame = 0; frame < 100; ++frame)
            gatherer->run(16);
        // About 12 days in a single step, so even a large accumulated time starts nothing when the
        // interval is 0 or negative.
        gatherer->run(1 << 30);
        EXPECT_FALSE(gatherer->getUploader().isRunning()) << interval;
    }
    // One start from the gatherer without a session and one for each of the two intervals make
    // three.
    EXPECT_EQ(sent(), 3) << "only the two start requests";

    auto silent = make(1, "");
    silent->start(false);
    silent->run(5000);
    EXPECT_EQ(sent(), 3) << "without an address nothing is sent";
}

TEST_F(DataGathererTest, SessionRecordsOpenCloseAndFallBackOnRecordsWithoutARequester)
{
    auto gatherer = make(60);
    // Only the addresses of these two serve, as distinct requesters; their values are not read.
    int levelA = 0;
    int levelB = 0;

    LuaVar first = gatherer->openSessionRecord("level", &levelA);
    EXPECT_TRUE(LuaVar(first["closed"]) == false);
    EXPECT_TRUE(LuaVar(first["start_datetime"]).isString());
    EXPECT_TRUE(LuaVar(first["requester"]).isLightUserdata());

    LuaVar second = gatherer->openSessionRecord("level", &levelA);
    EXPECT_TRUE(LuaVar(first["closed"]) == true) << "the requester's open record is closed first";
    EXPECT_TRUE(LuaVar(first["end_datetime"]).isString());
    EXPECT_TRUE(LuaVar(second["closed"]) == false);
    // Closing marks a record but leaves it in the list, so both remain.
    EXPECT_EQ(gatherer->getSessionData("level").length(), 2);

    EXPECT_TRUE(gatherer->closeSessionRecord("level", &levelB).isNil()) << "B has none open";
    EXPECT_TRUE(gatherer->closeSessionRecord("other", &levelA).isNil());
    EXPECT_EQ(gatherer->getSessionData("level").length(), 2);

    // The first record is already closed, so the search can only find the second.
    LuaVar closed = gatherer->closeSessionRecord("level", &levelA);
    EXPECT_TRUE(closed == second);
    EXPECT_TRUE(gatherer->closeSessionRecord("level", &levelA).isNil()) << "nothing open is left";

    // Records without a requester answer any requester; the last of them comes first.
    LuaVar anonymous1 = gatherer->openSessionRecord("post", nullptr);
    EXPECT_TRUE(LuaVar(anonymous1["requester"]).isNil());
    // Added by hand, since opening another record for nullptr would first close anonymous1. A new
    // record is an empty table, and closed = false is what makes it count as open.
    LuaVar anonymous2 = gatherer->addSessionRecord("post");
    anonymous2["closed"] = false;
    EXPECT_TRUE(gatherer->findOpenSessionRecord("post", &levelB) == anonymous2);
    // A null requester matches records without one directly, so the first open record wins here,
    // while the fallback for levelB above takes the last.
    EXPECT_TRUE(gatherer->findOpenSessionRecord("post", nullptr) == anonymous1);
    // Opening closes whatever the search finds for levelB, here the fallback anonymous2;
    // anonymous1 stays open.
    LuaVar own = gatherer->openSessionRecord("post", &levelB);
    EXPECT_TRUE(gatherer->findOpenSessionRecord("post", &levelB) == own);
    EXPECT_TRUE(LuaVar(anonymous2["closed"]) == true) << "opening for B closed the fallback";

    LuaVar added = gatherer->addSessionRecord("posts");
    // The answer refers to the table inside the list, so the field shows up under
    // data.session_data.posts[1].
    added["network"] = "mail";
    EXPECT_TRUE(inData(*gatherer, "data.session_data.posts[1].network == 'mail'").toBool());
}

TEST(DataGathererWithoutLua, HasNoTableAndSendsNothing)
{
    // Without a Lua state there is no table to fill, and the default sources leave every callback
    // empty.
    DataGatherer gatherer(nullptr, 60, "http://h/s");
    gatherer.start(false);
    EXPECT_TRUE(gatherer.getSessionData("level").isNil());
    EXPECT_TRUE(gatherer.openSessionRecord("level", nullptr).isNil());
    // 100 seconds, more than the interval of 60, so the elapsed time is not what keeps the
    // uploader idle.
    gatherer.run(100000);
    EXPECT_FALSE(gatherer.getUploader().isRunning());
}

} // namespace
} // namespace Ovra
