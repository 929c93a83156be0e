// Tests of the station: the capacity answers, the lists and the order of every announcement
// to the character, the station, the level and the event, leaving with exit positions, the
// station animation, the work callbacks and the work-start sound on the recording audio kit,
// the click's "addToStationTask", the hit test over occupants, and the faulty-selection
// blink stepped in a scene.
#include "objects/Station.h"

#include "actors/Character.h"
#include "level/Event.h"
#include "media/ResourceSound.h"
#include "modifiers/ModifierGroup.h"
#include "resources/ResourceSection.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/SceneTestSupport.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;

// A character that records the animations it is asked to play.
class RecordingCharacter : public Character
{
public:
    // The arguments of one playNamedAnimation call, in the order they were passed.
    struct Played
    {
        std::string name;
        int cycles;
        int whenFinished;
        int frameTime;
        bool reversed;
    };
    void playNamedAnimation(const Ovra::utf8string& name, int cycles, int whenFinished, int frameTime,
                            bool reversed) override
    {
        // The base version is not called, so a test sees the request without needing real
        // animation resources.
        played.push_back({name.bytes(), cycles, whenFinished, frameTime, reversed});
    }
    std::vector<Played> played;
};

class StationTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    // The base fixture comes first because the class registrations need its Lua state, and the
    // classes must be registered before objects are handed to scripts. The game layer is set on
    // the level because leaving characters are moved to it.
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Station::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        Event::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
        currentLevel = level;
        m_state->getGlobal("level") = level->getLuaObject();
        station = makeStation("st");
        a = makeCharacter("a");
        b = makeCharacter("b");
        c = makeCharacter("c");
    }
    // The script globals go first, then the owning lists and the level, and the base fixture last,
    // so the objects are let go while the Lua state still exists. A test that makes other globals
    // clears them itself.
    void TearDown() override
    {
        run("st = nil; a = nil; b = nil; c = nil; level = nil; ev = nil; log = nil");
        stations.clear();
        characters.clear();
        currentLevel = nullptr;
        level = nullptr;
        layer = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // The list owns the station, so the returned raw pointer stays valid until TearDown. Calling
    // this again with the same name points the script global at the new station, while the old one
    // lives on in the list.
    Station* makeStation(const char* name)
    {
        SmartPtr<Station> made(new Station());
        stations.push_back(made);
        m_state->getGlobal(name) = made->getLuaObject();
        return made.get();
    }
    RecordingCharacter* makeCharacter(const char* name)
    {
        SmartPtr<RecordingCharacter> made(new RecordingCharacter());
        characters.push_back(made);
        m_state->getGlobal(name) = made->getLuaObject();
        return made.get();
    }
    // An event of the level, known to scripts as "ev".
    void giveEvent()
    {
        auto event = std::make_shared<Event>();
        level->setCurrentEvent(event);
        m_state->getGlobal("ev") = event->getLuaObject();
    }
    // Records "who:what" with the station's counts and workDone at that moment, and checks
    // that every announcement got its tables.
    void recordAnnouncements()
    {
        // Call giveEvent first if the event is to be recorded: its hooks are installed just when
        // ev exists at this moment. A comparison that fails passes false to note, which then
        // appends " BAD", so a wrong receiver, station or character breaks the expected text. The
        // hooks read the counts from st when they are called, which shows whether the lists had
        // already changed.
        run(R"(
            log = {}
            local function note(who, what, self, first, second)
                local ok = self and first
                log[#log + 1] = string.format('%s:%s occ=%d in=%d done=%s%s', who, what, st.numOccupants,
                    st.numIncoming, tostring(st.workDone), ok and '' or ' BAD')
            end
            for _, what in ipairs({ 'onComeToStation', 'onEnterStation', 'onLeaveStation' }) do
                a[what] = function(self, s) note('a', what, self == a and 1, s == st and 1) end
                level[what] = function(self, s, ch) note('level', what, self == level and s == st and 1, ch == a and 1) end
                if ev then
                    ev[what] = function(self, s, ch) note('ev', what, self == ev and s == st and 1, ch == a and 1) end
                end
            end
            for _, what in ipairs({ 'onComeIn', 'onPlace', 'onLeave', 'onLeaveCharacter' }) do
                st[what] = function(self, ch) note('st', what, self == st and 1, ch == a and 1) end
            end
        )");
    }
    // Returns the lines since the last call and empties the log. The hooks look up the global log
    // each time they write, so they go on into the new table.
    std::vector<std::string> takeLog()
    {
        std::vector<std::string> lines;
        const LuaVar log = eval("log");
        // Lua lists start at 1, and the first entry that is no string ends the loop.
        for (int i = 1; LuaVar(log[i]).isString(); ++i)
            lines.push_back(LuaVar(log[i]).toString().bytes());
        run("log = {}");
        return lines;
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
    // This pointer and the three characters below own nothing; the two lists at the end keep the
    // objects alive.
    Station* station = nullptr;
    RecordingCharacter* a = nullptr;
    RecordingCharacter* b = nullptr;
    RecordingCharacter* c = nullptr;
    std::vector<SmartPtr<Station>> stations;
    std::vector<SmartPtr<RecordingCharacter>> characters;
};

TEST_F(StationTest, ANewStationTakesNoTasksAndRoomForOne)
{
    EXPECT_FALSE(station->isAcceptingTasks());
    EXPECT_EQ(station->getMaxOccupants(), 1);
    EXPECT_TRUE(station->isWorkDone());
    EXPECT_TRUE(eval("st.isStation == true and getmetatable(st) == getClass('Station')").toBool());
    EXPECT_TRUE(eval("getClass('Station').__parent == getClass('Object')").toBool());
    // Occupants are counted from 0. A place past the end and a negative one both give nil.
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
    // Incoming characters and occupants count together against the maximum, but one who is already
    // counted never finds the station full. With a incoming, b placed and a maximum of 0, the
    // total is 2 and just c is turned away. Placing does not check the room: three placed at a
    // station for one all become occupants. The level passed as a character arrives as null, is
    // not counted, and so finds that station full.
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
        // A new station for every case, also stored in the member, so counts and limits do not
        // carry over. The characters are shared between the cases.
        station = makeStation("st");
        run(k.script);
        EXPECT_TRUE(eval(k.expected).toBool()) << k.name;
    }
}

