// RoomStatistics and ShiftStatistics: loading, saving and merging the records, and what scripts
// see of them.
#include "player/RoomStatistics.h"

#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::LuaVar;

// Checks how room and shift records are loaded from Lua tables, written back, merged and shown to
// scripts. The fixture registers both Lua classes on its state before a test runs. Tests build
// their input by evaluating Lua text and read results from the C++ fields, or through the globals
// r and s, which are cleared before the base tears down.
class StatisticsRecordTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        RoomStatistics::registerLuaClass(m_state.get());
        ShiftStatistics::registerLuaClass(m_state.get());
    }
    void TearDown() override
    {
        run("r = nil; s = nil");
        ClassBridgeFixture::TearDown();
    }
};

TEST_F(StatisticsRecordTest, CompletedLevelReadsAnyValueButFalse)
{
    struct Case
    {
        const char* table;
        int completed;
    };
    // Each record starts at 1, so a value that is ignored can be told from one that is read. A
    // missing entry and false keep the 1, '2.5' is converted and cut to 2, and true and 'x' are no
    // numbers and give 0.
    const Case cases[] = {{"{completedLevel = true}", 0},  {"{completedLevel = 2}", 2},
                          {"{completedLevel = false}", 1}, {"{}", 1},
                          {"{completedLevel = '2.5'}", 2}, {"{completedLevel = 'x'}", 0}};
    for (const Case& c : cases) {
        ShiftStatistics shift;
        shift.completedLevel = 1;
        shift.setup(eval(c.table));
        EXPECT_EQ(shift.completedLevel, c.completed) << c.table;
    }
    ShiftStatistics shift;
    // The other fields are stricter than completedLevel: the number 1 is no boolean and the text
    // '5' is no number, so both starting values stay, while 2.7 is cut to 2.
    shift.setup(eval("{foundMouse = 1, highestScore = '5', numTimesShiftFinished = 2.7}"));
    EXPECT_FALSE(shift.foundMouse);
    EXPECT_EQ(shift.highestScore, -1);
    EXPECT_EQ(shift.numTimesShiftFinished, 2);
}

TEST_F(StatisticsRecordTest, ARoomReadsAtMostFourShiftsAndSavesAllFour)
{
    RoomStatistics six;
    six.setup(eval(
        "{sh = {{highestScore = 1}, {highestScore = 2}, {highestScore = 3}, {highestScore = 4},"
        " {highestScore = 5}, {highestScore = 6}}, seenIntroductionObjects = {'b', 'a', k = 'c', 'a'}}"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(six.shiftStats[i].highestScore, i + 1);
    // The named entry is the list's own field, not one of its names.
    EXPECT_EQ(six.seenIntroductionObjects, (std::set<Ovra::utf8string>{"a", "b"}));

    RoomStatistics two;
    // With only two entries stored, the third and fourth shifts keep their starting values, a
    // score of -1 and a count of 0.
    two.setup(eval("{sh = {{foundMouse = true}, {completedLevel = 2}}}"));
    EXPECT_TRUE(two.shiftStats[0].foundMouse);
    EXPECT_EQ(two.shiftStats[1].completedLevel, 2);
    EXPECT_EQ(two.shiftStats[2].highestScore, -1);
    EXPECT_EQ(two.shiftStats[3].numTimesShiftFinished, 0);

    LuaVar table = LuaVar::newTable(m_state.get());
    six.save(table);
    // Publishing the saved table lets a script check its shape, including the sorted order of the
    // names.
    m_state->getGlobal("r") = table;
    EXPECT_TRUE(eval("#r.sh == 4 and r.sh[4].highestScore == 4 and r.sh[1].foundMouse == false and "
                     "r.sh[1].numTimesShiftFinished == 0 and r.sh[1].completedLevel == 0 and "
                     "table.concat(r.seenIntroductionObjects, ',') == 'a,b'")
                    .toBool());
}

TEST_F(StatisticsRecordTest, MergingKeepsTheBestOfEachShiftAndEveryIntroduction)
{
    // Each value is judged on its own, so the result can mix both sides: the score 120 is ours,
    // while the count 5 and the completed level 2 are theirs.
    RoomStatistics ours, theirs;
    ours.shiftStats[1] = ShiftStatistics();
    ours.shiftStats[1].highestScore = 120;
    ours.shiftStats[1].numTimesShiftFinished = 3;
    ours.shiftStats[1].completedLevel = 1;
    theirs.shiftStats[1].foundMouse = true;
    theirs.shiftStats[1].highestScore = 90;
    theirs.shiftStats[1].numTimesShiftFinished = 5;
    theirs.shiftStats[1].completedLevel = 2;
    // Our score for this shift is still the starting -1, so any real score wins.
    theirs.shiftStats[3].highestScore = 7;
    ours.seenIntroductionObjects = {"a"};
    theirs.seenIntroductionObjects = {"b"};
    ours.merge(theirs);
    const ShiftStatistics& merged = ours.shiftStats[1];
    EXPECT_TRUE(merged.foundMouse);
    EXPECT_EQ(merged.highestScore, 120);
    EXPECT_EQ(merged.numTimesShiftFinished, 5);
    EXPECT_EQ(merged.completedLevel, 2);
    EXPECT_EQ(ours.shiftStats[3].highestScore, 7);
    EXPECT_EQ(ours.seenIntroductionObjects, (std::set<Ovra::utf8string>{"a", "b"}));
}

TEST_F(StatisticsRecordTest, ScriptsReadAShiftsTwoPropertiesAndNothingOfTheRoom)
{
    RoomStatistics room;
    room.shiftStats[0].foundMouse = true;
    room.shiftStats[0].highestScore = 300;
    m_state->getGlobal("r") = room.getLuaObject();
    m_state->getGlobal("s") = room.shiftStats[0].getLuaObject();
    EXPECT_TRUE(eval("s.foundMouse == true and s.highestScore == 300").toBool());
    // The room's class adds no members, so the same names that work on a shift give nil here.
    EXPECT_TRUE(eval("r.foundMouse == nil and r.highestScore == nil").toBool());
    // The write runs without an error but does not reach the C++ field.
    run("s.highestScore = 1");
    EXPECT_EQ(room.shiftStats[0].highestScore, 300);

    // A copy is an object of its own.
    ShiftStatistics copy(room.shiftStats[0]);
    EXPECT_EQ(copy.highestScore, 300);
    EXPECT_FALSE(copy.getLuaObject() == room.shiftStats[0].getLuaObject());
}

} // namespace
} // namespace Cuv
