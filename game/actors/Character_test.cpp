// Tests of the character: state changes and their callbacks, the "direction" property, the
// walk speed and walk frame times, turning in the middle of a step, the emotion, the anchor,
// stations, the work target and the layered description setup.
#include "actors/Character.h"

#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "actors/Station.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceSection.h"
#include "testing/ImageFixtures.h"
#include "testing/LevelTesting.h"
#include "testing/SoundTesting.h"
#include "testing/WalkTesting.h"
#include "world/Target.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Logs the description layers it is set up with, after the layer is applied, by their "tag".
class LayeredCharacter : public Character
{
public:
    // Character::setup applies its inner layers through this same virtual, so each layer that
    // really runs adds one tag and a skipped one adds none. The tag is logged after the base call,
    // which puts the inner layers before the one that asked for them. A nil description is a layer
    // too and logs "nil".
    void setup(const LuaVar& desc) override
    {
        Character::setup(desc);
        utf8string tag("nil");
        if (desc.isTable())
            desc.readString("tag", tag);
        log += (log.empty() ? "" : " ") + tag.bytes();
    }
    std::string log;
};

// Counts its sorts.
class CountingQueue : public Queue
{
public:
    // Still sorts after counting, because the tests also check where the spots end up.
    void sortPositions() override
    {
        ++sorts;
        Queue::sortPositions();
    }
    int sorts = 0;
};

// Gives each test a Lua state with the classes registered, a current level and one character,
// which scripts reach as the global c. Tests change it from either side, through C++ calls or
// through run and eval.
class CharacterTest : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // The classes come before the level and the character, whose Lua objects are tied to their
        // class by name during construction.
        Station::registerLuaClass(m_state.get());
        Character::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
        QueueSpot::registerLuaClass(m_state.get());
        QueuePosition::registerLuaClass(m_state.get());
        renderer->init();
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        // Character::calcValue looks for the desk through this global, so it has to name the
        // test's level while the test runs.
        currentLevel = level;
        character = SmartPtr<Character>(new Character());
        character->setDefaultSection("chars");
        m_state->getGlobal("c") = character->getLuaObject();
    }
    void TearDown() override
    {
        // The globals still refer to Lua objects of characters and stations. They are cleared
        // first, then the C++ owners let go, and the base fixture's teardown comes last because
        // those Lua objects live in its state.
        run("c = nil; log = nil; levelDesc = nil; st = nil; other = nil; stool = nil; desk = nil");
        currentLevel = nullptr;
        character = nullptr;
        level = nullptr;
        layer = nullptr;
        SoundFixture::TearDown();
    }

    // An image of frames w x h pictures in one column, in the section "chars".
    void addImage(const std::string& name, int frames, int w = 8, int h = 8)
    {
        const std::string file = name + ".png";
        // The frames lie one below the other, so the file is h * frames high: 9 frames of 8 x 8
        // make a picture of 8 x 72.
        m_folder.write(file, Ovra::Testing::encodeBlankPng(w, h * frames, PNG_COLOR_TYPE_RGB_ALPHA));
        auto resource = std::make_shared<Ovra::ResourceImage>(file, renderer, frames);
        resource->setName(name);
        m_resources->obtainSection("chars")->add(resource);
        level->addResource("chars", name.c_str());
    }
    const Appearance* emotion() const
    {
        for (const Appearance& appearance : character->getAppearances())
            if (appearance.key == Character::EmotionKey)
                return &appearance;
        return nullptr;
    }
    // Reads through the Lua property, not getDirection, so the name lookup is tested as well;
    // tostring turns a missing direction into "nil".
    std::string direction() { return eval("tostring(c.direction)").toString().bytes(); }

    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    // A one-line queue of a point and an object position.
    std::shared_ptr<CountingQueue> makeQueue(Object* object)
    {
        auto queue = std::make_shared<CountingQueue>();
        // Index 0 is the point (3, 4), index 1 the object's position, which may be given a null
        // object. The positions know their queue by a bare pointer, so a test has to hold the
        // returned queue for as long as it uses them.
        queue->addLine({std::make_shared<QueuePosition>(Ovra::PointF{3.0f, 4.0f}, queue.get()),
                        std::make_shared<QueuePosition>(object, queue.get())});
        return queue;
    }

    SmartPtr<Testing::TestLevel> level;
    // Filled only by the test that needs a node tree to hang a desk in.
    SmartPtr<SpriteExt> layer;
    SmartPtr<Character> character;
};