TEST_F(StationTest, ALockedStationPlacesNobody)
{
    // With five places capacity cannot be the reason for a refusal, so the answers below depend on
    // the lock.
    station->setMaxOccupants(5);
    {
        // The lock lasts as long as this holder, and the inner block ends it before the last
        // check.
        const Ovra::LockHolder held = station->lock();
        EXPECT_FALSE(station->canPlace(a));
        station->place(b);
        // Having been passed to place does not help b while the lock is held.
        EXPECT_FALSE(station->canPlace(b));
    }
    EXPECT_TRUE(station->canPlace(a));
}

TEST_F(StationTest, RepeatedArrivalsAnnounceOnce)
{
    // The counters are raised by functions set on a itself, so they count what the character is
    // told and not how often the station was called.
    run("count = { come = 0, enter = 0 }\n"
        "function a:onComeToStation() count.come = count.come + 1 end\n"
        "function a:onEnterStation() count.enter = count.enter + 1 end");
    run("st:comeIn(a); st:comeIn(a)");
    EXPECT_EQ(station->getNumIncoming(), 1);
    // The first place moves a from incoming to the occupants. The second place and the late comeIn
    // find it there and change nothing, so incoming stays 0 and the counters stay at 1.
    run("st:place(a); st:place(a); st:comeIn(a)");
    EXPECT_EQ(station->getNumIncoming(), 0);
    EXPECT_EQ(station->getNumOccupants(), 1);
    EXPECT_TRUE(eval("count.come == 1 and count.enter == 1").toBool());
    // Placed without coming first.
    run("st:place(b)");
    // Index 1, behind a, although the maximum is still 1.
    EXPECT_EQ(station->getOccupant(1), b);
    run("count = nil");
}

