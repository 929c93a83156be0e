// Tests of the object's side of the work protocol, driven by a scripted work task that calls
// the callbacks in the protocol's order: the start answers of the level script and the
// object, the work update, finish, cancel and click, the counts of work tasks, and the work
// position's getter and setter. The work character, a character, is tested with the actors.
#include "objects/Object.h"

#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/TaskTesting.h"
#include "world/Target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::SmartPtr;
using Testing::ScriptedWorkTask;

class ObjectWorkTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
        m_state->getGlobal("level") = level->getLuaObject();
        object = make("o");
    }
    void TearDown() override
    {
        tasks.clear();
        kept.clear();
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    Object* make(const char* name)
    {
        SmartPtr<Object> made(new Object());
        kept.push_back(made);
        m_state->getGlobal(name) = made->getLuaObject();
        return made.get();
    }
    // A work task at the object, known to scripts as "task".
    ScriptedWorkTask* workAt(Object* at, int duration = 0)
    {
        auto task = std::make_shared<ScriptedWorkTask>(duration);
        task->setWorkObject(at);
        tasks.push_back(task);
        m_state->getGlobal("task") = task->getLuaObject();
        return task.get();
    }

    SmartPtr<Testing::TestLevel> level;
    Object* object = nullptr;
    std::vector<SmartPtr<Object>> kept;
    std::vector<std::shared_ptr<Task>> tasks;
};

TEST_F(ObjectWorkTest, TheObjectIsAskedToStartOnlyWhenTheLevelAnswersFalse)
{
    struct Case
    {
        const char* levelAnswer;
        const char* objectScript; // defines o:onWorkStart, or nothing
        bool starts;
        int objectAsked;
    };
    const Case cases[] = {
        // Without a function of its own the object's native default lets the work start.
        {"false", "", true, 0},
        {"false", "function o:onWorkStart(t) asked = asked + 1 return false end", false, 1},
        {"false", "function o:onWorkStart(t) asked = asked + 1 end", true, 1},
        {"false", "function o:onWorkStart(t) asked = asked + 1 return 0 end", true, 1},
        {"false", "function o:onWorkStart(t) asked = asked + 1 return self:cpp_onWorkStart(t) end", true, 1},
        {"nil", "function o:onWorkStart(t) asked = asked + 1 return false end", true, 0},
        {"true", "function o:onWorkStart(t) asked = asked + 1 return false end", true, 0},
        {"0", "function o:onWorkStart(t) asked = asked + 1 return false end", true, 0},
    };
    for (const Case& c : cases) {
        run("asked = 0 o.onWorkStart = nil");
        const std::string levelScript =
            "function level:onWorkStart(t) assert(t == task) return " + std::string(c.levelAnswer) + " end";
        run(levelScript.c_str());
        run(c.objectScript);
        ScriptedWorkTask* task = workAt(object);
        EXPECT_EQ(task->startWork(), c.starts) << c.levelAnswer << " / " << c.objectScript;
        EXPECT_EQ(eval("asked").toNumber(), c.objectAsked) << c.levelAnswer << " / " << c.objectScript;
    }
    // Without a work object nothing is asked and the work does not start.
    ScriptedWorkTask* orphan = workAt(nullptr);
    EXPECT_FALSE(orphan->startWork());
}

TEST_F(ObjectWorkTest, WorkUpdateFromTheScriptEndsTheTaskOnTheThirdCall)
{
    run("calls = {} function o:onWorkUpdate(t, dt) calls[#calls + 1] = { self == o, t == task, dt }"
        "  return #calls >= 3 end");
    ScriptedWorkTask* task = workAt(object, -1);
    EXPECT_FALSE(task->updateWork(16));
    EXPECT_FALSE(task->updateWork(17));
    EXPECT_TRUE(task->updateWork(18));
    EXPECT_TRUE(eval("#calls == 3 and calls[1][1] and calls[1][2] and calls[3][3] == 18").toBool());

    // Without a script the native default answers: only the timer ends the work.
    run("o.onWorkUpdate = nil");
    ScriptedWorkTask* endless = workAt(object, -1);
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_FALSE(endless->updateWork(1000)) << frame;
    ScriptedWorkTask* timed = workAt(object, 100);
    EXPECT_FALSE(timed->updateWork(40));
    EXPECT_FALSE(timed->updateWork(40));
    EXPECT_TRUE(timed->updateWork(40));
    // No duration at all ends the work at its first update.
    EXPECT_TRUE(workAt(object)->updateWork(0));
}