TEST_F(CharacterTest, ANewCharacterFacesDownWithoutStateOrEmotion)
{
    EXPECT_EQ(direction(), "down");
    EXPECT_TRUE(eval("c.state == '' and c.previousState == '' and c.station == nil").toBool());
    EXPECT_TRUE(eval("c.needsToExitForLevelEnd == true and c.doWalkToLock == false").toBool());
    EXPECT_TRUE(eval("getClass('Character').__parent == getClass('Object')").toBool());
    // The emotion is there from the start, with an empty part: the constructor stores its worth
    // once, and setEmotion later passes 0 to keep it.
    ASSERT_NE(emotion(), nullptr);
    EXPECT_EQ(emotion()->part, "");
    EXPECT_EQ(emotion()->worth, Character::EmotionWorth);
    EXPECT_EQ(Character::StateIdle, "idle");
    EXPECT_EQ(Character::StateWalking, "walking");
    EXPECT_EQ(Character::StateLeaving, "leaving");
}

TEST_F(CharacterTest, StateChangesCallLeaveBeforeAndEnterAfter)
{
    struct Case
    {
        const char* from;
        const char* to;
        const char* calls;
        const char* previous;
    };
    // The text after "in" is self.state as the callback sees it: leave still finds the old state,
    // enter already the new one. An empty state has no callback of its own, so the first case logs
    // no leave and the third no enter, while the same name twice logs both.
    const Case cases[] = {
        {"", "walking", "enter(walking,) in walking", ""},
        {"idle", "idle", "leave(idle,idle) in idle enter(idle,idle) in idle", "idle"},
        {"walking", "", "leave(walking,) in walking", "walking"},
    };
    for (const Case& k : cases) {
        character->setState("");
        // Done before the logging callbacks are set, so only the change under test reaches the
        // log.
        character->setState(k.from);
        run(R"(
            log = ''
            c.onStateLeave = function(self, s, n) log = log .. 'leave(' .. s .. ',' .. n .. ') in ' .. self.state .. ' ' end
            c.onStateEnter = function(self, s, p) log = log .. 'enter(' .. s .. ',' .. p .. ') in ' .. self.state .. ' ' end
        )");
        character->setState(k.to);
        // Each callback ends its entry with a blank, hence the one added to the expected text.
        EXPECT_EQ(eval("log").toString(), std::string(k.calls) + " ") << k.from << " -> " << k.to;
        EXPECT_EQ(eval("c.state").toString(), k.to);
        EXPECT_EQ(eval("c.previousState").toString(), k.previous);
        run("c.onStateLeave = nil; c.onStateEnter = nil");
    }
}

TEST_F(CharacterTest, AFailingStateCallbackStillChangesTheState)
{
    // setState stores the new name before it calls onStateEnter, so the error comes too late to
    // keep the old state.
    run("c.onStateEnter = function() error('boom') end; c:setState('idle')");
    EXPECT_EQ(character->getState(), "idle");
    run("c.state = 5");
    EXPECT_EQ(character->getState(), "idle");
}

TEST_F(CharacterTest, DirectionTakesNumbersAndTheFourNamesOnly)
{
    struct Case
    {
        const char* value;
        const char* expected; // starting from "down"
    };
    // 2.7 is cut to 2 (left) and -0.5 to 0 (up), while -1 and 4 lie outside the range. 'Left'
    // fails on its capital, and a table or a boolean is neither number nor name.
    const Case cases[] = {{"2.7", "left"},    {"3", "right"},  {"0", "up"},    {"'left'", "left"},
                          {"'Left'", "down"}, {"-1", "down"},  {"-0.5", "up"}, {"4", "down"},
                          {"{}", "down"},     {"true", "down"}};
    for (const Case& k : cases) {
        // No accepted value in the table means down, so reading "down" afterwards proves that the
        // value was ignored.
        character->setDirection(Character::Down);
        run((std::string("c.direction = ") + k.value).c_str());
        EXPECT_EQ(direction(), k.expected) << k.value;
    }
}

