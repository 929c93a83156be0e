// Tests of the chair: seating a game character, its script properties, the plate position,
// the work target, standing up (also for an occupant that is no game character) and its table.
#include "kitchen/Chair.h"

#include "actors/CuvCharacter.h"
#include "kitchen/Table.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "world/Target.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// Places characters on a real chair in the fixture's game layer and checks both sides of the
// result: the chair's occupants and work target, and the character's parent, station, animation
// and location. Calls come from C++ and from Lua, where the chair is the global "ch". The chair's
// location, character position and work position all differ, so a coordinate in an assertion tells
// which one was used. Script callbacks append to the Lua global "log", which the tests read back
// as text.
class ChairTest : public Testing::SpriteExtChildrenFixture
{
protected:
    // The base set-up comes first, because the Lua state and the game layer used below are its
    // own.
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        CuvCharacter::registerLuaClass(m_state.get());
        Chair::registerLuaClass(m_state.get());
        chair = SmartPtr<Chair>(new Chair());
        chair->setLocation(100.0f, 200.0f);
        chair->setCharacterPos({120.0f, 250.0f});
        chair->setWorkPos({90.0f, 260.0f});
        gameLayer->adoptChild(chair.get());
        m_state->getGlobal("ch") = chair->getLuaObject();
        // The image names join the base animation "cust1" from person(), the sit animation and the
        // direction, so the two images cover "sit" and "perch" facing right.
        addLevelImage("chars", "cust1_sit_right", 1, 20, 30);
        addLevelImage("chars", "cust1_perch_right", 1, 20, 30);
        run("log = ''");
    }
    // The Lua globals go while the state can still run a script, and the characters and the chair
    // are let go before the base fixture takes the scene down.
    void TearDown() override
    {
        run("ch = nil; p = nil; log = nil");
        people.clear();
        chair = nullptr;
        SpriteExtChildrenFixture::TearDown();
    }

    // Makes a game character or a plain one, depending on T. The raw pointer stays valid until
    // TearDown, because the people list holds a reference.
    template <typename T> T* person()
    {
        SmartPtr<T> made(new T());
        made->setDefaultSection("chars");
        made->setBaseAnimation("cust1");
        // Idle animations are none of these tests' business.
        made->getLuaObject()["playIdleAnimation"] = eval("function() end");
        gameLayer->adoptChild(made.get());
        people.push_back(made);
        return made.get();
    }
    std::string log() { return eval("log").toString().bytes(); }

    SmartPtr<Chair> chair;
    std::vector<SmartPtr<Character>> people;
};

TEST_F(ChairTest, ANewChairSeatsOneFacingRightPlayingSit)
{
    EXPECT_TRUE(eval("getClass('Chair').__parent == getClass('Station')").toBool());
    EXPECT_EQ(chair->getMaxOccupants(), 1);
    EXPECT_FALSE(chair->isAcceptingTasks()) << "a station takes no tasks";
    EXPECT_EQ(eval("ch:getTable()").isNil(), true);

    auto* guest = person<CuvCharacter>();
    chair->place(guest);
    EXPECT_EQ(guest->getDirection(), Character::Right);
    EXPECT_EQ(guest->getCurrentAnimation().getName(), "sit");
    EXPECT_EQ(guest->getImageName(), "cust1_sit_right");
    EXPECT_EQ(guest->getParent(), chair.get());
    EXPECT_EQ(guest->getStation(), chair.get());
    // The guest fills the single place, so a second character is refused.
    EXPECT_FALSE(chair->canPlace(person<CuvCharacter>()));

    // The guest has to stand up first: the new animation name is picked up when she is placed
    // again.
    chair->standUp();
    // The setter ignores anything but a string, so the 5 leaves "perch" in place.
    run("ch.sitAnimation = 'perch'; ch.sitAnimation = 5");
    chair->place(guest);
    EXPECT_EQ(guest->getCurrentAnimation().getName(), "perch");
}

TEST_F(ChairTest, DirectionTakesNumbersAndTheFourNames)
{
    struct Case
    {
        const char* value;
        int expected; // starting from 3
    };
    // 1.7 is cut to 1. -0.5 would be cut to 0, but it is refused before the cast because it is
    // below zero. Names must match in case, so 'Up' is refused while 'up' gives 0.
    const Case cases[] = {{"'left'", 2}, {"1.7", 1},  {"'Up'", 3},   {"'up'", 0}, {"0", 0},
                          {"-1", 3},     {"-0.5", 3}, {"'side'", 3}, {"{}", 3},   {"true", 3}};
    for (const Case& k : cases) {
        // Going back to 3 before each value makes a refused one show as 3 and not as the result of
        // the case before.
        chair->setDirection(Character::Right);
        run((std::string("ch.direction = ") + k.value).c_str());
        EXPECT_EQ(chair->getDirection(), k.expected) << k.value;
    }
}

