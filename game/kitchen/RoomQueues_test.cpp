// Tests of a room's queues: those of the current level's desks it names, for C++ and for
// scripts, and their initialisation when the level is complete. The rest of the room is
// tried in world/Room_test.cpp.
#include "world/Room.h"

#include "actors/Queue.h"
#include "kitchen/Desk.h"
#include "testing/LevelTesting.h"
#include "testing/ModifierTesting.h"
#include "world/Grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

class RoomQueuesTest : public Ovra::Testing::ModifierFixture
{
protected:
    void SetUp() override
    {
        ModifierFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Room::registerLuaClass(m_state.get());
        Desk::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
        level->setGrid(SmartPtr<Grid>(new Grid(20, 20, 32, 32)));
        gameLayer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(gameLayer);
    }
    void TearDown() override
    {
        run("r = nil");
        rooms.clear();
        gameLayer = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        ModifierFixture::TearDown();
    }

    // A room set up from the description, also the Lua global "r".
    Room* make(const char* desc)
    {
        SmartPtr<Room> room(new Room());
        rooms.push_back(room);
        room->setup(eval(desc));
        m_state->getGlobal("r") = room->getLuaObject();
        return room.get();
    }

    // A desk of that name in the game layer with a queue of its own.
    Queue* addDesk(const char* name)
    {
        SmartPtr<Desk> desk(new Desk());
        desk->setName(name);
        auto queue = std::make_shared<Queue>();
        // One line of one point, built when the queue is initialised.
        queue->setup(eval("{ positions = { { { 1, 2 } } } }"));
        desk->setQueue(queue);
        Ovra::GameNode::linkAsLastChild(desk.get(), gameLayer.get());
        return queue.get();
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> gameLayer;
    std::vector<SmartPtr<Room>> rooms;
};

TEST_F(RoomQueuesTest, QueuesAreThoseOfTheNamedDesksOfTheCurrentLevel)
{
    Queue* front = addDesk("front");
    Queue* till = addDesk("till");
    Room* room = make("{ queueIn = 'front', queueOut = 'till' }");
    EXPECT_EQ(room->getQueueInName(), "front");
    EXPECT_EQ(room->queueIn(), front);
    EXPECT_EQ(room->queueOut(), till);
    m_state->getGlobal("front") = front->getLuaObject();
    m_state->getGlobal("till") = till->getLuaObject();
    EXPECT_TRUE(eval("r.queueIn == front and r.queueOut == till").toBool());
    EXPECT_TRUE(eval("r:queue('till') == till and r:queue('nowhere') == nil").toBool());

    run("r.queueIn = 'till'");
    EXPECT_EQ(room->getQueueInName(), "till");
    EXPECT_TRUE(eval("r.queueIn == till").toBool());
    run("r.queueOut = 'nowhere'");
    EXPECT_TRUE(eval("r.queueOut == nil").toBool());

    // The level is complete: each named desk's queue is initialised, a missing one skipped.
    run("r:onLevelInitialized()");
    EXPECT_EQ(till->getNumLines(), 1);
    EXPECT_EQ(front->getNumLines(), 0);

    currentLevel = nullptr;
    EXPECT_EQ(Room::queue("till"), nullptr);
    run("front = nil till = nil");
}

} // namespace
} // namespace Cuv