TEST_F(StationTest, AnnouncementsRunInOrderAfterTheListsChanged)
{
    // Must come before recordAnnouncements, which hooks the event if there is one.
    giveEvent();
    recordAnnouncements();
    run("st:comeIn(a)");
    // The order is character, station, level, event. All four already see a as incoming, and
    // coming alone leaves workDone true.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "a:onComeToStation occ=0 in=1 done=true",
                             "st:onComeIn occ=0 in=1 done=true",
                             "level:onComeToStation occ=0 in=1 done=true",
                             "ev:onComeToStation occ=0 in=1 done=true",
                         }));
    run("st:place(a)");
    // The counts change before the first announcement, but workDone turns false between the
    // station's onPlace and the level's onEnterStation. The character and the station therefore
    // still see the old value.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "a:onEnterStation occ=1 in=0 done=true",
                             "st:onPlace occ=1 in=0 done=true",
                             "level:onEnterStation occ=1 in=0 done=false",
                             "ev:onEnterStation occ=1 in=0 done=false",
                         }));
    // Leaving is told neither to the level nor to the event.
    run("st:leave(a)");
    // Here the station speaks first and last, with the character between. Leaving does not touch
    // workDone, which stays false as placing left it.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "st:onLeave occ=0 in=0 done=false",
                             "a:onLeaveStation occ=0 in=0 done=false",
                             "st:onLeaveCharacter occ=0 in=0 done=false",
                         }));
}

TEST_F(StationTest, LevelAndEventEntriesHoldingFalseOrNothingAreSkipped)
{
    recordAnnouncements();
    // One entry holds false and the other nil, and both must be passed over without a Lua error.
    // There is no event yet, so this part also covers a level without one.
    run("level.onComeToStation = false; level.onEnterStation = nil");
    run("st:comeIn(a); st:place(a)");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "a:onComeToStation occ=0 in=1 done=true",
                             "st:onComeIn occ=0 in=1 done=true",
                             "a:onEnterStation occ=1 in=0 done=true",
                             "st:onPlace occ=1 in=0 done=true",
                         }));
    giveEvent();
    // With the recording functions removed, the station answers with its class defaults, which log
    // nothing. The character b was never given hooks, so what is logged below can come from the
    // event alone.
    run("st.onComeIn = nil; st.onPlace = nil");
    run("ev.onComeToStation = false; ev.onEnterStation = function(self, s, ch) log[#log + 1] = 'ev' end");
    run("st:comeIn(b); st:place(b)");
    // The event's onComeToStation holds false, so the one line comes from placing b.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"ev"}));
}

