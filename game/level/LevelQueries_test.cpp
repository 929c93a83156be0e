// Tests of the level's queries: the name lookups, the desk serving a character, areas,
// collections, the walk queries and random points of masks.
#include "level/Level.h"

#include "actors/Character.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "kitchen/Desk.h"
#include "level/LevelTesting.h"
#include "objects/Object.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// Builds a small node tree under a game layer and checks which desk the level reports for a
// character, next to the lookups by name. SetUp gives the level an empty layer, add names and
// links nodes, and addDeskServing adds a desk with a waiting character. The spots that tie
// characters to queues are kept alive by the fixture, so a test can drop them.
class LevelQueriesTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        // The classes are registered before the level and the desks are built, so the Lua classes
        // exist by then.
        Level::registerLuaClass(m_state.get());
        Desk::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
    }
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        level = nullptr;
        layer = nullptr;
        ClassBridgeFixture::TearDown();
    }

    template <typename T> T* add(Ovra::GameNode* parent, T* child, const char* name)
    {
        child->setName(name);
        // Children are appended, so sibling order is the order of the add calls.
        Ovra::GameNode::linkAsLastChild(child, parent);
        return child;
    }

    // A desk whose one-line queue has the character standing on its second position.
    Desk* addDeskServing(Ovra::GameNode* parent, const char* name, Character* character)
    {
        Desk* desk = add(parent, new Desk(), name);
        auto queue = std::make_shared<Queue>();
        auto front = std::make_shared<QueuePosition>(PointF{0, 0}, queue.get());
        auto back = std::make_shared<QueuePosition>(PointF{0, 40}, queue.get());
        queue->addLine({front, back});
        auto spot = std::make_shared<QueueSpot>(back, character);
        back->setSpot(spot);
        // The queue does not keep the spot alive; without this reference it would be gone on
        // return and the character would not be found.
        spots.push_back(spot);
        desk->setQueue(queue);
        return desk;
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
    std::vector<std::shared_ptr<QueueSpot>> spots;
};

TEST_F(LevelQueriesTest, TheDeskForACharacterIsADirectChildOfTheGameLayer)
{
    SmartPtr<Character> waiting(new Character());
    SmartPtr<Character> other(new Character());
    // This desk has no queue, so the search must step over it without reading one.
    add(layer.get(), new Desk(), "empty");
    SpriteExt* group = add(layer.get(), new SpriteExt(), "group");
    addDeskServing(group, "nested", waiting.get());
    EXPECT_EQ(level->findDeskFor(waiting.get()), nullptr) << "a nested desk is not looked at";

    Desk* desk = addDeskServing(layer.get(), "desk", waiting.get());
    EXPECT_EQ(level->findDeskFor(waiting.get()), desk);
    EXPECT_EQ(level->findDeskFor(other.get()), nullptr);
    // The front position has no spot, yet a null character does not match it.
    EXPECT_EQ(level->findDeskFor(nullptr), nullptr);
    EXPECT_EQ(level->getDesk("nested"), group->getFirstChild()) << "the name search goes deep";
    // Desks also answer as stations, since the search goes by dynamic class.
    EXPECT_EQ(level->getStation("desk"), desk);

    // The desk, its queue and both positions stay; only the last owner of each spot goes.
    spots.clear();
    EXPECT_EQ(level->findDeskFor(waiting.get()), nullptr) << "a dropped spot leaves the queue";
    level->setGameLayer(nullptr);
    EXPECT_EQ(level->findDeskFor(waiting.get()), nullptr);
}

} // namespace
} // namespace Cuv
