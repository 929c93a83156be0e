// Tests of the script interface of "Level" through a real Lua state, with the class as the game
// has it (the methods the objects', characters' and desks' registrations bind onto it): which
// table holds which name, the properties' conversions and calls without a live level.
#include "world/Level.h"

#include "actors/Character.h"
#include "core/DebugLog.h"
#include "kitchen/Desk.h"
#include "objects/Object.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/Layer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Opens the clock and the duration the properties read.
class ClockLevel : public Testing::TestLevel
{
public:
    void setClock(float elapsed, int duration)
    {
        m_elapsedTime = elapsed;
        m_levelDuration = duration;
    }
};

class LevelLuaTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        // The methods that name objects, characters and desks come with those classes.
        Character::registerLuaClass(m_state.get());
        Desk::registerLuaClass(m_state.get());
        level = SmartPtr<ClockLevel>(new ClockLevel());
        m_state->getGlobal("lv") = level->getLuaObject();
        Ovra::setDebugLogSink([this](const utf8string& entry) { logged.push_back(entry.bytes()); });
    }
    void TearDown() override
    {
        Ovra::setDebugLogSink(nullptr);
        run("lv = nil");
        Level::unloadCurrentLevel();
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // Where a name is bound in the class's own three tables ("m" class table, "g" getters, "s"
    // setters), as a text such as "gs".
    std::string placesOf(const char* className, const std::string& name)
    {
        const std::string cls = std::string("getClass('") + className + "')";
        std::string places;
        if (eval(("type(rawget(" + cls + ", '" + name + "')) == 'function'").c_str()).toBool())
            places += "m";
        if (eval(("rawget(" + cls + ".__getters, '" + name + "') ~= nil").c_str()).toBool())
            places += "g";
        if (eval(("rawget(" + cls + ".__setters, '" + name + "') ~= nil").c_str()).toBool())
            places += "s";
        return places;
    }

    SmartPtr<ClockLevel> level;
    std::vector<std::string> logged;
};

