// A fixture for the task protocol tests: a real interpreter and a test level with its task
// system, tasks that note their own steps, a walk that arrives after a number of frames, and
// script callbacks on actors and the task system that note theirs in the same log.
#pragma once

#include "lua/LuaWrapper.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierHost.h"
#include "objects/Object.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/Target.h"

#include <memory>
#include <string>
#include <vector>

namespace Cuv::Testing {

using Log = std::vector<std::string>;

// A task whose steps go into the log as "<name>.start", ".finish" and ".cancel".
class LoggedTask : public Task
{
public:
    LoggedTask(Log* log, std::string name, int duration = 0)
        : Task(duration), m_log(log), m_name(std::move(name))
    {}

    bool taskStart() override
    {
        m_log->push_back(m_name + ".start");
        return startResult;
    }
    void taskFinish() override { m_log->push_back(m_name + ".finish"); }
    void taskCancel() override { m_log->push_back(m_name + ".cancel"); }
    Target getWorkTarget() const override { return target; }

    bool startResult = true;
    Target target = Target::nowhere();

private:
    Log* m_log;
    std::string m_name;
};

// The walk to a target: done after its number of frames, when it puts its actor there.
class FakeWalk : public LoggedTask
{
public:
    FakeWalk(Log* log, const Target& to, int frames) : LoggedTask(log, "walk", -1), m_to(to), m_frames(frames)
    {}

    bool taskUpdate(int /*dt*/) override { return ++m_walked >= m_frames; }
    void taskFinish() override
    {
        LoggedTask::taskFinish();
        if (auto* object = dynamic_cast<Object*>(getActor())) {
            object->setX(m_to.getWorldPos().x);
            object->setY(m_to.getWorldPos().y);
        }
    }

private:
    Target m_to;
    int m_frames;
    int m_walked = 0;
};

class TaskSystemFixture : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        factory->registerSharedFactory("Task", std::make_shared<Task::_Factory>());
        Ovra::modifierHost().objectFactory = factory.get();
        level = Ovra::SmartPtr<TestLevel>(new TestLevel());
        currentLevel = level;
        tasks = level->createTaskSystem();
        tasks->setWalkFactory({[this](const Target& to, Actor*) {
                                   auto walk = std::make_shared<FakeWalk>(&log, to, walkFrames);
                                   ++walksMade;
                                   return walk;
                               },
                               [](Task* task) { return dynamic_cast<FakeWalk*>(task) != nullptr; }});
        Ovra::pushWrapper(m_state.get(),
                          std::function<void(Ovra::utf8string)>(
                              [this](const Ovra::utf8string& entry) { log.push_back(entry.bytes()); }));
        m_state->getGlobal("note").popAssign();
        // watch(object, who, names...) makes each callback note "<who>.<name>" and then run the
        // class's own; the task system's three callbacks note themselves, and the start is
        // vetoed while vetoStart is set.
        run("function watch(object, who, ...)"
            "  for _, name in ipairs{...} do"
            "    object[name] = function(self, task, ...)"
            "      note(who .. '.' .. name)"
            "      local default = getmetatable(self)[name]"
            "      if default then return default(self, task, ...) end"
            "    end"
            "  end "
            "end "
            "function watchTaskSystem()"
            "  taskSystem.onTaskStart = function(self, task) note('ts.onTaskStart') return vetoStart end"
            "  taskSystem.onTaskFinish = function(self, task) note('ts.onTaskFinish') end"
            "  taskSystem.onTaskCancel = function(self, task) note('ts.onTaskCancel') end "
            "end "
            "watchTaskSystem()");
    }
    void TearDown() override
    {
        made.clear();
        tasks = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        Ovra::modifierHost().objectFactory = nullptr;
        factory.reset();
        run("watch, watchTaskSystem, note, vetoStart = nil, nil, nil, nil");
        ClassBridgeFixture::TearDown();
    }

    // An object of the level at (x, y), also the Lua global of its name, with its callbacks
    // noted under that name.
    Object* makeActor(const char* name, float x = 0.0f, float y = 0.0f)
    {
        Ovra::SmartPtr<Object> actor(new Object());
        actor->setName(name);
        actor->setX(x);
        actor->setY(y);
        level->addChild(actor);
        made.push_back(actor);
        m_state->getGlobal(name) = actor->getLuaObject();
        run((std::string("watch(") + name + ", '" + name +
             "', 'onTaskAssigned', 'onTaskStart', 'onTaskFinishing', 'onTaskFinished', "
             "'onTaskCancel')")
                .c_str());
        return actor.get();
    }
    // A noted task, given to the actor (queued unassigned without one).
    std::shared_ptr<LoggedTask> queue(Actor* actor, const char* name = "task", int duration = 0)
    {
        auto task = std::make_shared<LoggedTask>(&log, name, duration);
        if (actor)
            actor->addTask(task);
        else
            tasks->addTask(task);
        return task;
    }
    // The log since the last call.
    Log take() { return std::exchange(log, {}); }
    int running() const { return tasks->getRunningTasks().size(); }
    int pending() const { return tasks->getPendingTasks().size(); }

    std::unique_ptr<Ovra::ObjectFactory> factory;
    Ovra::SmartPtr<TestLevel> level;
    Ovra::SmartPtr<TaskSystem> tasks;
    std::vector<Ovra::SmartPtr<Object>> made;
    Log log;
    int walkFrames = 2;
    int walksMade = 0;
};

} // namespace Cuv::Testing
