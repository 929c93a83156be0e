// A fixture for walks: a test level with a 10 x 10 grid of 20-pixel cells and its task system,
// characters that note their animations and walk hooks, and queues of point positions.
#pragma once

#include "actors/Character.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "actors/QueueTask.h"
#include "actors/WalkToTask.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "sprites/Animation.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/Grid.h"

#include <memory>
#include <string>
#include <vector>

namespace Cuv::Testing {

// Keeps its queue spot on a walk unless leaving, as the game's characters do, and notes
// what it plays and hears: the animation's name ("default" for the default record),
// "toSpot <index>", "finished".
class Walker : public Character
{
public:
    bool shouldLeaveQueue() override { return getState() == StateLeaving; }
    void playAnimation(const Animation& record) override
    {
        if (m_replaying == 0)
            log.push_back(record.getName().empty() ? "default" : record.getName().bytes());
        Character::playAnimation(record);
    }
    // Turning replays the animation; that is no new one.
    void replayAnimation() override
    {
        ++m_replaying;
        Character::replayAnimation();
        --m_replaying;
    }
    void onWalkToQueueSpot(int index) override { log.push_back("toSpot " + std::to_string(index)); }
    void onWalkFinished(const Target& /*target*/) override { log.push_back("finished"); }

    std::vector<std::string> log;

private:
    int m_replaying = 0;
};

// Adds up the hero's walked distance.
class WalkLevel : public TestLevel
{
public:
    void addHeroWalkDistance(float distance) override { heroWalked.push_back(distance); }
    std::vector<float> heroWalked;
};

class WalkFixture : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Character::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        WalkToTask::registerLuaClass(m_state.get());
        QueueTask::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
        QueueSpot::registerLuaClass(m_state.get());
        QueuePosition::registerLuaClass(m_state.get());
        level = Ovra::SmartPtr<WalkLevel>(new WalkLevel());
        currentLevel = level;
        grid = Ovra::SmartPtr<Grid>(new Grid(10, 10, 20, 20));
        level->setGrid(grid);
        tasks = level->createTaskSystem();
        // The task system's callbacks, so that none is reported missing.
        run("function taskSystem:onTaskStart() end function taskSystem:onTaskFinish() end "
            "function taskSystem:onTaskCancel() end");
        walker = makeWalker(10.0f, 10.0f);
        m_state->getGlobal("c") = walker->getLuaObject();
    }
    void TearDown() override
    {
        run("c = nil");
        walkers.clear();
        walker = nullptr;
        queue.reset();
        tasks = nullptr;
        grid = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // A character of the level standing at (x, y), walking 120 pixels a second.
    Walker* makeWalker(float x, float y)
    {
        Ovra::SmartPtr<Walker> made(new Walker());
        made->setCurWalkSpeed(120.0f);
        level->addChild(made);
        made->setX(x);
        made->setY(y);
        walkers.push_back(made);
        return made.get();
    }
    // One line of point positions, front first.
    void makeQueue(const std::vector<Ovra::PointF>& points, bool autoSort)
    {
        queue = std::make_shared<Queue>();
        std::string desc = "{ positions = {{";
        for (const Ovra::PointF& at : points)
            desc += "{" + std::to_string(at.x) + ", " + std::to_string(at.y) + "},";
        desc += "}} }";
        queue->setup(eval(desc.c_str()));
        queue->setAutoSort(autoSort);
        queue->init();
    }
    const std::shared_ptr<QueuePosition>& position(int index) { return queue->getLines()[0][index]; }
    // A character standing on the position, counted as arrived there.
    Walker* queuedAt(int index)
    {
        const Ovra::PointF at = position(index)->getTarget().getWorldPos();
        Walker* made = makeWalker(at.x, at.y);
        made->setQueuePosition(position(index));
        made->occupyQueueSpot();
        return made;
    }
    // The walk, given to the character and started through the task system.
    std::shared_ptr<WalkToTask> startWalk(Character* who, const Target& to)
    {
        auto walk = std::make_shared<WalkToTask>(to, who);
        tasks->startTask(who, walk);
        return walk;
    }
    // Frames of dt until the character has no task left; the number run, or -1 past the limit.
    int walkOut(Character* who, int dt = 50, int limit = 400)
    {
        for (int frame = 0; frame < limit; ++frame) {
            if (!who->getCurrentTask())
                return frame;
            who->updateTasks(dt);
        }
        return -1;
    }
    Ovra::PointF floorOf(const Character* who) const { return who->getFloorPosition(); }

    Ovra::SmartPtr<WalkLevel> level;
    Ovra::SmartPtr<Grid> grid;
    Ovra::SmartPtr<TaskSystem> tasks;
    std::vector<Ovra::SmartPtr<Walker>> walkers;
    Walker* walker = nullptr;
    std::shared_ptr<Queue> queue;
};

} // namespace Cuv::Testing
