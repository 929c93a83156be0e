// Tests of the script interface of "Level" through a real Lua state: which table holds which
// name, the properties' conversions and the class library's rule for names without a getter or
// setter, the packing of arguments and the exact-type listing. Which name is bound where, the
// properties' conversions and calls without a live level are tried with the whole class, as
// the game has it, in kitchen/LevelLua_test.cpp.
#include "world/Level.h"

#include "core/DebugLog.h"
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

    SmartPtr<ClockLevel> level;
    std::vector<std::string> logged;
};

TEST_F(LevelLuaTest, NamesWithoutGetterOrSetterFollowTheClassLibrary)
{
    const SmartPtr<SpriteExt> layer(new SpriteExt());
    level->setGameLayer(layer);
    level->setTimerActive(false);
    // No getter: the read finds no method of that name either.
    EXPECT_TRUE(eval("lv.timerActive == nil and lv.allowSkipStory == nil").toBool());
    // No setter: the write stores a plain field that hides the getter for this level only.
    run("lv.gameLayer = 5");
    EXPECT_EQ(eval("lv.gameLayer").toNumber(), 5);
    EXPECT_EQ(eval("rawget(lv, 'gameLayer')").toNumber(), 5);
    EXPECT_EQ(level->getGameLayer(), layer);
    m_state->getGlobal("layer") = layer->getLuaObject();
    EXPECT_TRUE(eval("rawequal(getClass('Level').__getters.gameLayer(lv), layer)").toBool());
    run("layer = nil");
    // The write-only ones still reach the level.
    run("lv.timerActive = 1; lv.allowSkipStory = false");
    EXPECT_TRUE(level->isTimerActive());
    EXPECT_FALSE(level->getAllowSkipStory());
}

TEST_F(LevelLuaTest, ArgumentsArePackedByTheBridgesRules)
{
    // Two parameters given one table after self read its positions 2 and 3.
    run("lv:addScore({ 10, true })");
    EXPECT_EQ(level->getScore().value, 0);
    EXPECT_EQ(level->getScore().displayed, 0);
    run("lv:addScore(10, true)");
    EXPECT_EQ(level->getScore().displayed, 10);
    // One parameter given two values receives them packed.
    level->values["x"] = 7;
    EXPECT_EQ(eval("lv:calcValue('x', 5)").toNumber(), 7);
    EXPECT_EQ(eval("lv:calcValue('y', 5)").toNumber(), 5);
    EXPECT_EQ(eval("lv:calcValue('y')").toNumber(), 0);
    EXPECT_EQ(eval("lv:calcValueI('y', 2.7)").toNumber(), 2);
}

TEST_F(LevelLuaTest, ExactTypesAreTheGameLayersOwnChildrenByTheirClassNameText)
{
    EXPECT_EQ(eval("#lv:getSpritesByExactType('Plant')").toNumber(), 0) << "no game layer";
    const SmartPtr<SpriteExt> layer(new SpriteExt());
    level->setGameLayer(layer);
    struct Child
    {
        const char* name;
        const char* className;
        bool obsolete;
    };
    const Child children[] = {
        {"fern", "'Plant'", false},    {"cactus", "'FancyPlant'", false},
        {"withered", "'Plant'", true}, {"number", "1", false},
        {"none", "nil", false},        {"rose", "'Plant'", false},
    };
    for (const Child& c : children) {
        SmartPtr<SpriteExt> sprite(new SpriteExt());
        sprite->setName(c.name);
        layer->addChild(sprite);
        sprite->setObsolete(c.obsolete);
        LuaVar(sprite->getLuaObject())["className"] = eval(c.className);
        LuaVar(sprite->getLuaObject())["tag"] = c.name;
        // A grandchild of the right class name is not looked at.
        SmartPtr<SpriteExt> inner(new SpriteExt());
        inner->setName(std::string(c.name) + "-inner");
        LuaVar(inner->getLuaObject())["className"] = eval("'Plant'");
        sprite->addChild(inner);
    }
    run("found = lv:getSpritesByExactType('Plant') names = {}"
        "for i, s in ipairs(found) do names[i] = s.tag end");
    EXPECT_EQ(eval("table.concat(names, ' ')").toString(), utf8string("fern withered rose"));
    EXPECT_EQ(eval("#lv:getSpritesByExactType(1)").toNumber(), 0) << "the number's text is no number";
    run("found = nil names = nil");
}

TEST_F(LevelLuaTest, TheMethodsNamingHigherClassesComeWithThoseClasses)
{
    // Bound onto "Level" by the objects', characters' and desks' registrations, not here.
    for (const char* name :
         {"onMouseDown", "onMouseUp", "onClick", "onObjectDrop", "onMessageClick", "getObject", "getStation",
          "getObjects", "getCharacter", "getCharacters", "getDesk"})
        EXPECT_TRUE(eval((std::string("rawget(getClass('Level'), '") + name + "') == nil").c_str()).toBool())
            << name;
    EXPECT_TRUE(eval("type(rawget(getClass('Level'), 'getSpriteExt')) == 'function'").toBool());
}

} // namespace
} // namespace Cuv
