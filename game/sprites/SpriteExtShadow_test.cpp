// Tests of the shadow and the hit test: which "_shadow" image a sprite gets (shortened names,
// sprites that are shadows, explicit and scripted names), what the shadow follows (frame,
// anchor, flip, place, height, alpha, visibility, floor offset), obsolete marks, the "_mask"
// hit mask and when it goes, clicks with and without a mask, and the script's "isInside".
#include "testing/SpriteExtChildrenTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

// Each test puts sprites into the base fixture's level and reads the shadow, mask or hit test back
// through C++ or Lua. The sprite made last is the Lua global s, so tests with two sprites keep C++
// pointers to both.
class SpriteExtShadowTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void TearDown() override
    {
        run("calls = nil");
        SpriteExtChildrenFixture::TearDown();
    }

    // A sprite at (x, y) in the section "chars" showing the base animation, as the global "s".
    SpriteExt* showing(const char* base, float x = 300.0f, float y = 400.0f)
    {
        SpriteExt* sprite = addSprite(x, y, "s");
        sprite->setName("cook");
        // The section comes before the animation, because setBaseAnimation looks up the image and
        // its shadow at once, in the section set by then.
        sprite->setDefaultSection("chars");
        sprite->setBaseAnimation(base);
        return sprite;
    }
    bool asked(const std::string& reference) const
    {
        return std::find(level->asked.begin(), level->asked.end(), reference) != level->asked.end();
    }
};

TEST_F(SpriteExtShadowTest, ShadowImageIsTheImageNameWithShadowShortenedUntilOneExists)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> images; // "name" in "chars", or "name:section"
        const char* base;
        const char* before; // Lua run on the sprite before its animation is set
        const char* shadow; // the shadow's image name, null for none
        const char* section;
    };
    // For cust1_walk_tray the names tried are cust1_walk_tray_shadow, cust1_walk_shadow and
    // cust1_shadow, and the first with an image wins. An explicit or scripted name is tried as it
    // stands, so spot needs no _shadow. Cutting blob_shadow would lead back to blob_shadow, the
    // sprite's own image; that row expects no shadow, so the image is not taken. A script answer
    // that is not a string counts as no answer, and the image name decides.
    const Case cases[] = {
        {"the tray part is cut", {"cust1_walk_shadow"}, "cust1_walk_tray", "", "cust1_walk_shadow", "chars"},
        {"cut down to one part", {"cust1_shadow"}, "cust1_walk_tray", "", "cust1_shadow", "chars"},
        {"the full name first",
         {"cust1_walk_tray_shadow", "cust1_walk_shadow"},
         "cust1_walk_tray",
         "",
         "cust1_walk_tray_shadow",
         "chars"},
        {"no shadow at any length", {"cust2_shadow"}, "cust1_walk_tray", "", nullptr, nullptr},
        {"a shadow has none", {}, "blob_shadow", "", nullptr, nullptr},
        {"unless a second one exists",
         {"blob_shadow_shadow"},
         "blob_shadow",
         "",
         "blob_shadow_shadow",
         "chars"},
        {"an explicit name and section", {"spot:fx"}, "cook", "s.shadowResource = 'spot:fx'", "spot", "fx"},
        {"spot holds no _ to cut at",
         {"spot:chars"},
         "cook",
         "s.shadowResource = 'spot:fx'",
         nullptr,
         nullptr},
        {"an explicit name is shortened too",
         {"cust1_walk_shadow"},
         "cook",
         "s.shadowResource = 'cust1_walk_tray'",
         "cust1_walk_shadow",
         "chars"},
        {"an explicit _shadow name never is",
         {"cust1_walk_shadow"},
         "cook",
         "s.shadowResource = 'cust1_walk_tray_shadow'",
         nullptr,
         nullptr},
        {"the script answers nil",
         {"cook_shadow"},
         "cook",
         "function s:getShadowResource() calls = calls + 1 end",
         "cook_shadow",
         "chars"},
        {"the script answers a number",
         {"cook_shadow"},
         "cook",
         "s.getShadowResource = function() return 7 end",
         "cook_shadow",
         "chars"},
        {"the script names blob",
         {"cook_shadow", "blob"},
         "cook",
         "function s:getShadowResource() calls = calls + 1; return 'blob' end",
         "blob",
         "chars"},
        {"an explicit name beats the script",
         {"blob", "spot"},
         "cook",
         "s.shadowResource = 'spot'; function s:getShadowResource() return 'blob' end",
         "spot",
         "chars"},
    };
    // Two rows have scripts that count their calls, the one answering nil and the one answering
    // blob. The count runs on across the rows, so the 2 checked after the loop means one call for
    // each.
    run("calls = 0");
    for (const Case& c : cases) {
        // Without a new level the images of earlier rows would still be found: cust1_walk_shadow
        // from the first row would win over cust1_shadow in the second.
        freshLevel();
        addLevelImage("chars", "cook");
        addLevelImage("chars", c.base);
        for (const std::string& image : c.images) {
            const size_t colon = image.find(':');
            if (colon == std::string::npos)
                addLevelImage("chars", image);
            else
                addLevelImage(image.substr(colon + 1).c_str(), image.substr(0, colon));
        }
        SpriteExt* sprite = addSprite(300.0f, 400.0f, "s");
        sprite->setName("cook");
        sprite->setDefaultSection("chars");
        // The script runs while the sprite has no animation yet, since the shadow is chosen as
        // setBaseAnimation applies one; a getShadowResource defined later would miss that moment.
        run(c.before);
        sprite->setBaseAnimation(c.base);
        ASSERT_EQ(sprite->getImageName(), utf8string(c.base)) << c.what;
        const SmartPtr<SpriteExt>& shadow = sprite->getShadow();
        if (!c.shadow) {
            EXPECT_FALSE(shadow) << c.what;
            continue;
        }
        ASSERT_TRUE(shadow) << c.what;
        EXPECT_EQ(shadow->getBaseAnimation(), utf8string(c.shadow)) << c.what;
        EXPECT_EQ(shadow->getImageName(), utf8string(c.shadow)) << c.what;
        EXPECT_EQ(shadow->getDefaultSection(), utf8string(c.section)) << c.what;
        EXPECT_EQ(shadow->getName(), utf8string("cook - Shadow")) << c.what;
        // The shadow hangs in the game layer beside its sprite, not under it, so place and
        // visibility have to be passed on to it.
        EXPECT_EQ(shadow->getParent(), gameLayer.get()) << c.what;
        EXPECT_FALSE(shadow->getShadow()) << c.what << ": a shadow has no shadow of its own";
    }
    EXPECT_EQ(eval("calls").toNumber(), 2.0) << "asked as each animation was applied";
}