TEST_F(ChairTest, SetupReadsThePlatePosition)
{
    // Chair::setup itself reads just the plate position; the direction and the sit animation
    // arrive through the Station::setup call it makes first.
    chair->setup(eval("{ platePosition = { 3, 4 }, direction = 'left', sitAnimation = 'perch' }"));
    EXPECT_EQ(chair->getPlatePosition(), (PointF{3.0f, 4.0f}));
    EXPECT_EQ(chair->getDirection(), Character::Left);
    EXPECT_EQ(chair->getSitAnimation(), "perch");
    chair->setup(eval("{ platePosition = { x = 7 } }"));
    EXPECT_EQ(chair->getPlatePosition(), (PointF{7.0f, 4.0f})) << "a coordinate not given stays";
    // A plate position that is no table is skipped, so the point from the previous setup stays.
    chair->setup(eval("{ platePosition = 9 }"));
    EXPECT_EQ(chair->getPlatePosition(), (PointF{7.0f, 4.0f}));
}

TEST_F(ChairTest, WorkOnAnOccupiedChairIsWorkOnTheSeatedCharacter)
{
    EXPECT_EQ(chair->getWorkTarget().getWorldPos(), (PointF{90.0f, 260.0f})) << "empty";

    auto* guest = person<CuvCharacter>();
    // Set apart from the chair's own (90, 260), so the target shows whose position was taken.
    guest->setWorkPos({30.0f, 40.0f});
    chair->place(guest);
    EXPECT_EQ(chair->getWorkTarget().getKind(), Target::point);
    EXPECT_EQ(chair->getWorkTarget().getWorldPos(), (PointF{30.0f, 40.0f})) << "seated";
    chair->standUp();

    // The same work position as the guest's, so only the character's type can change the outcome:
    // the cast to CuvCharacter fails and the station's target is used.
    auto* plain = person<Character>();
    plain->setWorkPos({30.0f, 40.0f});
    chair->place(plain);
    EXPECT_EQ(chair->getWorkTarget().getWorldPos(), (PointF{90.0f, 260.0f})) << "no game character";
}

TEST_F(ChairTest, StandingUpBypassesTheStationsLeave)
{
    // Neither callback may add to the log when the guest stands up; that is how the test sees that
    // the station's leave was not run.
    run("ch.onLeave = function() log = log .. 'leave ' end "
        "ch.onLeaveCharacter = function() log = log .. 'leaveCharacter ' end");
    run("ch:standUp()");
    EXPECT_EQ(log(), "") << "an empty chair does nothing";

    auto* guest = person<CuvCharacter>();
    m_state->getGlobal("p") = guest->getLuaObject();
    // The function on the guest's own table hides the class's one, so it logs first and then calls
    // the class's version to keep the normal step.
    run("p.onLeaveStation = function(self, station) log = log .. 'onLeaveStation ' .. "
        "tostring(station == ch) .. ' ' getClass('Character').onLeaveStation(self, station) end");
    chair->place(guest);
    run("ch:standUp()");
    EXPECT_EQ(log(), "onLeaveStation true ");
    EXPECT_EQ(chair->getNumOccupants(), 0);
    EXPECT_EQ(guest->getStation(), nullptr);
    EXPECT_EQ(guest->getParent(), gameLayer.get());
    EXPECT_EQ(guest->getTableCopy(), nullptr);
    EXPECT_FLOAT_EQ(guest->getX(), 90.0f) << "at the work position, not the exit";
    EXPECT_FLOAT_EQ(guest->getY(), 260.0f);
    // Standing, before any walk of hers starts.
    EXPECT_NE(guest->getCurrentAnimation().getName(), "sit");
    EXPECT_EQ(guest->getCurrentAnimation().getName(), guest->getDefaultAnimation().getName());
}

TEST_F(ChairTest, AnOccupantThatIsNoGameCharacterStandsUpWithoutTheGameLayerStep)
{
    auto* plain = person<Character>();
    // Away from (90, 260), so the final location can only come from standing up.
    plain->setLocation(10.0f, 20.0f);
    m_state->getGlobal("p") = plain->getLuaObject();
    run("p.onLeaveStation = function(self, station) log = log .. 'onLeaveStation ' "
        "getClass('Character').onLeaveStation(self, station) end");
    chair->place(plain);
    EXPECT_EQ(plain->getParent(), gameLayer.get()) << "only placed, not seated";
    EXPECT_EQ(plain->getStation(), chair.get());
    chair->standUp();
    EXPECT_EQ(log(), "onLeaveStation ");
    EXPECT_EQ(chair->getNumOccupants(), 0);
    EXPECT_EQ(plain->getStation(), nullptr);
    EXPECT_FLOAT_EQ(plain->getX(), 90.0f);
    EXPECT_FLOAT_EQ(plain->getY(), 260.0f);
}

TEST_F(ChairTest, TheTableIsKnownWhileItLives)
{
    SmartPtr<Table> table(new Table());
    chair->setTable(table.get());
    EXPECT_EQ(chair->getTable(), table.get());
    EXPECT_TRUE(eval("ch:getTable() ~= nil").toBool());
    // The chair holds the table weakly: letting go of this pointer ends the table, and getTable()
    // then finds nothing to lock.
    table = nullptr;
    EXPECT_EQ(chair->getTable(), nullptr);
    EXPECT_TRUE(eval("ch:getTable() == nil").toBool());
}

} // namespace
} // namespace Cuv