TEST_F(StationTest, TheCharacterRemembersItsStationUntilItLeaves)
{
    run("st:comeIn(a)");
    // An incoming character does not belong to the station yet; the link is made by place and
    // cleared by leave.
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
    // Zero does not count as positive: with an exit of (120, 0) the character stays at (10, 20),
    // and with (120, 340) it moves there. One coordinate that fails is enough to ignore the whole
    // exit, so x alone is never applied.
    const Case cases[] = {{120, 0, 10, 20}, {120, 340, 120, 340}, {-5, 340, 10, 20}, {0, 0, 10, 20}};
    for (const Case& k : cases) {
        station->setExitPos({k.exitX, k.exitY});
        // Put back for each case, since the second one really moves the character.
        a->setLocation(10, 20);
        station->place(a);
        // onLeave is the first announcement of leaving, so the place it notes shows whether the
        // move came before it.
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
    // A new station is relative, which makes the character its child while there; leave must then
    // give it another parent.
    station->adoptChild(a);
    station->place(a);
    EXPECT_TRUE(station->leave(a));
    EXPECT_EQ(a->getParent(), layer.get());

    SmartPtr<Station> apart(new Station());
    // Points are accepted both with named coordinates and as a plain pair. The false for
    // characterPosRel is what makes this station differ from the fixture's.
    run("desc = { characterPosRel = false, characterPos = { x = 3, y = 4 }, exitPos = { 7, 8 } }");
    apart->setup(eval("desc"));
    run("desc = nil");
    EXPECT_FALSE(apart->isCharacterPosRelative());
    EXPECT_EQ(apart->getCharacterPos(), (Ovra::PointF{3, 4}));
    EXPECT_EQ(apart->getExitPos(), (Ovra::PointF{7, 8}));
    apart->adoptChild(b);
    apart->place(b);
    EXPECT_TRUE(apart->leave(b));
    // With absolute positions leave does not touch the parent, so b stays under the node that
    // adopted it.
    EXPECT_EQ(b->getParent(), apart.get());
}

TEST_F(StationTest, OnlyOccupantsLeave)
{
    run("st:comeIn(a)");
    // Coming in is not enough to leave: a is still incoming and b is unknown here. Both get false,
    // and a keeps its place among the incoming.
    EXPECT_FALSE(station->leave(a));
    EXPECT_FALSE(station->leave(b));
    EXPECT_EQ(station->getNumIncoming(), 1);
    // removeOccupant says nothing and leaves incoming alone.
    run("st:place(b); st:removeOccupant(b)");
    EXPECT_EQ(station->getNumOccupants(), 0);
    // Unlike leave, removeOccupant does not clear the character's own link, so b still names a
    // station that no longer lists it.
    EXPECT_EQ(b->getStation(), station);
    EXPECT_EQ(station->getNumIncoming(), 1);
}

TEST_F(StationTest, TheDescriptionFillsTheStationAndNotItsTable)
{
    SmartPtr<Station> made(new Station());
    // An x other than 0 makes the fallback for the exit recognisable: the 40 read from exitPos
    // below comes from the station's own position.
    made->setX(40);
    // The string 'no' does not switch relative positions off; the station stays relative, as the
    // check below shows.
    run("desc = { stationIcon = 'chair_icon', workStartSound = 'BELL:sfx', stationAnimation = 'sit', "
        "characterPosRel = 'no' }");
    made->setup(eval("desc"));
    run("desc = nil");
    EXPECT_EQ(made->getStationIcon().bytes(), "chair_icon");
    EXPECT_EQ(made->getWorkStartSound().bytes(), "BELL:sfx");
    EXPECT_TRUE(made->isCharacterPosRelative());
    // Without an exit position, the floor position.
    EXPECT_EQ(made->getExitPos(), made->getFloorPosition());
    m_state->getGlobal("made") = made->getLuaObject();
    EXPECT_TRUE(eval("made.stationAnimation == 'sit' and made.exitPos.x == 40").toBool());
    // The point getters give copies.
    run("made.characterPos.x = 99; made.exitPos = { 1, 2 }");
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
    // An animation that is no string plays nothing, and the number 5 is not turned into a name. A
    // frame time that is missing or no number is passed on as -1, and a fraction is cut off, so
    // 75.9 becomes 75. The frame time of the two silent cases is never compared.
    const Case cases[] = {
        {"st.stationAnimation = nil", false, 0},
        {"st.stationAnimation = 5", false, 0},
        {"st.stationAnimation = 'sit'; st.stationAnimationFrameTime = nil", true, -1},
        {"st.stationAnimation = 'sit'; st.stationAnimationFrameTime = 'fast'", true, -1},
        {"st.stationAnimation = 'sit'; st.stationAnimationFrameTime = 75.9", true, 75},
    };
    for (const Case& k : cases) {
        a->played.clear();
        run(k.script);
        run("st:onPlaceCharacter(a)");
        // An assertion and not an expectation, because the code below reads the first entry, which
        // must exist.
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
    // The station still has 'sit' from the last case, so an animation could play here; the empty
    // record shows that place does not ask for one.
    station->place(a);
    EXPECT_TRUE(a->played.empty());
}

TEST_F(StationTest, WorkFinishingMarksTheWorkDone)
{
    station->place(a);
    // Placing a character opens the work again, and onWorkFinish closes it. A null argument is
    // accepted by both work callbacks here.
    EXPECT_FALSE(station->isWorkDone());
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
    // The click is taken when the entry can be called and its result counts as true in Lua, as 1
    // does. A missing entry, a string and a function returning false all leave the click to
    // others.
    const Case cases[] = {
        {"st.addToStationTask = nil", false, true},
        {"st.addToStationTask = 'not callable'", false, true},
        {"function st:addToStationTask(...) called = select('#', ...) return false end", false, true},
        {"function st:addToStationTask(...) called = select('#', ...) return 1 end", true, false},
    };
    for (const Case& k : cases) {
        // A new object for each case, since a click that is taken clears the selection.
        SmartPtr<Object> picked(new Object());
        level->setSelectedObject(picked.get());
        run(k.script);
        EXPECT_EQ(station->cpp_onClick(), k.taken) << k.script;
        EXPECT_EQ(level->getSelectedObject() == picked.get(), k.keepsSelection) << k.script;
    }
    // select('#', ...) counts what follows self, so the function is called with the station and
    // nothing more.
    EXPECT_TRUE(eval("called == 0").toBool());
    run("called = nil");
}

TEST_F(StationTest, APointOverAnOccupantIsOverTheStation)
{
    // The character's hit test is replaced in Lua, so the result depends on x alone and needs no
    // sprite size. It also shows that the station asks through the script's version.
    run("function a:isInside(x, y) return x == 5 end");
    // Nobody is placed yet, so this proves that the point is not over the station itself; the
    // later true must come from the occupant.
    EXPECT_FALSE(station->isInside(5, 0));
    station->place(a);
    EXPECT_TRUE(station->isInside(5, 0));
    EXPECT_FALSE(station->isInside(6, 0));
    station->leave(a);
    // Once a has left it is no longer asked, although its own test would still answer true.
    EXPECT_FALSE(station->isInside(5, 0));
}

// ----- The work-start sound on the recording audio kit ----------------------------------------

class StationSoundTest : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        Station::registerLuaClass(m_state.get());
        // If the window cannot be opened, the assertion ends SetUp here and the resources below
        // are not made.
        ASSERT_TRUE(m_window->initialize("station", 1024, 768, 1024, 768, 1024, 768));
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        // The sound that the description 'BELL:sfx' refers to; the kit records it as "BELL".
        addNamedSound("BELL", "sfx");
        startManager();
    }
};

