// Tests of the station with its characters: the capacity answers, the lists and the order of
// every announcement to the character, the station and the level, leaving with exit positions,
// the station animation, the work callbacks, the click's "addToStationTask" and the hit test
// over occupants.
#include "actors/Station.h"

#include "testing/StationTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using StationTest = Testing::StationFixture;
using Testing::RecordingCharacter;

TEST_F(StationTest, ANewStationTakesNoTasksAndRoomForOne)
{
    EXPECT_FALSE(station->isAcceptingTasks());
    EXPECT_EQ(station->getMaxOccupants(), 1);
    EXPECT_TRUE(station->isWorkDone());
    // Checks the binding as well as the object: the script table must have the class "Station" as
    // its metatable, and that class must have "Object" as its parent.
    EXPECT_TRUE(eval("st.isStation == true and getmetatable(st) == getClass('Station')").toBool());
    EXPECT_TRUE(eval("getClass('Station').__parent == getClass('Object')").toBool());
    // Index 0 is already past the end of an empty list, and -1 lies before its start; both reach
    // the script as nil.
    EXPECT_TRUE(eval("st:getOccupant(0) == nil and st:getOccupant(-1) == nil").toBool());
}

TEST_F(StationTest, CapacityAnswers)
{
    struct Case
    {
        const char* name;
        const char* script;    // run on a fresh station "st" with characters a, b, c
        const char* expected;  // must be true afterwards
    };
    // In "no room, but counted" a and b are found in the lists although the total of 2 exceeds the
    // maximum of 0, so just c sees a full station. "Three at a station for one" shows that place
    // does not check for room. Arguments that are not characters leave the counts at zero.
    const Case cases[] = {
        {"new", "", "st:canPlace(a) and st:canPlace(b) and st.totalOccupants == 0 and not st:isFullyOccupiedFor(a)"},
        {"one incoming", "st:comeIn(a)",
         "not st:isFullyOccupiedFor(a) and st:isFullyOccupiedFor(b) and st:canPlace(a) and not st:canPlace(b) "
         "and st.totalOccupants == 1 and st.numIncoming == 1 and st.numOccupants == 0"},
        {"one placed", "st:place(a)",
         "not st:isFullyOccupiedFor(a) and st:isFullyOccupiedFor(b) and st.numOccupants == 1"},
        {"no room at all", "st:setMaxOccupants(0)",
         "st:isFullyOccupiedFor(a) and st:isFullyOccupiedFor(b) and not st:canPlace(a) and st.maxOccupants == 0"},
        {"no room, but counted", "st:comeIn(a); st:place(b); st:setMaxOccupants(0)",
         "not st:isFullyOccupiedFor(a) and not st:isFullyOccupiedFor(b) and st:isFullyOccupiedFor(c) "
         "and st.totalOccupants == 2"},
        {"three at a station for one", "st:place(a); st:place(b); st:place(c)",
         "st.numOccupants == 3 and st:getOccupant(2) == c and st:getOccupant(3) == nil and st:isFullyOccupiedFor(level) == true"},
        {"room for two", "st:setMaxOccupants(2); st:comeIn(a)", "st:canPlace(b) and not st:isFullyOccupiedFor(b)"},
        {"not characters", "st:comeIn(5); st:place({}); st:place(level); st:comeIn(nil)", "st.totalOccupants == 0"},
    };
    for (const Case& k : cases) {
        // A new station for each case keeps the lists and the maximum of one case out of the next.
        station = makeStation("st");
        run(k.script);
        EXPECT_TRUE(eval(k.expected).toBool()) << k.name;
    }
}

TEST_F(StationTest, ALockedStationPlacesNobody)
{
    // With room for five, a refusal below can come from the lock alone.
    station->setMaxOccupants(5);
    {
        const Ovra::LockHolder held = station->lock();
        EXPECT_FALSE(station->canPlace(a));
        // Placing ignores the lock, so b becomes an occupant. canPlace still refuses b, because
        // the lock is asked before the lists.
        station->place(b);
        EXPECT_FALSE(station->canPlace(b));
    }
    // The holder went out of scope with the block above, which released the lock. One occupant out
    // of five leaves room for a.
    EXPECT_TRUE(station->canPlace(a));
}

TEST_F(StationTest, RepeatedArrivalsAnnounceOnce)
{
    // The handlers sit on the character's own table and count how often each announcement reaches
    // it.
    run("count = { come = 0, enter = 0 }\n"
        "function a:onComeToStation() count.come = count.come + 1 end\n"
        "function a:onEnterStation() count.enter = count.enter + 1 end");
    run("st:comeIn(a); st:comeIn(a)");
    EXPECT_EQ(station->getNumIncoming(), 1);
    // The first place moves a out of incoming. The second place and the late comeIn both find it
    // among the occupants and return before announcing anything.
    run("st:place(a); st:place(a); st:comeIn(a)");
    EXPECT_EQ(station->getNumIncoming(), 0);
    EXPECT_EQ(station->getNumOccupants(), 1);
    EXPECT_TRUE(eval("count.come == 1 and count.enter == 1").toBool());
    // Placed without coming first.
    run("st:place(b)");
    // The station has room for one, yet b goes in behind a at index 1.
    EXPECT_EQ(station->getOccupant(1), b);
    run("count = nil");
}