TEST_F(CharacterTest, WalkSpeedComesFromTheValuesAndTheFacing)
{
    run("c.direction = 'left'");
    // Facing left keeps the vertical multiplier out: this is the plain default of 200. Facing up
    // below, 200 * 0.8 gives 160.
    EXPECT_FLOAT_EQ(eval("c.curWalkSpeed").toNumber(), 200.0f);
    character->setup(eval("{ verticalWalkMultiplier = 0.8 }"));
    run("c.direction = 'up'");
    EXPECT_FLOAT_EQ(character->curWalkSpeed(), 160.0f);
    run("c.curWalkSpeed = 0.3");
    // 0.3 * 0.8 = 0.24 is raised to 1 in the result only; the stored base speed stays 0.3, as the
    // next line checks.
    EXPECT_FLOAT_EQ(character->curWalkSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(character->getWalkSpeed(), 0.3f);

    // The level's values, and the animation's speed while the character's tasks stand still.
    level->values["walkSpeed"] = 300.0f;
    // The level's values take the place of the base speed, which is 0.3 by now and serves only as
    // the default handed to calcValue.
    level->values["animationWalkSpeed"] = 50.0f;
    run("c.direction = 'right'");
    EXPECT_FLOAT_EQ(character->curWalkSpeed(), 300.0f);
    {
        // The lock lasts as long as this holder, so the inner block limits the switch to
        // "animationWalkSpeed" to the one check in it.
        const Ovra::LockHolder held = character->lock();
        EXPECT_FLOAT_EQ(character->curWalkSpeed(), 50.0f);
    }
    EXPECT_EQ(level->askedBy, character.get());
}

TEST_F(CharacterTest, AWalkFrameLastsWhileTheStepIsWalked)
{
    struct Case
    {
        const char* facing;
        float speed;
        const char* animation;
        const char* list; // walkFrameDistanceList, or nil
        const char* base;
        int frameTime;
    };
    // The distances are 10 sideways and 4 up or down, and a frame lasts distance * 1000 / speed,
    // cut to a whole number: 10000 / 200 = 50, 10000 / 300 = 33, 4000 / 200 = 20. A listed 20
    // gives 100 and the RUN entry of 40 gives 200. A listed 'x' is no number and falls back to 10,
    // facing down ignores the list, and "wave" is no walk and takes the sprite's own 70.
    const Case cases[] = {
        {"left", 200.0f, "walk", "nil", "cust1", 50},
        {"left", 300.0f, "walk", "nil", "cust1", 33},
        {"up", 200.0f, "walk", "nil", "cust1", 20},
        {"left", 200.0f, "walk", "{ cust1 = 20 }", "cust1", 100},
        {"left", 200.0f, "walk", "{ cust1 = 'x' }", "cust1", 50},
        {"left", 200.0f, "walk", "{ RUN = 40, cust1 = 20 }", "cust1_RUN", 200},
        {"down", 200.0f, "walk", "{ cust1 = 20 }", "cust1", 20},
        {"left", 200.0f, "wave", "nil", "cust1", 70},
    };
    for (const Case& k : cases) {
        run((std::string("c.direction = '") + k.facing + "'; c.walkFrameDistanceList = " + k.list).c_str());
        character->setCurWalkSpeed(k.speed);
        character->setWalkFrameDistanceHor(10.0f);
        character->setWalkFrameDistanceVer(4.0f);
        character->setBaseAnimation(k.base);
        character->getDefaultAnimation().setFrameTime(70);
        EXPECT_EQ(character->getFrameTimeForAnimation(k.animation), k.frameTime)
            << k.facing << " " << k.speed << " " << k.list << " " << k.base;
    }
}

TEST_F(CharacterTest, TurningWhileWalkingKeepsThePhaseOfTheStep)
{
    // The two walk images differ in their number of frames, so keeping the phase and keeping the
    // frame number give different results.
    addImage("cust1_walk_down", 9);
    addImage("cust1_walk_left", 11);
    addImage("cust1_wave_down", 9);
    addImage("cust1_wave_left", 11);
    character->setBaseAnimation("cust1");
    character->playNamedAnimation("walk", -1, Animation::Stay, 100, false);
    ASSERT_EQ(character->getImageName(), "cust1_walk_down");
    // Frame 5 of 9 is 5 / 8 = 0.625 of the way; on 11 frames that is 10 * 0.625 = 6.25, cut to
    // frame 6.
    character->setFrame(5);
    character->setDirection(Character::Left);
    EXPECT_EQ(character->getImageName(), "cust1_walk_left");
    EXPECT_EQ(character->getCurrentFrame(), 6);

    // Other animations start over.
    character->playNamedAnimation("wave", -1, Animation::Stay, 100, false);
    character->setFrame(5);
    // The phase is worked out here too, but it is put back only when the animation's name contains
    // "walk", so the replayed wave stays at its first frame.
    character->setDirection(Character::Down);
    EXPECT_EQ(character->getImageName(), "cust1_wave_down");
    EXPECT_EQ(character->getCurrentFrame(), 0);
}

TEST_F(CharacterTest, EmotionIsAnAppearanceButReadsAsTheBase)
{
    addImage("cust1", 1);
    addImage("cust1_happy", 1);
    character->setBaseAnimation("cust1");
    run("c.emotion = 'happy'");
    EXPECT_EQ(character->getImageName(), "cust1_happy");
    ASSERT_NE(emotion(), nullptr);
    EXPECT_EQ(emotion()->part, "happy");
    EXPECT_EQ(emotion()->worth, Character::EmotionWorth);
    // The getter's lookup does not use the key, so the property gives the base name even though
    // the emotion is set and shown.
    EXPECT_EQ(eval("c.emotion").toString(), "cust1");
}

TEST_F(CharacterTest, TheCharacterStandsOnTheMiddleOfItsImagesBottom)
{
    addImage("cust1_down", 1, 10, 30);
    character->setBaseAnimation("cust1");
    character->setFloor(4.0f);
    character->onCreate();
    // The image is 10 x 30 and the floor value 4: x is 10 / 2 = 5 and y is 30 + 4 = 34, so the
    // floor value puts the anchor below the picture's edge.
    EXPECT_FLOAT_EQ(character->getAnchor().x, 5.0f);
    EXPECT_FLOAT_EQ(character->getAnchor().y, 34.0f);
}

TEST_F(CharacterTest, StationsAndTheWorkTarget)
{
    SmartPtr<Station> station(new Station());
    SmartPtr<Station> other(new Station());
    station->setWorkPos({7.0f, 8.0f});
    character->setWorkPos({1.0f, 2.0f});
    m_state->getGlobal("st") = station->getLuaObject();
    m_state->getGlobal("other") = other->getLuaObject();
    EXPECT_EQ(character->getWorkTarget().getWorldPos(), (Ovra::PointF{1.0f, 2.0f}));
    run("c:onEnterStation(st)");
    EXPECT_TRUE(eval("c.station == st").toBool());
    EXPECT_EQ(character->getWorkTarget().getWorldPos(), (Ovra::PointF{7.0f, 8.0f}));
    // The character stands at st, yet word from another station clears it all the same, because
    // onLeaveStation does not compare its argument.
    run("c:onLeaveStation(other)");
    EXPECT_TRUE(eval("c.station == nil").toBool());
}

TEST_F(CharacterTest, ValueTablesOfTheStationModifyTheLevelsValue)
{
    SmartPtr<Station> station(new Station());
    m_state->getGlobal("st") = station->getLuaObject();
    run("st.valueMultipliers = { walkSpeed = 2 }; st.valueAdders = { walkSpeed = 5, other = 'x' }");
    level->values["walkSpeed"] = 100.0f;
    // The station's tables are filled already but count only once the character has entered it.
    EXPECT_FLOAT_EQ(character->calcValue("walkSpeed", 1.0f), 100.0f);
    character->onEnterStation(station.get());
    // Multiplied first, then added to: 100 * 2 + 5 = 205, where the other order would give 210.
    EXPECT_FLOAT_EQ(character->calcValue("walkSpeed", 1.0f), 205.0f);
    // The adder 'x' is no number and is passed over, which leaves the default of 3.
    EXPECT_FLOAT_EQ(character->calcValue("other", 3.0f), 3.0f);
}

TEST_F(CharacterTest, SetupAppliesTheDefaultTypeThenTheBaseTypeThenTheDescription)
{
    struct Case
    {
        const char* levelDesc;
        const char* desc;
        const char* log;
        const char* name;
    };
    // A named base runs the default type again inside its own setup, since only types still being
    // applied are held back; that is why "default" appears twice before "waiter". Without
    // levelDesc the default layer is nil and logs "nil" once. The unknown base "cook" adds no
    // layer but still names the character.
    const Case cases[] = {
        {"nil", "{ tag = 'own' }", "nil own", ""},
        {"{ characterTypes = { default = { tag = 'default' }, waiter = { tag = 'waiter' } } }",
         "{ tag = 'own', base = 'waiter' }", "default default waiter own", "waiter"},
        {"{ characterTypes = { default = { tag = 'default' } } }", "{ tag = 'own', base = 'cook' }",
         "default own", "cook"},
        // A type that names itself as its base is applied once.
        {"{ characterTypes = { default = { tag = 'default' }, loop = { tag = 'loop', base = 'loop' } } }",
         "{ tag = 'own', base = 'loop' }", "default default loop own", "loop"},
    };
    for (const Case& k : cases) {
        // A new character for each case: the log only grows, and a name once set is not replaced
        // by a later base.
        SmartPtr<LayeredCharacter> layered(new LayeredCharacter());
        run((std::string("levelDesc = ") + k.levelDesc).c_str());
        layered->setup(eval(k.desc));
        EXPECT_EQ(layered->log, k.log) << k.desc;
        EXPECT_EQ(layered->getName(), k.name) << k.desc;
    }
    // The default type is the description itself: applied once.
    SmartPtr<LayeredCharacter> layered(new LayeredCharacter());
    run("levelDesc = { characterTypes = { default = { tag = 'default' } } }");
    // The description is the very table found under "default", so it is already on the list of
    // types being applied when that layer comes up.
    layered->setup(eval("levelDesc.characterTypes.default"));
    EXPECT_EQ(layered->log, "default");
}

TEST_F(CharacterTest, SetupLayersTheKeysAndCopiesTheValueTables)
{
    run(R"(
        levelDesc = { characterTypes = {
            default = { verticalWalkMultiplier = 0.5, walkFrameDistanceHor = 3, valueAdders = { walkSpeed = 1 } },
            fast = { verticalWalkMultiplier = 0.9 } } }
    )");
    // The multiplier goes from 0.5 to 0.9 as "fast" is applied over the default, the horizontal
    // distance comes from the default alone and the vertical one from the description itself.
    character->setup(eval("{ base = 'fast', walkFrameDistanceVer = 6 }"));
    EXPECT_FLOAT_EQ(character->getVerticalWalkMultiplier(), 0.9f);
    EXPECT_FLOAT_EQ(character->getWalkFrameDistanceHor(), 3.0f);
    EXPECT_FLOAT_EQ(character->getWalkFrameDistanceVer(), 6.0f);
    // The character has to own its copy of the table: were it shared, this write would change the
    // adder for whoever is set up from the same type.
    run("c.valueAdders.walkSpeed = 7");
    EXPECT_EQ(eval("levelDesc.characterTypes.default.valueAdders.walkSpeed").toNumber(), 1.0);
}

} // namespace
} // namespace Cuv