// cook has no shadow image here, so the shadow first appears when cook_walk is played and must
// pick up what the sprite already had, such as the anchor. The later steps change the sprite while
// the shadow exists.
TEST_F(SpriteExtShadowTest, ShadowFollowsFrameAnchorFlipPlaceHeightAndAlpha)
{
    addLevelImage("chars", "cook", 1, 20, 40);
    addLevelImage("chars", "cook_walk", 4, 20, 40);
    addLevelImage("chars", "cook_walk_shadow", 2, 24, 10);
    SpriteExt* sprite = showing("cook");
    sprite->setAnchorAlignment(Ovra::Anchor::Bottom);
    sprite->playNamedAnimation("walk", -1, Animation::Stay, 100, false);
    SpriteExt* shadow = sprite->getShadow().get();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->getAnchor().type, Ovra::Anchor::Bottom);
    EXPECT_FLOAT_EQ(shadow->getX(), 300.0f);
    EXPECT_FLOAT_EQ(shadow->getY(), 400.0f);
    EXPECT_FLOAT_EQ(shadow->getFloor(), -10.0f) << "the floor offset less the shadow's height";
    EXPECT_FLOAT_EQ(eval("s.shadowFloorOffset").toNumber(), 0.0);

    // Frames: the shadow's own count wraps them.
    const int frames[] = {1, 0, 1, 0};
    // The sprite shows frames 1, 2, 3 and 0; modulo the shadow's two frames that makes 1, 0, 1 and
    // 0.
    for (int expected : frames) {
        sprite->tick(100);
        EXPECT_EQ(shadow->getCurrentFrame(), expected) << sprite->getCurrentFrame();
    }

    // Place and height: the shadow stands where the sprite is drawn.
    sprite->setX(320.0f);
    // Height lifts the drawing but not the ground: 400 - 30 = 370 for the shadow's y, while the
    // sprite's world floor stays at 400.
    sprite->setZ(30.0f);
    EXPECT_FLOAT_EQ(shadow->getX(), 320.0f);
    EXPECT_FLOAT_EQ(shadow->getY(), 370.0f) << "raised with the sprite";
    EXPECT_FLOAT_EQ(sprite->getWorldFloor(), 400.0f);
    sprite->setZ(0.0f);
    EXPECT_FLOAT_EQ(shadow->getY(), 400.0f);

    run("s.alpha = 0.5; s.shadowFloorOffset = 4");
    EXPECT_FLOAT_EQ(shadow->getAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(shadow->getFloor(), -6.0f);
    EXPECT_FLOAT_EQ(eval("s.shadowFloorOffset").toNumber(), 4.0);
    sprite->setAnchorAlignment(Ovra::Anchor::Center);
    EXPECT_EQ(shadow->getAnchor().type, Ovra::Anchor::Center);
    sprite->setAllowAutoHorizontalFlip(true);
    EXPECT_TRUE(shadow->getAllowAutoHorizontalFlip());
    // The same shadow throughout.
    EXPECT_EQ(sprite->getShadow().get(), shadow);
    // A shadow found from the image name is not written back as the explicit shadowResource; if it
    // were, it would go on deciding the name after the animation changes.
    EXPECT_EQ(eval("s.shadowResource").toString(), utf8string());
}