TEST_F(StationTest, TheCharacterRemembersItsStationUntilItLeaves)
{
    // Coming in does not set the character's station. The link follows the onEnterStation and
    // onLeaveStation announcements; the station's lists do not store it.
    run("st:comeIn(a)");
    EXPECT_EQ(a->getStation(), nullptr);
    run("st:place(a)");
    EXPECT_EQ(a->getStation(), station);
    EXPECT_TRUE(eval("a.station == st").toBool());
    run("st:leave(a)");
    EXPECT_EQ(a->getStation(), nullptr);
    EXPECT_TRUE(eval("a.station == nil").toBool());
}

TEST_F(StationTest, LeavingPutsTheCharacterAtTheExitWhenBothCoordinatesArePositive)
{
    struct Case
    {
        float exitX, exitY;
        float endX, endY;
    };
    // Each row gives the exit and then the expected end position. Just the second row has both
    // coordinates above zero and moves the character to (120, 340); the others leave it at (10,
    // 20).
    const Case cases[] = {{120, 0, 10, 20}, {120, 340, 120, 340}, {-5, 340, 10, 20}, {0, 0, 10, 20}};
    for (const Case& k : cases) {
        station->setExitPos({k.exitX, k.exitY});
        a->setLocation(10, 20);
        station->place(a);
        // Defined anew for each case, and after place, so "where" holds the position seen during
        // this departure.
        run("where = nil; function st:onLeave(ch) where = { ch.x, ch.y } end");
        EXPECT_TRUE(station->leave(a));
        EXPECT_EQ(a->getX(), k.endX) << k.exitX << ", " << k.exitY;
        EXPECT_EQ(a->getY(), k.endY) << k.exitX << ", " << k.exitY;
        // Already there when the first announcement runs.
        EXPECT_TRUE(eval("where[1] == a.x and where[2] == a.y").toBool());
    }
    run("where = nil");
}

TEST_F(StationTest, LeavingHandsRelativeCharactersBackToTheGameLayer)
{
    // Made a child of the station first, so that the change of parent on leaving can be seen.
    // Positions are relative by default, which is what sends a to the layer.
    station->adoptChild(a);
    station->place(a);
    EXPECT_TRUE(station->leave(a));
    EXPECT_EQ(a->getParent(), layer.get());

    SmartPtr<Station> apart(new Station());
    // The two points are written differently on purpose of coverage: one with x and y keys, one as
    // a plain pair. Both forms must be read.
    run("desc = { characterPosRel = false, characterPos = { x = 3, y = 4 }, exitPos = { 7, 8 } }");
    apart->setup(eval("desc"));
    run("desc = nil");
    EXPECT_FALSE(apart->isCharacterPosRelative());
    EXPECT_EQ(apart->getCharacterPos(), (Ovra::PointF{3, 4}));
    EXPECT_EQ(apart->getExitPos(), (Ovra::PointF{7, 8}));
    apart->adoptChild(b);
    apart->place(b);
    EXPECT_TRUE(apart->leave(b));
    // With characterPosRel false, leaving changes the list but not the parent.
    EXPECT_EQ(b->getParent(), apart.get());
}

TEST_F(StationTest, OnlyOccupantsLeave)
{
    run("st:comeIn(a)");
    // Being on the way is not enough to leave: a fails here and keeps its place in incoming, and b
    // was not in either list.
    EXPECT_FALSE(station->leave(a));
    EXPECT_FALSE(station->leave(b));
    EXPECT_EQ(station->getNumIncoming(), 1);
    // removeOccupant says nothing and leaves incoming alone.
    run("st:place(b); st:removeOccupant(b)");
    EXPECT_EQ(station->getNumOccupants(), 0);
    // Without an onLeaveStation announcement the character still names the station, although the
    // station no longer lists it.
    EXPECT_EQ(b->getStation(), station);
    EXPECT_EQ(station->getNumIncoming(), 1);
}

TEST_F(StationTest, TheDescriptionFillsTheStationAndNotItsTable)
{
    SmartPtr<Station> made(new Station());
    // Set before setup, because the exit falls back to the floor position at that moment; the x of
    // 40 shows up in exitPos below.
    made->setX(40);
    run("desc = { stationIcon = 'chair_icon', workStartSound = 'BELL:sfx', stationAnimation = 'sit', "
        "characterPosRel = 'no' }");
    made->setup(eval("desc"));
    run("desc = nil");
    EXPECT_EQ(made->getStationIcon().bytes(), "chair_icon");
    EXPECT_EQ(made->getWorkStartSound().bytes(), "BELL:sfx");
    // The description said 'no', which is a string and not a boolean, so the default of true
    // stays.
    EXPECT_TRUE(made->isCharacterPosRelative());
    // Without an exit position, the floor position.
    EXPECT_EQ(made->getExitPos(), made->getFloorPosition());
    m_state->getGlobal("made") = made->getLuaObject();
    // stationAnimation comes from the table it was copied to, while exitPos comes from the class's
    // getter and would be nil if the table had to supply it.
    EXPECT_TRUE(eval("made.stationAnimation == 'sit' and made.exitPos.x == 40").toBool());
    // The point getters give copies.
    run("made.characterPos.x = 99; made.exitPos = { 1, 2 }");
    // Writing x = 99 changed a temporary copy, so the station keeps (0, 0). Assigning a whole
    // point, as done for exitPos, does reach the station.
    EXPECT_EQ(made->getCharacterPos(), (Ovra::PointF{0, 0}));
    EXPECT_EQ(made->getExitPos(), (Ovra::PointF{1, 2}));
    run("made = nil");
}

