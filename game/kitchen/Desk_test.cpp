// Tests of the desk: its description (the forced exit, the queue made by class name, the work
// positions), the queue built once, the work position of each queue line and the fallbacks
// when a spot has none.
#include "kitchen/Desk.h"

#include "actors/Character.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "core/DebugLog.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::SmartPtr;

// Two lines of three points and one of one, in that order.
const char* const kTwoLines = "queueDesc = { class = 'Queue', positions = {"
                              "  { { 100, 260 }, { 100, 300 }, { 100, 340 } },"
                              "  { { 160, 260 }, { 160, 300 }, { 160, 340 } } } }";

// Builds desks from Lua descriptions through a real object factory and places them in the game
// layer of a test level. A queue's spots may be named, and the names are resolved only by
// onLevelInitialized, so tests that look at lines build the desk first and then call it, directly
// or as the script does. Debug log lines are gathered in "logged", because the desk reports its
// fallbacks there and nowhere else.
class DeskTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Character::registerLuaClass(m_state.get());
        Desk::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
        QueueSpot::registerLuaClass(m_state.get());
        QueuePosition::registerLuaClass(m_state.get());
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        m_factory->registerFactory("Desk", std::make_shared<Desk::_Factory>());
        // The desk asks the factory for its queue as a shared object, so Queue is registered with
        // the shared factories, while the desk itself is a scene node.
        m_factory->registerSharedFactory("Queue", std::make_shared<Queue::_Factory>());
        // Desk::setup fetches the factory from the scene host; without one it would leave the desk
        // with no queue, whatever the description says.
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
        level->adoptChild(layer.get());
        currentLevel = level;
        Ovra::setDebugLogSink([this](const Ovra::utf8string& line) { logged.push_back(line.bytes()); });
    }
    // The log sink and the factory hook both capture this fixture, so they are cleared before it
    // goes away, and the hook is cleared before the factory it returns is destroyed.
    void TearDown() override
    {
        run("d = nil");
        desk = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        layer = nullptr;
        Ovra::setDebugLogSink({});
        Ovra::sceneHost().objectFactory = nullptr;
        m_factory.reset();
        ClassBridgeFixture::TearDown();
    }

    // A desk "front" in the game layer from the description's body, known to Lua as d.
    Desk* build(const std::string& body)
    {
        desk = m_factory->createAs<Desk>(eval(("{ class = 'Desk', name = 'front', " + body + " }").c_str()));
        EXPECT_NE(desk, nullptr);
        if (!desk)
            return nullptr;
        layer->adoptChild(desk.get());
        m_state->getGlobal("d") = desk->getLuaObject();
        return desk.get();
    }
    bool loggedSomething(const std::string& part) const
    {
        for (const std::string& line : logged)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
    SmartPtr<Desk> desk;
    std::vector<std::string> logged;
};

TEST_F(DeskTest, AnExitGivenHasNoEffectAndLeavingCharactersStayPut)
{
    // The station's setup runs first on the description, and the desk then overwrites the exit
    // with (0, 0), so the (400, 500) given here is lost.
    build("exitPos = { x = 400, y = 500 }, x = 50, y = 60");
    EXPECT_EQ(desk->getExitPos(), (PointF{0.0f, 0.0f}));
    // A station takes no tasks of its own.
    EXPECT_FALSE(desk->isAcceptingTasks());

    SmartPtr<Character> guest(new Character());
    layer->adoptChild(guest.get());
    // The guest stands at neither the desk nor its exit, so a move to either on leaving would show
    // in the last check.
    guest->setLocation(222.0f, 333.0f);
    desk->place(guest.get());
    ASSERT_EQ(desk->getOccupant(0), guest.get());
    EXPECT_TRUE(desk->leave(guest.get()));
    EXPECT_EQ(guest->getLocation(), (PointF{222.0f, 333.0f}));
}

