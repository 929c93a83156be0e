// Tests of the entertain task: it works at a table from the table's entertain position, and
// anywhere else where the actor stands.
#include "kitchen/EntertainTask.h"

#include "testing/StaffTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::PointF;

// Sets up a table, a lamp and an entertainer, each also a Lua global, and checks the entertain
// task in two ways. The first test asks a task for its target without running it; the second hands
// one to the task system and lets frames pass until the object's callbacks have run. The lamp
// stands for any object that is not a table.
class EntertainTaskTest : public Testing::StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        build();
        table = make<Table>("class = 'Table', name = 'T', x = 400, y = 300, entertainPosition = { 440, 360 }");
        lamp = make<Object>("class = 'Object', name = 'lamp', x = 100, y = 100");
        entertainer = make<StationaryCharacter>("class = 'StationaryCharacter', name = 'e', x = 200, y = 500");
        entertainer->setStationaryActive(false);
        m_state->getGlobal("T") = table->getLuaObject();
        m_state->getGlobal("lamp") = lamp->getLuaObject();
        m_state->getGlobal("e") = entertainer->getLuaObject();
    }
    void TearDown() override
    {
        // The level callbacks are set on the class, not on one object, so they are taken off here
        // to keep them from outlasting the test.
        run("T, lamp, e, seen = nil, nil, nil, nil; getClass('CuvLevel').onWorkStart = nil; "
            "getClass('CuvLevel').onWorkFinish = nil");
        StaffFixture::TearDown();
    }

    Table* table = nullptr;
    Object* lamp = nullptr;
    StationaryCharacter* entertainer = nullptr;
};

TEST_F(EntertainTaskTest, TheWorkTargetIsTheTablesEntertainPosition)
{
    struct Case
    {
        const char* desc;
        bool valid;
    };
    // Only the table gives a valid target. The lamp fails the cast to Table, and a task without a
    // target has nothing to cast.
    for (const Case& c : {Case{"{ class = 'EntertainTask', target = T }", true},
                          Case{"{ class = 'EntertainTask', target = lamp }", false},
                          Case{"{ class = 'EntertainTask' }", false}}) {
        const std::shared_ptr<EntertainTask> task = makeTask<EntertainTask>(c.desc);
        ASSERT_NE(task, nullptr) << c.desc;
        const Target target = task->getWorkTarget();
        EXPECT_EQ(target.isValid(), c.valid) << c.desc;
        if (c.valid) {
            EXPECT_EQ(target.getWorldPos(), (PointF{440, 360})) << c.desc;
        }
    }
    // Read when asked: a moved position counts.
    run("T.entertainPosition = { 300, 360 }");
    EXPECT_EQ(makeTask<EntertainTask>("{ class = 'EntertainTask', target = T }")->getWorkTarget().getWorldPos(),
              (PointF{300, 360}));
}

TEST_F(EntertainTaskTest, TheActorWalksThereAndTheObjectsWorkCallbacksRun)
{
    struct Case
    {
        const char* target;
        PointF at;
    };
    // At a table, from its entertain position; at anything else, where the actor stands.
    for (const Case& c : {Case{"T", {440, 360}}, Case{"lamp", {200, 500}}}) {
        // Each case starts from the same place, since the table case leaves the entertainer at
        // (440, 360).
        entertainer->setLocation(200, 500);
        // The object's callbacks write to "seen": first whether the task's actor is the
        // entertainer, then the word "finish". Two entries therefore mean that the work has both
        // started and ended.
        run(("seen = {}; getClass('CuvLevel').onWorkStart = function() return false end;"
             "getClass('CuvLevel').onWorkFinish = function() end;"
             "local object = " +
             std::string(c.target) +
             ";"
             "function object:onWorkStart(task) table.insert(seen, task.actor == e) return true end;"
             "function object:onWorkUpdate() return true end;"
             "function object:onWorkFinish(task) table.insert(seen, 'finish') end;"
             "taskSystem:addTask({ class = 'EntertainTask', actor = e, target = " +
             c.target + " })")
                .c_str());
        // Stops as soon as both entries are there. The limit of 40 rounds lets work that does not
        // end fail the check below instead of hanging the test.
        for (int i = 0; i < 40 && eval("#seen < 2").toBool(); ++i)
            frames(1, 100);
        EXPECT_EQ(eval("tostring(seen[1]) .. ' ' .. tostring(seen[2])").toString(), "true finish") << c.target;
        // For the lamp this is the starting place (200, 500), not the lamp's own (100, 100).
        EXPECT_EQ(entertainer->getFloorPosition(), c.at) << c.target;
        run((std::string(c.target) + ".onWorkStart = nil; " + c.target + ".onWorkUpdate = nil; " + c.target +
             ".onWorkFinish = nil")
                .c_str());
    }
}

} // namespace
} // namespace Cuv