TEST_F(SpriteExtShadowTest, ShadowShowsWhileTheSpriteDoesAndShadowVisibleIsSet)
{
    addLevelImage("chars", "cook");
    addLevelImage("chars", "cook_shadow");
    SpriteExt* sprite = showing("cook");
    SpriteExt* shadow = sprite->getShadow().get();
    ASSERT_TRUE(shadow);
    struct Step
    {
        const char* call;
        bool shown;
    };
    // The calls build on each other, starting with both flags true. The third is the telling one:
    // visible is true again, yet the shadow stays hidden because shadowVisible is still false.
    const Step steps[] = {
        {"s.visible = false", false},     {"s.shadowVisible = false", false}, {"s.visible = true", false},
        {"s.shadowVisible = true", true}, {"s.visible = false", false},       {"s.visible = true", true},
    };
    for (const Step& step : steps) {
        run(step.call);
        EXPECT_EQ(shadow->isVisible(), step.shown) << step.call;
    }
    // A new shadow starts as its sprite shows it.
    run("s.shadowVisible = false");
    sprite->setShadowResource("cook_shadow");
    EXPECT_FALSE(sprite->getShadow()->isVisible());
}

// The mark travels one way, from sprite to shadow, so a sprite whose own mark was cleared in time
// can lose its shadow alone. Applying the animation again brings a new one, marked or not as the
// sprite is at that moment.
TEST_F(SpriteExtShadowTest, ObsoleteMarkPassesToTheShadowAndABackInUseSpriteGetsANewOne)
{
    addLevelImage("chars", "cook");
    addLevelImage("chars", "cook_shadow");
    SpriteExt* sprite = showing("cook");
    // Held by SmartPtr so that the purged shadow can still be read, and so that a new one cannot
    // turn up at the same address in the comparison at the end.
    const SmartPtr<SpriteExt> shadow = sprite->getShadow();
    ASSERT_TRUE(shadow);
    sprite->setObsolete(true);
    EXPECT_TRUE(shadow->isObsolete());
    sprite->setObsolete(false);
    EXPECT_TRUE(shadow->isObsolete()) << "clearing the sprite's mark leaves the shadow's";
    m_runner->frame();
    EXPECT_FALSE(shadow->getParent()) << "purged";
    ASSERT_EQ(sprite->getParent(), gameLayer.get());

    // While the sprite is obsolete its shadow stays so, whatever it plays.
    SpriteExt* leaving = showing("cook", 100.0f, 100.0f);
    leaving->setObsolete(true);
    leaving->replayAnimation();
    ASSERT_TRUE(leaving->getShadow());
    EXPECT_TRUE(leaving->getShadow()->isObsolete());
    // spot has no image and no _ to cut at, so the shadow goes, and the name set next has to make
    // a new one.
    leaving->setShadowResource("spot");
    EXPECT_FALSE(leaving->getShadow());
    leaving->setShadowResource("cook_shadow");
    ASSERT_TRUE(leaving->getShadow());
    EXPECT_TRUE(leaving->getShadow()->isObsolete()) << "a new one too";

    sprite->replayAnimation();
    ASSERT_TRUE(sprite->getShadow());
    EXPECT_NE(sprite->getShadow(), shadow);
    EXPECT_EQ(sprite->getShadow()->getParent(), gameLayer.get());
    EXPECT_FALSE(sprite->getShadow()->isObsolete());
}