TEST_F(StationTest, TheStationAnimationPlaysOnThePlacedCharacter)
{
    struct Case
    {
        const char* script;
        bool plays;
        int frameTime;
    };
    // Just a string starts an animation, so nil and 5 play nothing. A missing or non-numeric frame
    // time arrives as -1, and 75.9 is cut to 75.
    const Case cases[] = {
        {"st.stationAnimation = nil", false, 0},
        {"st.stationAnimation = 5", false, 0},
        {"st.stationAnimation = 'sit'; st.stationAnimationFrameTime = nil", true, -1},
        {"st.stationAnimation = 'sit'; st.stationAnimationFrameTime = 'fast'", true, -1},
        {"st.stationAnimation = 'sit'; st.stationAnimationFrameTime = 75.9", true, 75},
    };
    for (const Case& k : cases) {
        // The same character serves all cases, so its record is emptied before each one.
        a->played.clear();
        run(k.script);
        run("st:onPlaceCharacter(a)");
        ASSERT_EQ(a->played.size(), k.plays ? 1u : 0u) << k.script;
        if (!k.plays)
            continue;
        const RecordingCharacter::Played& played = a->played[0];
        EXPECT_EQ(played.name, "sit");
        EXPECT_EQ(played.cycles, -1);
        EXPECT_EQ(played.whenFinished, Animation::Stay);
        EXPECT_EQ(played.frameTime, k.frameTime) << k.script;
        EXPECT_FALSE(played.reversed);
    }
    // Placing alone plays nothing: scripts call it from their onPlace.
    a->played.clear();
    // The station still has 'sit' from the last case, but place announces "onPlace" and not
    // "onPlaceCharacter", so nothing is played.
    station->place(a);
    EXPECT_TRUE(a->played.empty());
}

TEST_F(StationTest, WorkFinishingMarksTheWorkDone)
{
    // A new station counts its work as done; placing a character is what clears the flag, so it
    // must come before the check.
    station->place(a);
    EXPECT_FALSE(station->isWorkDone());
    // The station's work callbacks do not look at the task, so null will do here.
    EXPECT_TRUE(station->onWorkStart(nullptr));
    station->onWorkFinish(nullptr);
    EXPECT_TRUE(eval("st.workDone").toBool());
}

TEST_F(StationTest, AClickRunsAddToStationTask)
{
    struct Case
    {
        const char* script;
        bool taken;
        bool keepsSelection;
    };
    // The first two entries cannot be called and fall back to the object's click, which returns
    // false here. The last returns 1, which is true in Lua, so the click is taken and the
    // selection cleared.
    const Case cases[] = {
        {"st.addToStationTask = nil", false, true},
        {"st.addToStationTask = 'not callable'", false, true},
        {"function st:addToStationTask(...) called = select('#', ...) return false end", false, true},
        {"function st:addToStationTask(...) called = select('#', ...) return 1 end", true, false},
    };
    for (const Case& k : cases) {
        SmartPtr<Object> picked(new Object());
        // Selected again for each case, since a click that is taken clears it.
        level->setSelectedObject(picked.get());
        run(k.script);
        EXPECT_EQ(station->cpp_onClick(), k.taken) << k.script;
        EXPECT_EQ(level->getSelectedObject() == picked.get(), k.keepsSelection) << k.script;
    }
    // The handlers counted what arrived besides the station itself: the click passes no arguments.
    EXPECT_TRUE(eval("called == 0").toBool());
    run("called = nil");
}

TEST_F(StationTest, APointOverAnOccupantIsOverTheStation)
{
    // The script's isInside replaces the character's own test, so the outcome depends on x alone
    // and not on any sprite.
    run("function a:isInside(x, y) return x == 5 end");
    EXPECT_FALSE(station->isInside(5, 0));
    station->place(a);
    EXPECT_TRUE(station->isInside(5, 0));
    // The occupant says no to x = 6, and the station's own test, asked next, says no as well.
    EXPECT_FALSE(station->isInside(6, 0));
    station->leave(a);
    // The same point misses again once a has left, so the hit came from the occupant and not from
    // the station's area.
    EXPECT_FALSE(station->isInside(5, 0));
}

} // namespace
} // namespace Cuv