TEST_F(ObjectWorkTest, WorkUpdateGivenInTheDescriptionRuns)
{
    object->setup(eval("{ onWorkUpdate = 'function(self, t, dt) return dt > 20 end' }"));
    ScriptedWorkTask* task = workAt(object, -1);
    EXPECT_FALSE(task->updateWork(20));
    EXPECT_TRUE(task->updateWork(21));
    // A value that is truthy but no function answers false, the way a failed call does.
    run("o.onWorkUpdate = 'busy'");
    EXPECT_FALSE(task->updateWork(100));
}

TEST_F(ObjectWorkTest, FinishCancelAndClickReachTheObject)
{
    run("log = {} function level:onWorkFinish(t) log[#log + 1] = 'level' end "
        "function o:onWorkFinish(t) log[#log + 1] = 'object' end "
        "function o:onWorkCancel(t) log[#log + 1] = 'cancel' end");
    ScriptedWorkTask* task = workAt(object);
    task->finishWork();
    task->cancelWork();
    EXPECT_TRUE(eval("table.concat(log, ',') == 'level,object,cancel'").toBool());

    // The native click default does not take it; a script's answer does.
    EXPECT_FALSE(task->clickWork(3.0f, 4.0f));
    run("function o:onWorkClick(t, x, y) clicked = { x, y } return x > 2 end");
    EXPECT_TRUE(task->clickWork(3.0f, 4.0f));
    EXPECT_FALSE(task->clickWork(1.0f, 4.0f));
    EXPECT_TRUE(eval("clicked[1] == 1 and clicked[2] == 4").toBool());
    EXPECT_TRUE(
        eval("o:cpp_onWorkClick(task, 9, 9) == false and o:default_onWorkUpdate(task, 5) == false").toBool());
}

TEST_F(ObjectWorkTest, CountsWorkTasksAtTheObjectAndOfTheObject)
{
    const SmartPtr<Testing::FakeTaskSystem> taskSystem(new Testing::FakeTaskSystem());
    level->setTaskSystem(taskSystem);
    Object* other = make("other");
    const auto queue = [&](const std::shared_ptr<Task>& task, Actor* actor) {
        task->setActor(actor);
        taskSystem->addTask(task);
        tasks.push_back(task);
    };
    const auto start = [&](const std::shared_ptr<Task>& task, Actor* actor) {
        task->setActor(actor);
        taskSystem->addRunning(task);
        tasks.push_back(task);
    };
    const auto work = [](Object* at) {
        auto task = std::make_shared<ScriptedWorkTask>();
        task->setWorkObject(at);
        return task;
    };
    queue(work(object), other);             // waiting at o
    start(work(object), nullptr);           // running at o
    queue(std::make_shared<Task>(), other); // a walk of the worker
    start(work(other), object);             // o working at the other object
    queue(work(other), nullptr);            // waiting at the other object

    EXPECT_TRUE(eval("o.pendingWorkTaskCount == 2 and other.pendingWorkTaskCount == 2").toBool());
    EXPECT_TRUE(eval("o.pendingWorkTaskWithCount == 1 and other.pendingWorkTaskWithCount == 1").toBool());
    EXPECT_EQ(taskSystem->findPendingTaskFor([](Task* task) { return !dynamic_cast<WorkTask*>(task); }),
              tasks[2].get());
    EXPECT_EQ(taskSystem->findRunningTaskFor([&](Task* task) { return task->getActor() == object; }),
              tasks[3].get());

    // Tasks hold their object and actor weakly: once the other object is gone nothing
    // counts for it and it performs nothing any more; o's work there still counts as o's.
    Object* const gone = other;
    kept.erase(kept.begin() + 1);
    EXPECT_EQ(tasks[0]->getActor(), nullptr);
    EXPECT_EQ(std::static_pointer_cast<WorkTask>(tasks[3])->getWorkObject(), nullptr);
    EXPECT_EQ(object->pendingWorkTaskCount(), 2);
    EXPECT_EQ(object->pendingWorkTaskWithCount(), 1);
    EXPECT_EQ(
        taskSystem->countTasks([gone](Task* task) { return TaskSystem::isWorkTaskOnObject(task, gone); }), 0);

    // Without a task system, or without a level, the counts are 0.
    level->setTaskSystem(nullptr);
    EXPECT_TRUE(eval("o.pendingWorkTaskCount == 0 and o.pendingWorkTaskWithCount == 0 and taskSystem == nil")
                    .toBool());
    currentLevel = nullptr;
    EXPECT_EQ(object->pendingWorkTaskCount(), 0);
}