TEST_F(StationSoundTest, WorkStartsWithOrWithoutItsSound)
{
    // The first two descriptions lead to no sound, and work must start all the same.
    const char* const descs[] = {"{ }", "{ workStartSound = '' }", "{ workStartSound = 'BELL:sfx' }"};
    for (const char* desc : descs) {
        SmartPtr<Station> station(new Station());
        station->setup(eval(desc));
        EXPECT_TRUE(station->onWorkStart(nullptr)) << desc;
    }
    // The record covers all three starts, so the single entry also proves that the first two were
    // silent.
    EXPECT_EQ(played(), (std::vector<std::string>{"BELL"}));
}

// ----- The faulty-selection blink, stepped in a scene -----------------------------------------

class StationBlinkTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // A step of 10 ms; the times in the tests below are multiples of it, so each sample falls
        // on a frame.
        m_runner->setStep(10);
        run("sc = qvf.createScene({ class = 'Scene', name = 'sc' }); qvf.gotoScene(sc)");
        // This frame is spent before the station joins, so it does not count towards the times of
        // a blink.
        m_runner->frame();
        Station::registerLuaClass(m_state.get());
        station = SmartPtr<Station>(new Station());
        // The blink is measured through frames of this runner, so the station has to be in the
        // tree the runner steps.
        m_runner->root().adoptChild(station.get());
    }
    void TearDown() override
    {
        // The station and the script's scene are let go before the base fixture takes down what
        // they live in.
        station = nullptr;
        run("sc = nil");
        SceneFixture::TearDown();
    }
    // Green (and blue) go from 1 at White to 0 at Red.
    float green() const { return station->getColor().g; }

    SmartPtr<Station> station;
};

