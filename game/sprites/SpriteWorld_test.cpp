// Tests of the sprites' hooks into the level core: with a stand-in level and place finder,
// and no level of the level core at all, values, the game layer's depth order and places
// given as targets come from what the hooks answer.
#include "sprites/SpriteWorld.h"

#include "lua/LuaVar.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Values are the key's length times the default; nothing else is there.
class StandInLevel : public SpriteLevel
{
public:
    float calcValue(const utf8string& key, float defaultValue, SpriteExt* sprite) override
    {
        asked = sprite;
        return static_cast<float>(key.bytes().size()) * defaultValue;
    }
    int calcValueI(const utf8string& key, int defaultValue, SpriteExt* sprite) override
    {
        asked = sprite;
        return static_cast<int>(key.bytes().size()) * defaultValue;
    }
    const SmartPtr<SpriteExt>& getGameLayer() const override { return gameLayer; }
    const SmartPtr<SpriteExt>& getGuiLayer() const override { return guiLayer; }
    bool inStoryMode() const override { return false; }
    float getActiveStoryFadeAlpha() override { return 1.0f; }
    utf8string getAnimationSound(const utf8string&) override { return {}; }
    int getAnimationHoldCycleDuration(const utf8string&) override { return 0; }
    bool shouldPlayInStoryMode(const utf8string&) override { return true; }
    bool hasResource(const utf8string&, bool) const override { return false; }
    bool hasResourceContinuing(const utf8string&) const override { return false; }
    const ComposedName* findComposedName(const std::string&) const override { return nullptr; }
    void rememberComposedName(const std::string&, const ComposedName&) override {}
    bool isLayeredResource(const utf8string&) const override { return false; }
    utf8string getLayeredResourceName(const utf8string&) const override { return {}; }

    SmartPtr<SpriteExt> gameLayer{new SpriteExt()};
    SmartPtr<SpriteExt> guiLayer{new SpriteExt()};
    SpriteExt* asked = nullptr;
};

StandInLevel* theStandIn = nullptr;

SpriteLevel* standInLevel()
{
    return theStandIn;
}

// Every value is the place (7, 8).
PointF placeEverywhere(const Ovra::LuaVar&)
{
    return {7.0f, 8.0f};
}

class SpriteWorldTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        saved = spriteWorld();
        spriteWorld() = SpriteWorld{};
    }
    void TearDown() override
    {
        spriteWorld() = saved;
        theStandIn = nullptr;
        ClassBridgeFixture::TearDown();
    }

    SpriteWorld saved;
};

TEST_F(SpriteWorldTest, WithoutTheHooksSpritesActAsBetweenLevels)
{
    SmartPtr<SpriteExt> sprite(new SpriteExt(10.0f, 20.0f));
    EXPECT_EQ(currentSpriteLevel(), nullptr);
    EXPECT_EQ(sprite->calcValue("speed", 2.5f), 2.5f);
    EXPECT_EQ(sprite->calcValueInt("speed", 3), 3);
    sprite->setLocation(1.0f, 2.0f);
    sprite->setLocationByTarget(Ovra::LuaVar(m_state.get()));
    EXPECT_EQ(sprite->getLocation(), (PointF{1.0f, 2.0f})) << "no place is known";
}

TEST_F(SpriteWorldTest, TheHooksAnswerForTheLevelAndForPlaces)
{
    StandInLevel level;
    theStandIn = &level;
    spriteWorld().currentLevel = &standInLevel;
    spriteWorld().placeOf = &placeEverywhere;
    SmartPtr<SpriteExt> sprite(new SpriteExt(10.0f, 20.0f));
    EXPECT_EQ(currentSpriteLevel(), &level);
    EXPECT_EQ(sprite->calcValue("speed", 2.5f), 12.5f);
    EXPECT_EQ(level.asked, sprite.get());
    EXPECT_EQ(sprite->calcValueInt("speed", 3), 15);
    sprite->setLocationByTarget(Ovra::LuaVar(m_state.get()));
    EXPECT_EQ(sprite->getLocation(), (PointF{7.0f, 8.0f}));

    // Sprites in the level's game layer keep their depth order, those elsewhere their place.
    SmartPtr<SpriteExt> elsewhere(new SpriteExt());
    for (SpriteExt* parent : {level.gameLayer.get(), elsewhere.get()}) {
        SmartPtr<SpriteExt> raised(new SpriteExt());
        SmartPtr<SpriteExt> other(new SpriteExt());
        parent->adoptChild(raised.get());
        parent->adoptChild(other.get());
        raised->setFloor(10.0f);
        EXPECT_EQ(parent->getLastChild(), parent == elsewhere.get() ? other.get() : raised.get());
    }

    // A level that goes leaves the sprites between levels again.
    theStandIn = nullptr;
    EXPECT_EQ(sprite->calcValue("speed", 2.5f), 2.5f);
}

} // namespace
} // namespace Cuv