// Covers two ways to lose a shadow without the sprite being marked: an image for which no shadow
// name is found, and no current level to look one up in. Both times the sprite lets go of the
// shadow and marks it obsolete.
TEST_F(SpriteExtShadowTest, ShadowGoesWithAnAnimationWithoutOneAndWithoutALevel)
{
    addLevelImage("chars", "cook");
    addLevelImage("chars", "cook_shadow");
    addLevelImage("chars", "cook_wave");
    addLevelImage("chars", "cup");
    SpriteExt* sprite = showing("cook");
    SmartPtr<SpriteExt> shadow = sprite->getShadow();
    ASSERT_TRUE(shadow);
    // cook_wave_shadow is missing, but cook_shadow is found by cutting the name.
    sprite->playNamedAnimation("wave", 1, Animation::Stay, 100, false);
    EXPECT_EQ(sprite->getShadow(), shadow);
    sprite->setBaseAnimation("cup");
    EXPECT_EQ(sprite->getImageName(), utf8string("cup"));
    EXPECT_FALSE(sprite->getShadow());
    EXPECT_TRUE(shadow->isObsolete());

    sprite->setBaseAnimation("cook");
    shadow = sprite->getShadow();
    ASSERT_TRUE(shadow);
    currentLevel = nullptr;
    sprite->updateShadow();
    EXPECT_FALSE(sprite->getShadow());
    EXPECT_TRUE(shadow->isObsolete());
    currentLevel = level;
}

// The mask's name is the image name with # turned into _ and _mask added: bowl#2 gives
// bowl_2_mask. With a mask a click must hit both the 8 by 8 quad and the mask; without one the
// quad is enough.
TEST_F(SpriteExtShadowTest, HitMaskIsTheImagesMaskWithHashesAsUnderscores)
{
    addLevelImage("chars", "bowl#2", 1, 8, 8);
    addLeftHalfMask("chars", "bowl_2_mask", 8, 8);
    addLevelImage("chars", "cup", 1, 8, 8);
    SpriteExt* bowl = showing("bowl#2", 100.0f, 100.0f);
    EXPECT_TRUE(asked("bowl_2_mask:chars"));
    ASSERT_TRUE(bowl->getMask());
    SpriteExt* cup = showing("cup", 100.0f, 100.0f);
    EXPECT_FALSE(cup->getMask());

    struct Click
    {
        float x, y;
        bool onBowl, onCup;
    };
    // With its corner at (100, 100) the quad ends at 108 and the masked half at 104. So x 101 is
    // column 1, on the mask, 106 is column 6, off it, and (103.5, 107.9) falls in column 3 of the
    // last row.
    const Click clicks[] = {
        {101.0f, 101.0f, true, true},   // left half: on the mask
        {106.0f, 101.0f, false, true},  // right half: inside the quad, off the mask
        {103.5f, 107.9f, true, true},   //
        {120.0f, 101.0f, false, false}, // outside the quad
        {99.0f, 101.0f, false, false},
    };
    for (const Click& click : clicks) {
        EXPECT_EQ(bowl->isInside(click.x, click.y), click.onBowl) << click.x << ", " << click.y;
        EXPECT_EQ(cup->isInside(click.x, click.y), click.onCup) << click.x << ", " << click.y;
        EXPECT_EQ(bowl->def_isInside(click.x, click.y), click.onBowl) << click.x << ", " << click.y;
    }
    m_state->getGlobal("b") = bowl->getLuaObject();
    EXPECT_TRUE(eval("b:isInside(101, 101) and not b:isInside(106, 101)").toBool());
    EXPECT_TRUE(eval("b:def_isInside(101, 101) and not b:def_isInside(106, 101)").toBool());
    run("b = nil");

    // The animation's mask goes with the next one that has none.
    addLevelImage("chars", "bowl#2_full", 1, 8, 8);
    // The image is now bowl#2_full, and there is no bowl_2_full_mask. The name is not shortened as
    // a shadow's is, since that would have found bowl_2_mask; without a mask the right half counts
    // again.
    bowl->playNamedAnimation("full", 1, Animation::Stay, 100, false);
    EXPECT_FALSE(bowl->getMask());
    EXPECT_TRUE(bowl->isInside(106.0f, 101.0f));
}