TEST_F(StationBlinkTest, BlinksRedAndBackThreeTimesAndEndsWhite)
{
    station->blinkFaultySelection();
    ASSERT_TRUE(station->getBlinkGroup());
    // 120 ms to red, 120 ms back, three times. The change to White that follows the sound
    // runs beside the first fade and holds the station white over it, so the first red shows
    // only when that change ends.
    const struct
    {
        // Milliseconds since the blink began, not since the previous sample.
        int at;
        float green;
    } samples[] = {{60, 0.96f}, {120, 1.0f}, {140, 0.17f}, {180, 0.5f}, {240, 1.0f}, {300, 0.5f},
                   {360, 0.0f}, {480, 1.0f}, {600, 0.0f}, {660, 0.5f}, {720, 1.0f}};
    int now = 0;
    for (const auto& sample : samples) {
        // runFor takes a length of time, so the time already run is subtracted: from the sample at
        // 60 to the one at 120 it runs 60 ms.
        m_runner->runFor(sample.at - now);
        now = sample.at;
        EXPECT_NEAR(green(), sample.green, 0.02f) << sample.at;
        // White and Red both have full red, so this channel must not move during the whole blink.
        EXPECT_NEAR(station->getColor().r, 1.0f, 1e-6f) << sample.at;
    }
    // The blink ends at 720, and 200 ms more would show a fourth one. The end colour is compared
    // exactly because it must be White itself and not a value close to it.
    m_runner->runFor(200);
    EXPECT_EQ(station->getColor().g, 1.0f);
    EXPECT_EQ(station->getColor().b, 1.0f);
}

TEST_F(StationBlinkTest, ASecondBlinkEndsTheFirstAtOnce)
{
    // Half transparent from the start, so the alpha check at the end shows that neither blinking
    // nor stopping changes it.
    station->setAlpha(0.5f);
    station->blinkFaultySelection();
    // At 200 ms the first return is 80 of 120 ms along, so green is near 0.67 and visibly not
    // white.
    m_runner->runFor(200);
    EXPECT_LT(green(), 0.9f);
    // Holding the first group here keeps it alive after the station has replaced it, so its state
    // can still be checked.
    const std::shared_ptr<Ovra::ModifierGroup> first = station->getBlinkGroup();
    station->blinkFaultySelection();
    EXPECT_NE(station->getBlinkGroup(), first);
    // The second call must finish and empty the old group; if it still ran, two blinks would
    // change the colour at once.
    EXPECT_TRUE(first->getDoneFlag());
    EXPECT_FALSE(first->hasContents());
    // Starts from White.
    EXPECT_EQ(green(), 1.0f);
    // The second blink keeps its own time: 180 ms after its start it is halfway back to white, as
    // in the test above. Steps left over from the first would move this value.
    m_runner->runFor(180);
    EXPECT_NEAR(green(), 0.5f, 0.02f);
    station->stopFaultySelectionBlink();
    EXPECT_EQ(station->getBlinkGroup(), nullptr);
    // Stopping halfway through a fade restores white at once, without waiting for a frame.
    EXPECT_EQ(green(), 1.0f);
    EXPECT_EQ(station->getColor().a, 0.5f);
    // More frames after the stop show that no fade is left to colour the station again.
    m_runner->runFor(200);
    EXPECT_EQ(green(), 1.0f);
}

} // namespace
} // namespace Cuv