TEST_F(DeskTest, TheQueueIsBuiltOnceHoweverOftenTheLevelInitialises)
{
    // The stool has to be in the layer before the level initialises, as the queue looks it up by
    // name.
    SmartPtr<Object> stool(new Object());
    stool->setName("STOOL");
    layer->adoptChild(stool.get());
    build("queueDesc = { class = 'Queue', positions = { { 'STOOL', { 5, 6 } } } }");
    ASSERT_NE(desk->getQueue(), nullptr);
    EXPECT_TRUE(eval("d.queue ~= nil").toBool());
    // The queue object exists as soon as the desk is described, but it has no lines until its
    // spots are resolved.
    EXPECT_EQ(desk->getQueue()->getNumLines(), 0);

    run("d:onLevelInitialized()");
    ASSERT_EQ(desk->getQueue()->getNumLines(), 1);
    const std::shared_ptr<QueuePosition> first = desk->getQueue()->getLines()[0][0];
    run("d:onLevelInitialized()");
    ASSERT_EQ(desk->getQueue()->getNumLines(), 1);
    // The description lists one named spot and one point, so the line has two positions; a second
    // build would show as more lines, more positions or a different first object.
    EXPECT_EQ(desk->getQueue()->getLines()[0].size(), 2);
    EXPECT_EQ(desk->getQueue()->getLines()[0][0], first);
}

TEST_F(DeskTest, EachLineIsServedFromItsOwnWorkPosition)
{
    build(std::string(kTwoLines) + ", workPositions = { { x = 100, y = 200 }, { x = 160, y = 200 } }");
    desk->onLevelInitialized();
    ASSERT_EQ(desk->getWorkPositions().size(), 2);
    const Queue::Line& second = desk->getQueue()->getLines()[1];
    // Every place in the second line leads to the second work position: the desk asks the queue
    // for the line's index, here 1, and uses that as the index into its list.
    for (int i = 0; i < second.size(); ++i) {
        const QueueSpot spot(second[i], nullptr);
        EXPECT_EQ(desk->getWorkPosition(&spot), (PointF{160.0f, 200.0f})) << i;
    }
    // This is the last of three places in the first line. Its index is 0 however far back it is,
    // so the answer is the first work position.
    const QueueSpot front(desk->getQueue()->getLines()[0][2], nullptr);
    EXPECT_EQ(desk->getWorkPosition(&front), (PointF{100.0f, 200.0f}));
}

TEST_F(DeskTest, AQueueOfAnUnknownClassLeavesTheDeskWithoutOne)
{
    struct Case
    {
        const char* queueDesc;
        const char* reported; // a part of the log line, or null for none
    };
    const Case cases[] = {
        {"queueDesc = { class = 'Lineup', positions = {} }", "Type not found: Lineup"},
        // Made, but no queue.
        {"queueDesc = { class = 'Desk' }", nullptr},
        {"queueDesc = 'Queue'", nullptr},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a message from an earlier description cannot satisfy the
        // check.
        logged.clear();
        build(c.queueDesc);
        EXPECT_EQ(desk->getQueue(), nullptr) << c.queueDesc;
        EXPECT_TRUE(eval("d.queue == nil").toBool()) << c.queueDesc;
        if (c.reported) {
            EXPECT_TRUE(loggedSomething(c.reported)) << c.queueDesc;
        }
    }
    // Initialising a desk without a queue does nothing but say so.
    logged.clear();
    run("d:onLevelInitialized()");
    EXPECT_TRUE(loggedSomething("has no queue")) << (logged.empty() ? "" : logged[0]);
}

TEST_F(DeskTest, ASpotWithoutAListedWorkPositionGetsTheDesksOwn)
{
    // Two lines but one work position: line index 1 is not below the list's size of 1, so the
    // second line falls back to (70, 80).
    build(std::string(kTwoLines) + ", workPositions = { { 100, 200 } }, workPos = { x = 70, y = 80 }");
    desk->onLevelInitialized();
    ASSERT_EQ(desk->getWorkPos(), (PointF{70.0f, 80.0f}));

    // The other queue is declared before the position that is given its address, and so outlives
    // it.
    Queue elsewhere;
    const auto stray = std::make_shared<QueuePosition>(PointF{1.0f, 2.0f}, &elsewhere);
    const QueueSpot beyond(desk->getQueue()->getLines()[1][0], nullptr);
    const QueueSpot inNoLine(stray, nullptr);
    const QueueSpot nowhere;
    // The three spots reach the fallback by different ways: a line past the end of the list, a
    // position that this desk's queue does not hold, and a spot with no position at all.
    for (const QueueSpot* spot : {&beyond, &inNoLine, &nowhere}) {
        logged.clear();
        EXPECT_EQ(desk->getWorkPosition(spot), (PointF{70.0f, 80.0f}));
        EXPECT_TRUE(loggedSomething("no work position")) << (logged.empty() ? "" : logged[0]);
    }
}

} // namespace
} // namespace Cuv
