// Tests of the actor side as far as it stands: the task system an actor is tied to, its lock,
// task actors that die, the task system's queue and searches, and the Lua globals the level
// keeps for its task system and hero.
#include "actors/Actor.h"

#include "actors/Character.h"
#include "actors/TaskTesting.h"
#include "level/LevelTesting.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Notes the tasks it hears of before they are queued.
class NotedObject : public Object
{
public:
    void onTaskAdded(Task* task) override
    {
        added.push_back(task);
        queuedWhenAdded.push_back(getTaskSystem()->getPendingTasks().size());
    }
    std::vector<Task*> added;
    std::vector<int> queuedWhenAdded;
};

class ActorTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Character::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    SmartPtr<Testing::TestLevel> level;
};

TEST_F(ActorTest, ActorsKeepTheTaskSystemOfTheirLevelWeakly)
{
    const SmartPtr<Object> before(new Object());
    SmartPtr<TaskSystem> taskSystem = level->createTaskSystem();
    EXPECT_EQ(Level::getCurrentTaskSystem(), taskSystem.get());
    EXPECT_TRUE(eval("taskSystem ~= nil and getmetatable(taskSystem) == getClass('TaskSystem')").toBool());
    EXPECT_EQ(taskSystem->getName(), Ovra::utf8string("TASKSYSTEM"));
    const SmartPtr<Object> after(new Object());
    EXPECT_EQ(before->getTaskSystem(), nullptr);
    EXPECT_EQ(after->getTaskSystem(), taskSystem.get());
    // A copy is an actor of the level current when it is made.
    const SmartPtr<Object> copy(new Object(*before));
    EXPECT_EQ(copy->getTaskSystem(), taskSystem.get());

    // A new task system replaces the level's; the old one dies with its last holder.
    level->createTaskSystem();
    EXPECT_NE(Level::getCurrentTaskSystem(), taskSystem.get());
    EXPECT_EQ(after->getTaskSystem(), taskSystem.get());
    taskSystem = nullptr;
    EXPECT_EQ(after->getTaskSystem(), nullptr);
    EXPECT_EQ(after->updateTasks(16), 16);
}

TEST_F(ActorTest, LockHoldersNestAndTheLastOneFrees)
{
    const SmartPtr<Object> object(new Object());
    {
        const Ovra::LockHolder first = object->lock();
        const Ovra::LockHolder second = object->lock();
        EXPECT_TRUE(first.isHeld() && second.isHeld());
        EXPECT_EQ(object->getLockable()->getLockCount(), 2);
    }
    EXPECT_EQ(object->getLockable()->getLockCount(), 0);
}

TEST_F(ActorTest, TaskLosesItsActorWhenTheActorGoes)
{
    auto task = std::make_shared<Task>();
    EXPECT_EQ(task->getActor(), nullptr);
    {
        const SmartPtr<Object> actor(new Object());
        task->setActor(actor.get());
        EXPECT_EQ(task->getActor(), actor.get());
    }
    EXPECT_EQ(task->getActor(), nullptr);
}

TEST_F(ActorTest, QueueingTellsTheActorFirstAndIgnoresNothing)
{
    const SmartPtr<TaskSystem> taskSystem = level->createTaskSystem();
    const SmartPtr<NotedObject> actor(new NotedObject());
    auto own = std::make_shared<Task>();
    own->setActor(actor.get());
    auto unassigned = std::make_shared<Task>();
    taskSystem->addTask(own);
    taskSystem->addTask(nullptr);
    taskSystem->addTask(unassigned);
    ASSERT_EQ(taskSystem->getPendingTasks().size(), 2);
    EXPECT_EQ(taskSystem->getPendingTasks()[0], own);
    EXPECT_EQ(actor->added, (std::vector<Task*>{own.get()}));
    EXPECT_EQ(actor->queuedWhenAdded, (std::vector<int>{0}));
    EXPECT_EQ(taskSystem->findPendingTaskFor([](Task* task) { return task->getActor() == nullptr; }),
              unassigned.get());
    EXPECT_EQ(taskSystem->findRunningTaskFor([](Task*) { return true; }), nullptr);
    EXPECT_EQ(taskSystem->countTasks([](Task*) { return true; }), 2);
}

TEST_F(ActorTest, HeroGlobalFollowsTheLevelsHero)
{
    EXPECT_EQ(Level::getCurrentHero(), nullptr);
    const SmartPtr<Character> hero(new Character());
    level->setHero(hero);
    EXPECT_EQ(Level::getCurrentHero(), hero.get());
    EXPECT_TRUE(eval("hero ~= nil and getmetatable(hero) == getClass('Character') and getClass('Character').__parent == getClass('Object')").toBool());
    level->setHero(nullptr);
    EXPECT_TRUE(eval("hero == nil").toBool());
}

} // namespace
} // namespace Cuv