TEST_F(ObjectWorkTest, HasWorkTaskLooksAtTheObjectsOwnLiveTasks)
{
    auto walk = std::make_shared<Task>();
    object->appendTask(walk);
    EXPECT_FALSE(object->hasWorkTask());
    auto work = std::make_shared<ScriptedWorkTask>();
    object->appendTask(work);
    EXPECT_TRUE(object->hasWorkTask());
    work.reset();
    EXPECT_FALSE(object->hasWorkTask());
    object->removeTask(walk.get());
    EXPECT_TRUE(object->getTasks().empty());
}

TEST_F(ObjectWorkTest, WorkPositionSetterFormsAndFreshGetterTables)
{
    struct Case
    {
        const char* value;
        PointF workPos;
    };
    const Case cases[] = {
        {"{ 5, 6 }", {5.0f, 6.0f}},           {"{ x = 7 }", {7.0f, 0.0f}}, {"{ y = 2, 9, 8 }", {9.0f, 2.0f}},
        {"{ x = 'a', y = 3 }", {0.0f, 3.0f}}, {"'left'", {0.0f, 0.0f}},    {"nil", {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        object->setWorkPos({11.0f, 12.0f});
        const std::string script = std::string("o.workPos = ") + c.value;
        run(script.c_str());
        EXPECT_EQ(object->getWorkPos(), c.workPos) << c.value;
    }
    run("o.workPos = { 5, 6 } a = o.workPos a.x = 99");
    EXPECT_TRUE(eval("o.workPos ~= o.workPos and o.workPos.x == 5 and o.workPos.y == 6").toBool());
    // The work target is a point at the work position; moving the object moves neither.
    object->setLocation(300.0f, 400.0f);
    EXPECT_TRUE(eval("o.workTarget.x == 5 and o.workTarget.y == 6 and o.workTarget ~= o").toBool());
    const Target target = object->getWorkTarget();
    EXPECT_EQ(target.getKind(), Target::point);
    EXPECT_EQ(object->getFloorPosition(), (PointF{300.0f, 400.0f}));
}

TEST_F(ObjectWorkTest, AcceptingTasksDecidesWhichTasksTheObjectTakes)
{
    Object* other = make("other");
    auto own = std::make_shared<Task>();
    own->setActor(object);
    auto foreign = std::make_shared<Task>();
    foreign->setActor(other);
    auto unassigned = std::make_shared<Task>();
    m_state->getGlobal("own") = own->getLuaObject();
    m_state->getGlobal("foreign") = foreign->getLuaObject();
    m_state->getGlobal("unassigned") = unassigned->getLuaObject();
    EXPECT_TRUE(
        eval("o:acceptsTask(own) and not o:acceptsTask(foreign) and not o:acceptsTask(unassigned)").toBool());
    run("o.acceptingTasks = false");
    EXPECT_FALSE(object->isAcceptingTasks());
    EXPECT_TRUE(eval("not o:acceptsTask(own) and o.acceptingTasks == nil").toBool());
    // The other callbacks answer their defaults.
    EXPECT_TRUE(eval("o:onTaskStart(own) == false and o:default_onTaskUpdate(own, 16) == false").toBool());
    run("o:onTaskAssigned(own) o:onTaskFinishing(own) o:onTaskFinished(own) o:onTaskCancel(own) "
        "o:cancelTasks()");
}

} // namespace
} // namespace Cuv