namespace Cuv {
namespace {

TEST_F(CharacterTest, ReachingTheSpotSortsTheQueueOncePerPosition)
{
    const std::shared_ptr<CountingQueue> queue = makeQueue(nullptr);
    // Without a position there is nothing to reach, so the call must not set the flag; otherwise
    // the next real arrival would be ignored.
    character->occupyQueueSpot();
    EXPECT_FALSE(character->isQueueSpotOccupied());
    character->setQueuePosition(queue->getLines()[0][1]);
    EXPECT_EQ(queue->getLines()[0][1]->getSpot(), character->getQueueSpot());
    // Taking a place does not sort, as there was no earlier spot to give up; the sort comes with
    // the arrival.
    EXPECT_EQ(queue->sorts, 0);
    character->occupyQueueSpot();
    EXPECT_EQ(queue->sorts, 1);
    // Sorting moved the character to the front; it counts as arrived there.
    EXPECT_EQ(character->getQueuePosition(), queue->getLines()[0][0]);
    EXPECT_TRUE(queue->getLines()[0][0]->isArrived());
    character->occupyQueueSpot();
    EXPECT_EQ(queue->sorts, 1);

    // A new position: the old spot leaves (one sort), and reaching the new one sorts again.
    character->setQueuePosition(queue->getLines()[0][1]);
    EXPECT_FALSE(character->isQueueSpotOccupied());
    // The new position was taken before the old spot went, so the sort caused by the old spot
    // leaves the character where it was just placed, and the front place stays empty until it
    // arrives.
    EXPECT_EQ(queue->sorts, 2);
    EXPECT_EQ(queue->getLines()[0][0]->getSpot(), nullptr);
    character->occupyQueueSpot();
    EXPECT_EQ(queue->sorts, 3);

    // A copy shares the spot but has not reached it.
    SmartPtr<Character> copy(new Character(*character));
    EXPECT_EQ(copy->getQueueSpot(), character->getQueueSpot());
    EXPECT_FALSE(copy->isQueueSpotOccupied());

    run("c:resetQueueSpot()");
    EXPECT_EQ(character->getQueueSpot(), nullptr);
    EXPECT_FALSE(character->isQueueSpotOccupied());
}

TEST_F(CharacterTest, AGoneQueueCountsAsNoPosition)
{
    auto queue = makeQueue(nullptr);
    character->setQueuePosition(queue->getLines()[0][0]);
    // The character still holds its spot, but the position went with the queue. Arrival then has
    // no effect and calcValue hands back the default of 2 without asking for a desk.
    queue.reset();
    EXPECT_EQ(character->getQueuePosition(), nullptr);
    character->occupyQueueSpot();
    EXPECT_FALSE(character->isQueueSpotOccupied());
    EXPECT_FLOAT_EQ(character->calcValue("walkSpeed", 2.0f), 2.0f);
}

TEST_F(CharacterTest, ValueModifiersApplyStationThenQueueObjectThenDesk)
{
    // A station that owns a queue, as the kitchen's desk does.
    struct QueueDesk : Station
    {
        // Makes this station the one the level can find as the owner of the character's queue.
        Queue* getQueue() override { return queue.get(); }
        std::shared_ptr<Queue> queue;
    };
    layer = SmartPtr<SpriteExt>(new SpriteExt());
    level->setGameLayer(layer);
    SmartPtr<Station> station(new Station());
    SmartPtr<Object> stool(new Object());
    SmartPtr<QueueDesk> desk(new QueueDesk());
    // The desk hangs below the level's game layer so that it is part of the level when a desk is
    // looked for.
    Ovra::GameNode::linkAsLastChild(desk.get(), layer.get());
    const std::shared_ptr<CountingQueue> queue = makeQueue(stool.get());
    desk->queue = queue;
    m_state->getGlobal("st") = station->getLuaObject();
    m_state->getGlobal("stool") = stool->getLuaObject();
    m_state->getGlobal("desk") = desk->getLuaObject();
    run(R"(
        st.valueAdders = { walkSpeed = 5 }
        stool.valueMultipliers = { walkSpeed = 2 }
        desk.valueMultipliers = { walkSpeed = 3 }
        desk.valueAdders = { walkSpeed = 1 }
    )");
    level->values["walkSpeed"] = 10.0f;
    character->onEnterStation(station.get());
    character->setQueuePosition(queue->getLines()[0][1]);
    // (10 + 5) * 2 = 30 after the station and the stool, then 30 * 3 + 1 = 91 after the desk. The
    // numbers tell the order apart: with the desk before the stool it would be (15 * 3 + 1) * 2 =
    // 92.
    EXPECT_FLOAT_EQ(character->calcValue("walkSpeed", 0.0f), ((10.0f + 5.0f) * 2.0f) * 3.0f + 1.0f);
    // The work target follows the station first, then the queue's object.
    stool->setWorkPos({9.0f, 9.0f});
    station->setWorkPos({1.0f, 1.0f});
    EXPECT_EQ(character->getWorkTarget().getWorldPos(), (Ovra::PointF{1.0f, 1.0f}));
    character->onLeaveStation(nullptr);
    EXPECT_EQ(character->getWorkTarget().getWorldPos(), (Ovra::PointF{9.0f, 9.0f}));
    // Without the station's 5 this is 61; at the point position the stool's factor goes too, 10 *
    // 3 + 1 = 31, and without a spot the level's 10 is left.
    EXPECT_FLOAT_EQ(character->calcValue("walkSpeed", 0.0f), 10.0f * 2.0f * 3.0f + 1.0f);
    // A point position adds no object; the desk still serves the character.
    character->setQueuePosition(queue->getLines()[0][0]);
    EXPECT_FLOAT_EQ(character->calcValue("walkSpeed", 0.0f), 31.0f);
    character->resetQueueSpot();
    EXPECT_FLOAT_EQ(character->calcValue("walkSpeed", 0.0f), 10.0f);
}

// Characters standing in a line whose queue task is over, as the counter's guests are once
// they reached their places.
class CharacterInLineTest : public Testing::WalkFixture
{};

TEST_F(CharacterInLineTest, TheOnesBehindWalkUpWhenTheLineMovesForward)
{
    struct Case
    {
        const char* name;
        std::vector<int> leaving;  // indices of the guests who leave the line
        std::vector<int> endingAt; // where the others end, front first
    };
    // Places are 60 pixels apart. When the middle guest leaves, the front one must stay put and
    // only the last steps up; when the first two leave, the last one has two places to cover, from
    // y 150 to y 30.
    const Case cases[] = {
        {"the first leaves", {0}, {0, 1}},
        {"the middle one leaves", {1}, {0, 1}},
        {"the first two leave", {0, 1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without "autoSort", as the counter's line: a walk there ends on reaching any place.
        makeQueue({{100.0f, 30.0f}, {100.0f, 90.0f}, {100.0f, 150.0f}}, false);
        std::vector<Testing::Walker*> line;
        for (int index = 0; index < 3; ++index)
            line.push_back(queuedAt(index));
        for (const int index : c.leaving)
            line[index]->resetQueueSpot();
        // Collected front first, so that staying[k] belongs to endingAt[k].
        std::vector<Testing::Walker*> staying;
        for (int index = 0; index < 3; ++index)
            if (std::find(c.leaving.begin(), c.leaving.end(), index) == c.leaving.end())
                staying.push_back(line[index]);

        // The guests take turns within each frame, so they walk up together as in a running level.
        for (int frame = 0; frame < 200; ++frame)
            for (Testing::Walker* who : staying)
                who->updateTasks(50);
        ASSERT_EQ(staying.size(), c.endingAt.size());
        for (size_t k = 0; k < staying.size(); ++k) {
            // Two separate things: the queue moves the position forward by itself, but the body
            // gets there only through the walk that updateTasks starts.
            EXPECT_EQ(staying[k]->getQueuePosition(), position(c.endingAt[k])) << k;
            EXPECT_EQ(floorOf(staying[k]), position(c.endingAt[k])->getTarget().getWorldPos()) << k;
            // The walk is over: nothing keeps walking the character in place.
            EXPECT_EQ(staying[k]->getCurrentTask(), nullptr) << k;
        }
    }
}

TEST_F(CharacterInLineTest, ALeavingCharacterDoesNotWalkBackToItsPlace)
{
    makeQueue({{100.0f, 30.0f}, {100.0f, 90.0f}}, false);
    // The front place is already free when the second guest is put in line, so there is somewhere
    // to move up to.
    queuedAt(0)->resetQueueSpot();
    Testing::Walker* behind = queuedAt(1);
    // This state makes walkUpInQueue return before it compares the spot with the floor position,
    // so the guest still stands at y 90 after the 40 frames and has no walk task.
    behind->setState(Character::StateLeaving);
    for (int frame = 0; frame < 40; ++frame)
        behind->updateTasks(50);
    EXPECT_EQ(floorOf(behind), (Ovra::PointF{100.0f, 90.0f}));
    EXPECT_EQ(behind->getCurrentTask(), nullptr);
}

} // namespace
} // namespace Cuv
