// LuaTask: its steps as functions of its table, run by the task system.
#include "actors/LuaTask.h"

#include "testing/TaskSystemTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Testing::Log;

// Queues tasks written as Lua tables, lets the actor's updateTasks() drive them and compares the
// notes their functions leave. Each test goes through add() to get from script text to the C++
// task.
class LuaTaskTest : public Testing::TaskSystemFixture
{
protected:
    void SetUp() override
    {
        TaskSystemFixture::SetUp();
        LuaTask::registerLuaClass(m_state.get());
        // The factory goes under the same name that the descriptions give as their class.
        factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::_Factory>());
    }

    // The script's task for the actor a, queued.
    std::shared_ptr<LuaTask> add(const std::string& desc)
    {
        // addTask answers with the task's Lua table, and the C++ task is taken from that.
        const Ovra::LuaVar table = eval(("taskSystem:addTask(" + desc + ")").c_str());
        auto* task = dynamic_cast<LuaTask*>(table.toCppObject());
        // Null tells the caller that the table does not belong to a LuaTask; the cast of the
        // shared pointer keeps the task alive for the test.
        return task ? std::dynamic_pointer_cast<LuaTask>(task->sharedTask()) : nullptr;
    }
    // What the task's functions and the walk noted, without the actor's and task system's words.
    Log scriptLog()
    {
        Log kept;
        // rfind with position 0 can match only at the very start, so this tests for a prefix: an
        // entry beginning "a." is dropped, "walk.start" is kept.
        for (const std::string& entry : take())
            if (entry.rfind("a.", 0) != 0 && entry.rfind("ts.", 0) != 0)
                kept.push_back(entry);
        return kept;
    }
};

TEST_F(LuaTaskTest, TheTaskSystemRunsTheStepFunctions)
{
    struct Case
    {
        // Lua fields pasted in behind the class and the actor.
        const char* desc;
        bool skipping;
        int frames;
        Log noted;
        // True when the actor has no task left and nothing is pending.
        bool ended;
    };
    // Each frame passes 60. A duration of 100 is therefore still running after one frame and over
    // after three (180), and an update that returns dt > 50 is done at its first call, so "update
    // 60" is noted just once.
    const Case cases[] = {
        // Without an update of its own the class's timer rule runs.
        {"duration = 100", false, 1, {}, false},
        {"duration = 100", false, 3, {}, true},
        {"start = function(self) note('start') end, "
         "update = function(self, dt) note('update ' .. dt) return dt > 50 end, "
         "finish = function(self) note('finish') end",
         false,
         3,
         {"start", "update 60", "finish"},
         true},
        {"start = function(self) note('start') return false end, update = function() note('update') end",
         false,
         3,
         {"start"},
         true},
        {"duration = -1, start = \"function(self) note('fromText') end\"", false, 2, {"fromText"}, false},
        {"duration = -1, skip = function(self) note('skip') end", true, 3, {"skip"}, true},
        {"duration = -1", true, 3, {}, true},
        {"duration = -1, skip = function(self) note('skip') return false end", true, 2, {"skip"}, false},
        // Work elsewhere is walked to first.
        {"duration = -1, getWorkTarget = function(self) return { x = 100, y = 50 } end, "
         "start = function(self) note('start') end",
         false,
         4,
         {"walk.start", "walk.finish", "start"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        Object* a = makeActor("a");
        tasks->setSkipping(c.skipping);
        const auto task = add(std::string("{ class = 'LuaTask', actor = a, ") + c.desc + " }");
        ASSERT_TRUE(task);
        // Drops what adding the task noted, so the comparison sees the frames alone.
        take();
        for (int i = 0; i < c.frames; ++i)
            a->updateTasks(60);
        EXPECT_EQ(scriptLog(), c.noted);
        EXPECT_EQ(a->getTasks().empty() && pending() == 0, c.ended);
        // Cases with duration -1 may still be running here. They are cancelled, and their notes
        // dropped below, so that the next case starts with an empty log.
        tasks->cancelAllTasksFor(a, false);
        tasks->setSkipping(false);
        take();
    }
}

TEST_F(LuaTaskTest, ACancelCallsTheScriptsCancelOnce)
{
    Object* a = makeActor("a");
    add("{ class = 'LuaTask', actor = a, duration = -1, cancel = function(self) note('cancel ' .. "
        "self.duration) end }");
    // One frame gets the task started, so the cancel meets a running task.
    a->updateTasks(16);
    take();
    tasks->cancelAllTasksFor(a, false);
    // The second cancel must not reach the script again. The single entry also shows that self is
    // the task's table, since -1 is read from self.duration.
    tasks->cancelAllTasksFor(a, false);
    EXPECT_EQ(scriptLog(), (Log{"cancel -1"}));
}

TEST_F(LuaTaskTest, ClicksAndTheMouseOverObjectComeFromTheScript)
{
    Object* a = makeActor("a");
    // These tasks have no actor and are never updated; the test calls their methods directly.
    const auto clicked = add("{ class = 'LuaTask', click = function(self, x, y) return x + y == 3 end, "
                             "getMouseOverObject = function(self) return a end }");
    const auto plain = add("{ class = 'LuaTask', getMouseOverObject = function(self) return {} end }");
    EXPECT_TRUE(clicked->click(1.0f, 2.0f));
    EXPECT_FALSE(clicked->click(1.0f, 1.0f));
    EXPECT_FALSE(plain->click(1.0f, 2.0f));
    EXPECT_EQ(clicked->getMouseOverObject().get(), a);
    EXPECT_EQ(plain->getMouseOverObject().get(), nullptr);
    EXPECT_FALSE(plain->getWorkTarget().isValid());
}

} // namespace
} // namespace Cuv