// A mask found for an animation is dropped when the frame changes; one named by hitMask in the
// description stays through frames and animations, and its frame index follows the sprite's.
TEST_F(SpriteExtShadowTest, AnimationMaskGoesWithTheFrameAndADescriptionMaskStays)
{
    addLevelImage("chars", "jar", 2, 8, 8);
    addLeftHalfMask("chars", "jar_mask", 8, 16);
    addLevelImage("chars", "jar_open", 2, 8, 8);
    SpriteExt* jar = showing("jar", 100.0f, 100.0f);
    ASSERT_TRUE(jar->getMask());
    jar->setFrame(5);
    EXPECT_TRUE(jar->getMask()) << "no such frame: nothing changes";
    EXPECT_EQ(jar->getCurrentFrame(), 0);
    jar->setFrame(1);
    EXPECT_FALSE(jar->getMask()) << "the mask belonged to the frame shown before";

    SmartPtr<SpriteExt> described(new SpriteExt());
    gameLayer->adoptChild(described.get());
    described->setup(eval("{ baseAnimation = 'jar', defaultSection = 'chars', hitMask = 'jar_mask',"
                          " section = 'chars', x = 100, y = 100 }"));
    const std::shared_ptr<Ovra::Mask> mask = described->getMask();
    ASSERT_TRUE(mask);
    described->setFrame(1);
    EXPECT_EQ(described->getMask(), mask);
    EXPECT_EQ(described->getMaskFrame(), 1);
    described->playNamedAnimation("open", 1, Animation::Stay, 100, false);
    EXPECT_EQ(described->getMask(), mask) << "never replaced";
}

// On isInside the sprite looks for a script function of that name. Finding none is remembered, so
// a script has to define its test before the first click to be asked. Finding one is not final,
// and taking it away later is noticed.
TEST_F(SpriteExtShadowTest, ScriptIsInsideIsAskedWhileThereIsOneAndAPlainSpriteIsProbedOnce)
{
    addLevelImage("chars", "cup", 1, 8, 8);
    SpriteExt* plain = showing("cup", 100.0f, 100.0f);
    EXPECT_TRUE(plain->isInside(101.0f, 101.0f));
    // Found without a script test once: a later one is not asked.
    run("calls = 0; s.isInside = function(self, x, y) calls = calls + 1; return false end");
    EXPECT_TRUE(plain->isInside(101.0f, 101.0f));
    EXPECT_EQ(eval("calls").toNumber(), 0.0);

    SpriteExt* scripted = showing("cup", 100.0f, 100.0f);
    run("function s:isInside(x, y) calls = calls + 1; return x > 500 end");
    EXPECT_FALSE(scripted->isInside(101.0f, 101.0f));
    EXPECT_TRUE(scripted->isInside(600.0f, 101.0f));
    EXPECT_EQ(eval("calls").toNumber(), 2.0);
    // A script that asks the native test again gets the built-in one, not itself.
    run("function s:isInside(x, y) calls = calls + 1; return self:def_isInside(x, y) or "
        "getClass('GameNode').isInside(self, x, y) end");
    // At 101 def_isInside is already true and the "or" stops there; at 600 it is false, so
    // GameNode's isInside is asked as well. The count goes from 2 to 4, one for each click, which
    // it would not if either call led back into the script.
    EXPECT_TRUE(scripted->isInside(101.0f, 101.0f));
    EXPECT_FALSE(scripted->isInside(600.0f, 101.0f));
    EXPECT_EQ(eval("calls").toNumber(), 4.0);
    // Taken away: from then on the built-in test.
    run("s.isInside = nil");
    // This call finds no function and settles the sprite on the built-in test, which is why the
    // one defined next is not asked and the count stays at 4.
    EXPECT_TRUE(scripted->isInside(101.0f, 101.0f));
    run("s.isInside = function() calls = calls + 1; return false end");
    EXPECT_TRUE(scripted->isInside(101.0f, 101.0f));
    EXPECT_EQ(eval("calls").toNumber(), 4.0);
}

TEST_F(SpriteExtShadowTest, AClickOnTheOverheadIsInsideItsOwner)
{
    addLevelImage("chars", "cup", 1, 8, 8);
    addLevelImage("icons", "happy", 1, 10, 12);
    SpriteExt* cup = showing("cup", 100.0f, 100.0f);
    cup->createOverhead("happy:icons", nullptr, utf8string(), SpriteExt::PopNever);
    ASSERT_TRUE(cup->getOverhead());
    // The overhead stands on the cup's top edge: x 95 to 105, y 88 to 100.
    EXPECT_TRUE(cup->isInside(96.0f, 90.0f));
    // The icon is 10 wide and 12 high, centred on x 100 with its bottom at y 100, so y 90 hits it
    // and y 80 is above its top at 88.
    EXPECT_FALSE(cup->isInside(96.0f, 80.0f));
    cup->removeOverhead(false);
    EXPECT_FALSE(cup->isInside(96.0f, 90.0f));
}

} // namespace
} // namespace Cuv