TEST_F(LevelLuaTest, EveryNameIsBoundWhereItBelongsAndNowhereElse)
{
    struct Case
    {
        const char* name;
        const char* places;
    };
    const Case cases[] = {
        // The input listener's members come first.
        {"selfInputActive", "gs"},
        {"childrenInputActive", "gs"},
        {"inputActive", "s"},
        {"resetInputState", "m"},
        // Properties; the read-only ones have no setter stub, the write-only ones no getter.
        {"gameLayer", "g"},
        {"event", "g"},
        {"isGamePlayLevel", "gs"},
        {"selectedObject", "gs"},
        {"elapsedTime", "g"},
        {"levelDuration", "g"},
        {"music", "gs"},
        {"musicMood", "gs"},
        {"quickFade", "gs"},
        {"systemLayer", "g"},
        {"dragLayer", "g"},
        {"topLayer", "g"},
        {"floaterLayer", "g"},
        {"needsToAddLevelTime", "g"},
        {"inStoryMode", "g"},
        {"storyFadeAlpha", "g"},
        {"iconSection", "g"},
        {"mouseDownObject", "g"},
        {"mouseOverObject", "g"},
        {"timerActive", "s"},
        {"allowSkipStory", "s"},
        // The methods.
        {"setMusicAndMood", "m"},
        {"fadeMusic", "m"},
        {"pauseMusic", "m"},
        {"incPaused", "m"},
        {"decPaused", "m"},
        {"onMouseDown", "m"},
        {"onMouseUp", "m"},
        {"onClick", "m"},
        {"onObjectDrop", "m"},
        {"onMessageClick", "m"},
        {"handleTrigger", "m"},
        {"resetSelectedObject", "m"},
        {"cancelSelectedObject", "m"},
        {"addScore", "m"},
        {"addShowObjectKeyword", "m"},
        {"getObject", "m"},
        {"getStation", "m"},
        {"getSpriteExt", "m"},
        {"getCharacter", "m"},
        {"getDesk", "m"},
        {"getSpritesByExactType", "m"},
        {"add", "m"},
        {"startStory", "m"},
        {"endStory", "m"},
        {"getPointInMask", "m"},
        {"getCharacters", "m"},
        {"getObjects", "m"},
        {"canWalkFromTo", "m"},
        {"canWalkTo", "m"},
        {"calcValue", "m"},
        {"calcValueI", "m"},
        {"targetToWorldPos", "m"},
        {"hasResource", "m"},
        // Callbacks keep their plain names: no prefixed copies.
        {"cpp_onClick", ""},
        {"default_onClick", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placesOf("Level", c.name), c.places) << c.name;
    // Nothing else is bound as a property.
    EXPECT_EQ(eval("(function(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end)"
                   "(getClass('Level').__getters)")
                  .toNumber(),
              21);
    EXPECT_EQ(eval("(function(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end)"
                   "(getClass('Level').__setters)")
                  .toNumber(),
              10);
}

TEST_F(LevelLuaTest, PropertiesConvertWhatTheyAreGiven)
{
    const SmartPtr<Object> object(new Object());
    level->setSelectedObject(object.get());
    run("lv.selectedObject = 5");
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    run("lv.musicMood = 12; lv.music = {}");
    EXPECT_EQ(level->getMusicMood(), utf8string("12"));
    EXPECT_EQ(level->getMusic(), utf8string());
    EXPECT_TRUE(eval("lv.musicMood == '12' and lv.music == ''").toBool());
    run("lv.quickFade = 0");
    EXPECT_TRUE(level->getQuickFade());
    run("lv.quickFade = nil");
    EXPECT_FALSE(level->getQuickFade());
    EXPECT_TRUE(eval("lv.quickFade == false").toBool());

    level->setClock(1234.5f, 90000);
    EXPECT_EQ(eval("lv.levelDuration").toNumber(), 90000);
    EXPECT_EQ(eval("lv.elapsedTime").toNumber(), 1234.5);

    EXPECT_TRUE(eval("lv.event == nil").toBool());
    EXPECT_EQ(eval("lv.iconSection").toString(), utf8string());
    run("lv.resourceSection = 'room3'");
    EXPECT_EQ(eval("lv.iconSection").toString(), utf8string("room3_icons"));
    // The plain level's own answers.
    EXPECT_TRUE(eval("lv.needsToAddLevelTime == true and lv.storyFadeAlpha == 1").toBool());
}

TEST_F(LevelLuaTest, CallsWithoutALiveLevelTouchNone)
{
    run("lv.addScore(10, true); lv.incPaused(); Level = getClass('Level'); Level.incPaused(5)");
    EXPECT_EQ(level->getScore().value, 0);
    EXPECT_EQ(level->getPauseCounter(), 0);
    EXPECT_TRUE(
        eval("lv.getObjects() == nil and lv.calcValue('x') == nil and lv.calcValueI('x') == nil").toBool());
    EXPECT_TRUE(eval("getClass('Level').__getters.levelDuration() == nil").toBool());
    EXPECT_FALSE(logged.empty()) << "the bridge notes the call in the debug log";

    // A destroyed level's table has lost its class; through the class's own entries it
    // reaches nothing either.
    Level::unloadCurrentLevel();
    run("dead = lv");
    level = nullptr;
    EXPECT_TRUE(eval("dead.__deleted").toBool());
    run("Level.addScore(dead, 5, true); Level.__setters.music(dead, 'x'); Level.fadeMusic(dead, { 0, 10 })");
    EXPECT_TRUE(
        eval("Level.getObjects(dead) == nil and Level.__getters.levelDuration(dead) == nil").toBool());
    EXPECT_TRUE(eval("Level.getPointInMask(dead, 'mask') == nil and Level.hasResource(dead, 'x') == nil and "
                     "Level.__getters.music(dead) == nil")
                    .toBool());
    run("dead = nil Level = nil");
}

} // namespace
} // namespace Cuv
