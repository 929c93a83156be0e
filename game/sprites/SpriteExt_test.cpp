// Tests of the extended sprite itself: its defaults, copies and destruction, the description,
// values (with and without a level), value tables, hint placement, the additional scale, the
// hit-mask frame and linking a node under the others.
#include "sprites/SpriteExt.h"

#include "media/ParticleEffect.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "resources/Mask.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Opens the sprite's parts to the test and records the animations it is asked to play.
class ProbeSprite : public SpriteExt
{
public:
    using SpriteExt::m_effect;
    using SpriteExt::m_loopedSample;
    using SpriteExt::m_overhead;
    using SpriteExt::m_overheadParent;
    using SpriteExt::m_shadow;
    using SpriteExt::m_shadowResource;
    using SpriteExt::SpriteExt;

    // Only the name is kept and the base method is not called, so asking this sprite to play
    // leaves its current animation record unchanged and needs no image or resources.
    void playAnimation(const Animation& record) override { played.push_back(record.getName().bytes()); }

    // Names in call order, one entry per call, so comparing the whole list also catches an
    // animation that was asked for twice.
    std::vector<std::string> played;
};

// Children that note when they are made obsolete, in the order it happens.
std::vector<std::string> obsoleted;

// The name given at construction is what ends up in the list, so give each sprite of a test a
// different one or the order cannot be read from it.
class NotedSprite : public SpriteExt
{
public:
    explicit NotedSprite(const char* name) { setName(name); }
    void setObsolete(bool obsolete) override
    {
        // Only the change to obsolete is noted; a call with false passes straight on to the base.
        // The note is made before the base call, so it precedes anything that call might trigger.
        if (obsolete)
            obsoleted.push_back(getName().bytes());
        SpriteExt::setObsolete(obsolete);
    }
};

// Writes a fixed word into the same list as the sprites, which lets one comparison check the order
// between an effect and sprites. Two of these in one test could not be told apart.
class NotedEffect : public Ovra::ParticleEffect
{
public:
    void setObsolete(bool obsolete) override
    {
        if (obsolete)
            obsoleted.push_back("effect");
        ParticleEffect::setObsolete(obsolete);
    }
};

// Ties sprites to a script state: the base fixture supplies m_state and the eval and run helpers,
// and make() publishes each sprite as a script global so that a test can drive it from both C++
// and Lua.
class SpriteExtTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // Must come first, because the class registration on the next line already needs m_state.
        ClassBridgeFixture::SetUp();
        SpriteExt::registerLuaClass(m_state.get());
        renderer->init();
        // The list is a namespace variable and outlives the fixture, so entries from an earlier
        // test would otherwise show up in this one.
        obsoleted.clear();
    }
    void TearDown() override
    {
        // The current level is global too. Clearing it here lets the next test begin without a
        // level, which the first pass over the calcValue cases relies on.
        currentLevel = nullptr;
        // The sprites are released before the base fixture tears down, while the script state they
        // have tables in is still as the test left it.
        kept.clear();
        ClassBridgeFixture::TearDown();
    }

    // A sprite kept for the test and handed to scripts as the global name.
    template <typename T = ProbeSprite> T* make(const char* name = "s")
    {
        SmartPtr<T> sprite(new T());
        // This reference is what keeps the returned raw pointer valid until TearDown. Making a
        // second sprite under the same name replaces the script global, but the first one stays
        // alive here.
        kept.push_back(SmartPtr<SpriteExt>(sprite.get()));
        m_state->getGlobal(name) = sprite->getLuaObject();
        return sprite.get();
    }

    // Frames are stacked vertically in a single texture, so w and h are the size of one frame:
    // makeImage(4, 4, 3) asks for a texture 4 wide and 12 high.
    std::shared_ptr<Ovra::Image> makeImage(int w, int h, int frames)
    {
        return std::make_shared<Ovra::Image>(frames,
                                             renderer->createTextureData("image", 1, w, h * frames, false));
    }

    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    std::vector<SmartPtr<SpriteExt>> kept;
};

TEST_F(SpriteExtTest, FreshSpriteHasTheBaseAppearanceAndTheDefaultRecords)
{
    // Built directly instead of through make(), since the test needs the constructor that takes a
    // position and the plain class, not the probe. It becomes a script global only further down.
    const SmartPtr<SpriteExt> sprite(new SpriteExt(12.0f, 34.0f));
    ASSERT_EQ(sprite->getAppearances().size(), 1);
    const Appearance& base = sprite->getAppearances()[0];
    EXPECT_EQ(base.key, utf8string("base"));
    EXPECT_EQ(base.part, utf8string());
    // The expected worth is 1073741824 + 256 = 1073742080. The unsigned literal keeps both sides
    // of the comparison unsigned.
    EXPECT_EQ(base.worth, (1u << 30) + 256);

    const Animation& defaults = sprite->getDefaultAnimation();
    EXPECT_EQ(defaults.getName(), utf8string());
    EXPECT_EQ(defaults.getCycles(), 0);
    EXPECT_EQ(defaults.getFrameTime(), 100);
    EXPECT_EQ(defaults.getWhenFinished(), Animation::Stay);
    EXPECT_FALSE(defaults.isReversed());
    const Animation& current = sprite->getCurrentAnimation();
    // The current record does not start as a copy of the default one: its frame time is the
    // noFrameTime marker, where the default record has a real 100.
    EXPECT_EQ(current.getFrameTime(), Animation::noFrameTime);
    EXPECT_EQ(current.getCycles(), 0);
    EXPECT_EQ(current.getPlayDuringStory(), Animation::storyUndecided);

    EXPECT_EQ(sprite->getGroundX(), 12.0f);
    EXPECT_EQ(sprite->getGroundY(), 34.0f);
    EXPECT_EQ(sprite->getX(), 12.0f);
    EXPECT_EQ(sprite->getY(), 34.0f);
    EXPECT_EQ(sprite->getHintArrowWaitDuration(), 1700);
    EXPECT_EQ(sprite->getAdditionalScale(), 1.0f);
    EXPECT_TRUE(sprite->getShadowVisible());
    EXPECT_FALSE(sprite->getAllowAutoHorizontalFlip());
    EXPECT_FALSE(sprite->getRetainFrame());
    EXPECT_EQ(sprite->getHitMaskThreshold(), -1.0f);
    EXPECT_EQ(sprite->getPlacementFlags(), 0u);
    m_state->getGlobal("s") = sprite->getLuaObject();
    EXPECT_TRUE(eval("getmetatable(s) == getClass('SpriteExt') and s.hitMaskThreshold == -1").toBool());
    // Without a size the sprite's ground point is its depth key.
    EXPECT_EQ(sprite->getWorldFloor(), 34.0f);
    // Compares just the last five bytes, the ground y with one decimal and a trailing space, so
    // the earlier part of the text can change without breaking this test.
    EXPECT_EQ(sprite->toString().bytes().substr(sprite->toString().bytes().size() - 5), "34.0 ");
}

TEST_F(SpriteExtTest, HintIdFallsBackToTheNodeName)
{
    make();
    run("s.name = 'counter'");
    EXPECT_TRUE(eval("s.hintId == 'counter'").toBool());
    run("s.hintId = 'h1'");
    // An id of its own wins over the name when read, and storing it leaves the name alone.
    EXPECT_TRUE(eval("s.hintId == 'h1' and s.name == 'counter'").toBool());
    run("s.hintId = ''");
    EXPECT_TRUE(eval("s.hintId == 'counter'").toBool());
}

TEST_F(SpriteExtTest, HintPositionsAreComputedUntilAPointIsStored)
{
    SpriteExt* sprite = make();
    sprite->setSize(80.0f, 41.0f);
    sprite->setAdditionalScale(1.5f);
    // The drawn width is 80 * 1.5 = 120, so the arrow's x is half of that, 60. Its y stays at the
    // top edge.
    EXPECT_TRUE(eval("s.hintArrowPosition.x == 60 and s.hintArrowPosition.y == 0").toBool());
    // The dialog point goes half the drawn height down too, rounded down.
    EXPECT_EQ(sprite->getHintDialogPosition().x, 60.0f);
    // The drawn height is 41 * 1.5 = 61.5 and half of it 30.75, which becomes 30. The odd height
    // is chosen so that the rounding shows.
    EXPECT_EQ(sprite->getHintDialogPosition().y, 30.0f);
    // The sprite's own scale multiplies with the additional one: 80 * 2 * 1.5 / 2 = 120. The
    // position follows at once, so it is worked out on reading and not cached.
    sprite->setScaleX(2.0f);
    EXPECT_TRUE(eval("s.hintArrowPosition.x == 120").toBool());

    // This point and the next each have one coordinate at zero, once x and once y. A check for
    // "stored" that looked at a single coordinate would fall back to the computed position for one
    // of them.
    run("s.hintArrowPosition = { x = 0, y = 5 }");
    EXPECT_TRUE(eval("s.hintArrowPosition.x == 0 and s.hintArrowPosition.y == 5").toBool());
    run("s.hintArrowPosition = { 7, 0 }");
    EXPECT_TRUE(eval("s.hintArrowPosition.x == 7 and s.hintArrowPosition.y == 0").toBool());
    // An empty table removes the stored point, and the computed 120 is back.
    run("s.hintArrowPosition = {}");
    EXPECT_TRUE(eval("s.hintArrowPosition.x == 120").toBool());
}

TEST_F(SpriteExtTest, CalcValueInItsLuaFormsWithAndWithoutALevel)
{
    SpriteExt* sprite = make();
    struct Case
    {
        const char* call;
        double withoutLevel;
        double withLevel;
    };
    // A plain string id defaults to 0, but the table form with a usable id defaults to 1. An id
    // that is not a string gives way to [1], and a default that is not a number gives way to [2]:
    // the row with id = 5 and default = 'x' therefore asks for 'missing' and returns 4. Where a
    // named default is a number it beats [2], giving 2 and not 9. With no usable id at all the
    // result is 0.
    const Case cases[] = {
        {"s:calcValue('speed')", 0.0, 3.5},
        {"s:calcValue('missing')", 0.0, 0.0},
        {"s:calcValue{ id = 'speed' }", 1.0, 3.5},
        {"s:calcValue{ 'speed', 7 }", 7.0, 3.5},
        {"s:calcValue{ 'missing', 7 }", 7.0, 7.0},
        {"s:calcValue{ 'missing' }", 1.0, 1.0},
        {"s:calcValue{ id = 'missing', default = 2, [2] = 9 }", 2.0, 2.0},
        {"s:calcValue{ id = 5, [1] = 'missing', default = 'x', [2] = 4 }", 4.0, 4.0},
        {"s:calcValue{ id = 5 }", 0.0, 0.0},
        {"s:calcValue{}", 0.0, 0.0},
        {"s:calcValue(5)", 0.0, 0.0},
        {"s:calcValue()", 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(eval(c.call).toNumber(), c.withoutLevel) << c.call;

    Ovra::SmartPtr<Testing::TestLevel> level(new Testing::TestLevel());
    // 3.5 is exact in binary, so it survives the step from float to the double that scripts see,
    // and the comparison needs no tolerance.
    level->values["speed"] = 3.5f;
    currentLevel = level;
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(eval(c.call).toNumber(), c.withLevel) << c.call;
    // The level is told which sprite is asking, so a level can answer differently for each sprite.
    EXPECT_EQ(level->askedBy, sprite);
}

TEST_F(SpriteExtTest, CalcValueIntTruncatesTowardZeroAndStopsAtTheEndsOfInt)
{
    SpriteExt* sprite = make();
    Ovra::SmartPtr<Testing::TestLevel> level(new Testing::TestLevel());
    // The values cover both signs and both overflows. Converting 1e20 straight to int would be
    // undefined behaviour in C++, so the limits have to be applied before the cast.
    level->values = {{"up", 3.9f}, {"down", -3.9f}, {"huge", 1e20f}, {"tiny", -1e20f}};
    currentLevel = nullptr;
    // Without a level the default comes back even though the name is one the level would know.
    EXPECT_EQ(sprite->calcValueInt("up", 5), 5);
    currentLevel = level;
    EXPECT_EQ(sprite->calcValueInt("up", 5), 3);
    // Rounding down would give -4 here; truncation gives -3.
    EXPECT_EQ(sprite->calcValueInt("down", 5), -3);
    EXPECT_EQ(sprite->calcValueInt("huge", 5), INT_MAX);
    EXPECT_EQ(sprite->calcValueInt("tiny", 5), INT_MIN);
    EXPECT_EQ(sprite->calcValueInt("missing", -7), -7);
}

// Builds a source with every kind of part set, copies it and sorts the results into three groups:
// what is duplicated, what is left behind and what is carried over by value.
TEST_F(SpriteExtTest, CopyHasItsOwnOverheadWhereTheSourceKeepsItAndNoShadowOrEffect)
{
    // The overhead's parent: a layer, nothing, or the source itself.
    for (int parentCase = 0; parentCase < 3; ++parentCase) {
        // Adds the number of the parent case to any failure message, since the three passes share
        // the same lines.
        SCOPED_TRACE(parentCase);
        const SmartPtr<SpriteExt> layer(new SpriteExt());
        const SmartPtr<ProbeSprite> source(new ProbeSprite(5.0f, 6.0f));
        source->setName("cook");
        source->setAppearance("tray", "tray1", 512);
        source->getDefaultAnimation().setName("idle");
        source->setDefaultSection("kitchen");
        source->setHintId("h_cook");
        source->setAdditionalScale(2.0f);
        source->setOverheadPositionY(-90.0f);
        source->setFloor(4.0f);
        // The parts from here on are written straight into the members the probe opens, so no
        // shadow has to be created, no effect started and no sample played to get them.
        source->m_shadowResource = "spot";
        source->m_shadow = SmartPtr<SpriteExt>(new SpriteExt());
        source->m_effect = SmartPtr<Ovra::ParticleEffect>(new Ovra::ParticleEffect());
        source->m_loopedSample = "sizzle";
        source->m_overhead = SmartPtr<SpriteExt>(new SpriteExt());
        source->m_overhead->setBaseAnimation("happy");
        // Case 0 uses the separate layer, case 2 the source itself, and case 1 leaves the overhead
        // without a parent, held only by the source's own member.
        SpriteExt* parent = parentCase == 0 ? layer.get() : parentCase == 2 ? source.get() : nullptr;
        source->m_overheadParent = parent;
        if (parent)
            parent->adoptChild(source->m_overhead.get());

        // The source is a ProbeSprite but the copy is a plain SpriteExt, which is why the parts
        // are read through getters below.
        const SmartPtr<SpriteExt> copy(new SpriteExt(*source));
        EXPECT_NE(copy->getOverhead(), nullptr);
        // A new overhead object with the same base animation. Sharing one would let both sprites
        // move or destroy it.
        EXPECT_NE(copy->getOverhead(), source->m_overhead);
        EXPECT_EQ(copy->getOverhead()->getBaseAnimation(), utf8string("happy"));
        // A shared layer is kept, so the copy's overhead is drawn in the same place in the tree.
        // In the other two cases the copy becomes the parent; pointing at the source would tie the
        // copy to another sprite's lifetime.
        Ovra::GameNode* expectedParent = parentCase == 0 ? layer.get() : copy.get();
        EXPECT_EQ(copy->getOverhead()->getParent(), expectedParent);
        EXPECT_EQ(copy->getOverheadParent(), parentCase == 0 ? layer.get() : copy.get());
        EXPECT_FALSE(copy->getShadow());
        EXPECT_FALSE(copy->getEffect());
        EXPECT_EQ(copy->getShadowResource(), utf8string());
        EXPECT_EQ(copy->getLoopedSample(), utf8string());

        EXPECT_EQ(copy->getName(), utf8string("cook"));
        EXPECT_EQ(copy->getGroundX(), 5.0f);
        EXPECT_EQ(copy->getGroundY(), 6.0f);
        EXPECT_EQ(copy->getFloor(), 4.0f);
        EXPECT_EQ(copy->getOverheadY(), -90.0f);
        // The flag set by setOverheadPositionY travels with the value, so the copy still knows
        // that its -90 was given explicitly.
        EXPECT_EQ(copy->getPlacementFlags(), SpriteExt::ExplicitOverheadY);
        ASSERT_EQ(copy->getAppearances().size(), 2);
        EXPECT_EQ(copy->getAppearances()[1].part, utf8string("tray1"));
        EXPECT_EQ(copy->getDefaultAnimation().getName(), utf8string("idle"));
        EXPECT_EQ(copy->getDefaultAnimation().getFrameTime(), 100);
        EXPECT_EQ(copy->getDefaultSection(), utf8string("kitchen"));
        EXPECT_EQ(copy->getHintId(), utf8string("h_cook"));
        EXPECT_EQ(copy->getAdditionalScale(), 2.0f);
        // A table of its own, of the extended sprite's class.
        m_state->getGlobal("c") = copy->getLuaObject();
        m_state->getGlobal("o") = source->getLuaObject();
        EXPECT_TRUE(eval("c ~= o and getmetatable(c) == getClass('SpriteExt')").toBool());
    }
}

// The parent rule applies even with no overhead to place: a foreign layer is taken over, but a
// source that is its own overhead parent turns into a copy that is its own.
TEST_F(SpriteExtTest, CopyOfASpriteWithoutOverheadKeepsAParentButNeverTheSource)
{
    const SmartPtr<SpriteExt> layer(new SpriteExt());
    const SmartPtr<ProbeSprite> source(new ProbeSprite());
    source->m_overheadParent = layer.get();
    EXPECT_EQ(SmartPtr<SpriteExt>(new SpriteExt(*source))->getOverheadParent(), layer.get());
    source->m_overheadParent = source.get();
    const SmartPtr<SpriteExt> copy(new SpriteExt(*source));
    EXPECT_EQ(copy->getOverheadParent(), copy.get());
    EXPECT_FALSE(copy->getOverhead());
}

// The sprite dies at the end of the inner block while the outer pointers keep its parts alive, so
// their flags can still be read afterwards.
TEST_F(SpriteExtTest, DestructionLeavesShadowEffectAndOverheadToThePurge)
{
    const SmartPtr<SpriteExt> layer(new SpriteExt());
    const SmartPtr<SpriteExt> shadow(new NotedSprite("shadow"));
    const SmartPtr<SpriteExt> overhead(new NotedSprite("overhead"));
    const SmartPtr<Ovra::ParticleEffect> effect(new NotedEffect());
    {
        const SmartPtr<ProbeSprite> sprite(new ProbeSprite());
        sprite->m_shadow = shadow;
        sprite->m_overhead = overhead;
        sprite->m_effect = effect;
        layer->adoptChild(shadow.get());
        layer->adoptChild(overhead.get());
        // The effect hangs under the sprite itself, unlike the shadow and overhead, which sit
        // under the layer. It must be marked too, although its parent is going away.
        sprite->adoptChild(effect.get());
    }
    // Comparing the full list checks the order and also that each part is marked exactly once.
    EXPECT_EQ(obsoleted, (std::vector<std::string>{"shadow", "effect", "overhead"}));
    EXPECT_TRUE(shadow->isObsolete());
    EXPECT_TRUE(overhead->isObsolete());
    EXPECT_TRUE(effect->isObsolete());
    // The layer still holds them until the purge.
    EXPECT_EQ(shadow->getParent(), layer.get());
}

// Values are converted on the way in: the number 5 becomes the name "5", the string '120' the
// frame time 120, and 2.7 cycles are cut to 2. A floater table with only y leaves x at 0.
TEST_F(SpriteExtTest, DescriptionKeysInTheirOrder)
{
    ProbeSprite* sprite = make();
    run("s:setup{ defaultSection = 'kitchen', defaultAnimation = 5, defaultFrameTime = '120',"
        "  defaultCycles = 2.7, hintDialogPosition = { 4, 8 }, overheadPosition = { x = 0, y = -40 },"
        "  floaterPosition = { y = -20 }, overheadFrameTime = 250, initialVisible = false }");
    EXPECT_EQ(sprite->getDefaultSection(), utf8string("kitchen"));
    EXPECT_EQ(sprite->getDefaultAnimation().getName(), utf8string("5"));
    EXPECT_EQ(sprite->getDefaultAnimation().getFrameTime(), 120);
    EXPECT_EQ(sprite->getDefaultAnimation().getCycles(), 2);
    EXPECT_EQ(sprite->getHintDialogPosition().x, 4.0f);
    EXPECT_EQ(sprite->getHintDialogPosition().y, 8.0f);
    // A described overhead offset does not count as set explicitly; the property's does.
    EXPECT_EQ(sprite->getOverheadY(), -40.0f);
    EXPECT_EQ(sprite->getPlacementFlags(), 0u);
    EXPECT_EQ(sprite->getFloaterX(), 0.0f);
    EXPECT_EQ(sprite->getFloaterY(), -20.0f);
    EXPECT_EQ(sprite->getOverheadFrameTime(), 250);
    EXPECT_FALSE(sprite->isVisible());
    // Without a base animation nothing is played.
    EXPECT_TRUE(sprite->played.empty());
    // Keys the sprite reads itself do not land in its table as well.
    EXPECT_TRUE(eval("rawget(s, 'defaultSection') == nil and rawget(s, 'overheadPosition') == nil").toBool());

    // The same -40 as before, but written through the property, so it is the route and not the
    // value that raises the flag.
    run("s.overheadPositionY = -40");
    EXPECT_EQ(sprite->getPlacementFlags(), SpriteExt::ExplicitOverheadY);

    // A base animation plays the default record once the other keys are read.
    run("s:setup{ baseAnimation = 'cust1', defaultAnimation = 'wave', initialVisible = 1 }");
    EXPECT_EQ(sprite->getBaseAnimation(), utf8string("cust1"));
    // The name is the new 'wave' and not the earlier "5", so playing happens after
    // defaultAnimation is read, wherever it stands in the table. One entry also shows that it
    // played once.
    EXPECT_EQ(sprite->played, (std::vector<std::string>{"wave"}));
    // Lua treats 1 as true, yet the sprite stays hidden as the first description left it: only a
    // real boolean makes it visible.
    EXPECT_FALSE(sprite->isVisible());
}

TEST_F(SpriteExtTest, DescribedHitMaskIsKept)
{
    SpriteExt* sprite = make();
    run("s:setup{ hitMaskThreshold = 0.5 }");
    EXPECT_EQ(sprite->getHitMaskThreshold(), 0.5f);
    // A threshold alone does not count as a described mask.
    EXPECT_FALSE(sprite->getDescriptionMask());
    // Only an object the engine handed to scripts converts back, so the mask is announced.
    const auto mask = std::make_shared<Ovra::Mask>("hit.png", Ovra::Mask::BitMask);
    m_state->addLiveObject(mask.get());
    // The cast to Interface matters: a light userdata carries a bare address, and the base part of
    // an object may lie at a different address from the object itself.
    lua_pushlightuserdata(L(), static_cast<Ovra::Interface*>(mask.get()));
    m_state->getGlobal("m") = LuaVar(m_state.get(), -1);
    run("s:setup{ hitmask = m, frame = 2 }");
    EXPECT_EQ(sprite->getMask(), mask);
    EXPECT_EQ(sprite->getDescriptionMask(), mask);
    EXPECT_EQ(sprite->getMaskFrame(), 2);
    // A later description without a mask leaves the described one.
    run("s:setup{ hintId = 'x' }");
    EXPECT_EQ(sprite->getDescriptionMask(), mask);
    // Undoes the announcement before the local pointer goes, so the state is not left with the
    // address of a mask that may be freed.
    m_state->removeLiveObject(mask.get());
}

TEST_F(SpriteExtTest, ValueTablesAreDeepCopiedPerSprite)
{
    make("a");
    make("b");
    // Both sprites are given the very same table, then one of them changes a top-level and a
    // nested value. A shallow copy would pass the first check and fail on nested.n.
    run("shared = { speed = 2, nested = { n = 1 } } "
        "a:setup{ valueAdders = shared, valueMultipliers = 3 } "
        "b:setup{ valueAdders = shared } "
        "a.valueAdders.speed = 5 a.valueAdders.nested.n = 9");
    EXPECT_TRUE(eval("shared.speed == 2 and shared.nested.n == 1").toBool());
    EXPECT_TRUE(eval("b.valueAdders.speed == 2 and b.valueAdders.nested.n == 1").toBool());
    // A value that is not a table, here 3, is stored as it is.
    EXPECT_TRUE(eval("a.valueAdders ~= b.valueAdders and a.valueMultipliers == 3").toBool());
    EXPECT_TRUE(eval("rawget(b, 'valueMultipliers') == nil").toBool());

    // Tables a Lua class gives its instances become each instance's own.
    make("c");
    make("d");
    // Even an empty description triggers the copy, so changing c's tip to 3 leaves the 1.5 of both
    // d and the class untouched.
    run("getClass('SpriteExt').valueMultipliers = { tip = 1.5 } "
        "c:setup{} d:setup{} "
        "c.valueMultipliers.tip = 3");
    EXPECT_TRUE(eval("rawget(d, 'valueMultipliers') ~= getClass('SpriteExt').valueMultipliers").toBool());
    EXPECT_TRUE(
        eval("d.valueMultipliers.tip == 1.5 and getClass('SpriteExt').valueMultipliers.tip == 1.5").toBool());
    // Takes the class-level table away again, or it would remain a default for sprites set up
    // later in the same state.
    run("getClass('SpriteExt').valueMultipliers = nil");
}

TEST_F(SpriteExtTest, LinkNodeUnderAtFrontPutsItBeforeTheOtherChildren)
{
    SpriteExt* parent = make("p");
    SpriteExt* other = make("o");
    const SmartPtr<SpriteExt> first(new SpriteExt());
    const SmartPtr<SpriteExt> moved(new SpriteExt());
    parent->adoptChild(first.get());
    other->adoptChild(moved.get());
    // Marked obsolete on purpose, to show that linking also revives a node that was due to be
    // removed.
    moved->setObsolete(true);
    m_state->getGlobal("m") = moved->getLuaObject();
    run("p:linkNodeUnderAtFront(m)");
    EXPECT_EQ(parent->getFirstChild(), moved.get());
    EXPECT_EQ(moved->getSibling(), first.get());
    // The node is taken out of its old parent, so it never sits in two child lists at once.
    EXPECT_EQ(other->getFirstChild(), nullptr);
    EXPECT_FALSE(moved->isObsolete());

    // A detached node is linked too; nil does nothing.
    const SmartPtr<SpriteExt> loose(new SpriteExt());
    m_state->getGlobal("l") = loose->getLuaObject();
    run("p:linkNodeUnderAtFront(l) p:linkNodeUnderAtFront(nil)");
    // The later link goes in front of the earlier one, leaving the order loose, moved, first.
    EXPECT_EQ(parent->getFirstChild(), loose.get());
    EXPECT_EQ(loose->getSibling(), moved.get());
}

TEST_F(SpriteExtTest, AdditionalScaleIsFoldedIntoTheMatrixOnce)
{
    SpriteExt* sprite = make();
    sprite->setLocation(10.0f, 20.0f);
    sprite->setScale(2.0f);
    sprite->setAdditionalScale(1.5f);
    sprite->updateMatrix();
    // Own scale times factor is 2 * 1.5 = 3 on both axes, while the translation in m2 stays 10 and
    // is not scaled.
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m0, 3.0f);
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m4, 3.0f);
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m2, 10.0f);
    // The getters still report the sprite's own 2. If the product were left in the scale, the next
    // computation would multiply by 1.5 again and give 4.5.
    EXPECT_EQ(sprite->getScaleX(), 2.0f);
    EXPECT_EQ(sprite->getScaleY(), 2.0f);
    // Restoring the scales did not ask for another computation.
    EXPECT_FALSE(sprite->isMatrixDirty());
    // Hit tests map back through the same scale, and so does a move that follows.
    EXPECT_FLOAT_EQ(sprite->getParentToLocal().m0, 1.0f / 3.0f);
    // Moving marks the matrix dirty, so this second computation would reveal a factor that had
    // been applied twice.
    sprite->setX(40.0f);
    sprite->updateMatrix();
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m0, 3.0f);
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m2, 40.0f);
    EXPECT_FLOAT_EQ(sprite->getParentToLocal().m0, 1.0f / 3.0f);

    // The factor alone makes a transform; storing a new one waits for the next computation.
    sprite->setScale(1.0f);
    // The scale change just before it is what makes the next updateMatrix() compute; storing a
    // factor alone does not mark the matrix dirty.
    sprite->setAdditionalScale(0.5f);
    sprite->updateMatrix();
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m0, 0.5f);
    sprite->setAdditionalScale(4.0f);
    EXPECT_FALSE(sprite->isMatrixDirty());
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m0, 0.5f);
    run("s.additionalScale = 1");
    // Another change is needed to bring the new factor in. The result is 1 and 3, so the 4 stored
    // in between never reached the matrix.
    sprite->setScaleY(3.0f);
    sprite->updateMatrix();
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m0, 1.0f);
    EXPECT_FLOAT_EQ(sprite->getLocalToParent().m4, 3.0f);
}

TEST_F(SpriteExtTest, HitMaskIsTestedAgainstTheShownFrame)
{
    SpriteExt* sprite = make();
    // Without an image there is no frame to test against, so callers have to expect null.
    EXPECT_EQ(sprite->getHitMaskFrame(), nullptr);
    const auto image = makeImage(4, 4, 3);
    sprite->setImage(image);
    // Frames count from zero, so 2 is the last of three. It differs from the first frame, which a
    // sprite that ignored the setting would return.
    sprite->setFrame(2);
    EXPECT_EQ(sprite->getHitMaskFrame(), image->getFrame(2));
    EXPECT_EQ(sprite->getHitMaskFrame(), sprite->getImageFrame());
}

// Checks the names themselves, because a missing binding raises no error in a script: a write to
// an unbound name just lands in the sprite's table.
TEST_F(SpriteExtTest, ClassBindsEveryNameOfItsScriptFace)
{
    const char* const getters[] = {"floor",
                                   "overheadFloor",
                                   "currentAnimation",
                                   "baseAnimation",
                                   "defaultAnimation",
                                   "defaultSection",
                                   "calcSection",
                                   "defaultFrameTime",
                                   "currentFrameTime",
                                   "defaultCycles",
                                   "overhead",
                                   "worldFloor",
                                   "worldX",
                                   "worldY",
                                   "worldZ",
                                   "isPlayingAnimation",
                                   "isInfiniteAnimation",
                                   "isCyclingAnimation",
                                   "effect",
                                   "shadowResource",
                                   "shadowFloorOffset",
                                   "topLeft",
                                   "center",
                                   "screenTopLeft",
                                   "screenCenter",
                                   "floaterPosition",
                                   "allowAutoHorizontalFlip",
                                   "hintArrowPosition",
                                   "introductionTextId",
                                   "retainFrame",
                                   "additionalScale",
                                   "hintArrowWaitDuration",
                                   "hintArrowDontShowAgainOnRemove",
                                   "hintId",
                                   "hitMaskThreshold"};
    const char* const setters[] = {"baseAnimation",
                                   "defaultAnimation",
                                   "defaultSection",
                                   "defaultFrameTime",
                                   "defaultCycles",
                                   "floor",
                                   "currentFrameTime",
                                   "currentCycles",
                                   "overheadPosition",
                                   "overheadPositionX",
                                   "overheadPositionY",
                                   "overheadParent",
                                   "overheadFrameTime",
                                   "overheadFloor",
                                   "floaterPosition",
                                   "floaterPositionX",
                                   "floaterPositionY",
                                   "locationByTarget",
                                   "effectEnabled",
                                   "effect",
                                   "shadowResource",
                                   "shadowVisible",
                                   "shadowFloorOffset",
                                   "allowAutoHorizontalFlip",
                                   "hintArrowPosition",
                                   "introductionTextId",
                                   "retainFrame",
                                   "additionalScale",
                                   "hintArrowWaitDuration",
                                   "hintArrowDontShowAgainOnRemove",
                                   "hintId",
                                   "hitMaskThreshold"};
    // Methods sit directly in the class table, while property getters and setters have tables of
    // their own, so the three lists are looked up in different places.
    const char* const methods[] = {"canPlayAnimation",     "playAnimation",    "matchFrameTimeTo",
                                   "playDefaultAnimation", "playSample",       "loopSample",
                                   "stopLoopSample",       "def_isInside",     "calcValue",
                                   "createOverhead",       "removeOverhead",   "linkNodeUnderAtFront",
                                   "finishCycleAnimation", "startEffect",      "stopEffect",
                                   "setAppearance",        "removeAppearance", "pop"};
    // Builds a Lua test such as type(rawget(cls.__getters, 'floor')) == 'function'. The raw lookup
    // bypasses metatables, so a name found only through inheritance does not pass.
    const auto bound = [this](const char* table, const char* name) {
        const std::string test = "type(rawget(" + std::string(table) + ", '" + name + "')) == 'function'";
        return eval(test.c_str()).toBool();
    };
    run("cls = getClass('SpriteExt')");
    for (const char* name : getters)
        EXPECT_TRUE(bound("cls.__getters", name)) << name;
    for (const char* name : setters)
        EXPECT_TRUE(bound("cls.__setters", name)) << name;
    for (const char* name : methods)
        EXPECT_TRUE(bound("cls", name)) << name;
    // No read-only stubs: a name without a setter has none at all.
    const char* const readOnly[] = {"worldFloor", "overhead", "calcSection", "topLeft", "isPlayingAnimation"};
    for (const char* name : readOnly)
        EXPECT_FALSE(bound("cls.__setters", name)) << name;
    // These two can be written but not read from scripts, the reverse of the names above.
    EXPECT_FALSE(bound("cls.__getters", "currentCycles"));
    EXPECT_FALSE(bound("cls.__getters", "shadowVisible"));
}

TEST_F(SpriteExtTest, ScriptsReadAndWriteThePlainProperties)
{
    SpriteExt* sprite = make();
    // A cycle count of -1 stands for an endless animation, which the checks on playing, cycling
    // and infinite below depend on.
    run("s.introductionTextId = 'INTRO' s.retainFrame = true s.hintArrowWaitDuration = 250 "
        "s.hintArrowDontShowAgainOnRemove = true s.defaultSection = 'fx' s.defaultFrameTime = 40 "
        "s.defaultCycles = 3 s.defaultAnimation = 'idle' s.currentFrameTime = 70 s.currentCycles = -1 "
        "s.floor = 12 s.floaterPosition = { 1, 2 } s.overheadFloor = 5 s.overheadPositionX = 9 "
        "s.shadowFloorOffset = -3 s.shadowVisible = false s.additionalScale = 2");
    EXPECT_TRUE(eval("s.introductionTextId == 'INTRO' and s.retainFrame and s.hintArrowWaitDuration == 250")
                    .toBool());
    EXPECT_TRUE(
        eval("s.hintArrowDontShowAgainOnRemove and s.defaultSection == 'fx' and s.calcSection == 'fx'")
            .toBool());
    EXPECT_TRUE(
        eval("s.defaultFrameTime == 40 and s.defaultCycles == 3 and s.defaultAnimation == 'idle'").toBool());
    EXPECT_TRUE(
        eval("s.currentFrameTime == 70 and s.isPlayingAnimation and not s.isCyclingAnimation").toBool());
    // An endless animation without an image of several frames is not infinite.
    EXPECT_TRUE(eval("not s.isInfiniteAnimation").toBool());
    // With no size set, the floor of 12 is also the world floor, as the ground y of a sprite
    // without a size would be.
    EXPECT_TRUE(eval("s.floor == 12 and s.worldFloor == 12 and s.overheadFloor == 5").toBool());
    EXPECT_TRUE(eval("s.shadowFloorOffset == -3 and s.additionalScale == 2").toBool());
    EXPECT_EQ(sprite->getFloaterX(), 1.0f);
    EXPECT_EQ(sprite->getFloaterY(), 2.0f);
    EXPECT_EQ(sprite->getOverheadX(), 9.0f);
    // Read from C++ because scripts have no getter for shadowVisible.
    EXPECT_FALSE(sprite->getShadowVisible());
    EXPECT_FALSE(sprite->isShadowShown());
    // Nothing about the animation is set again: four frames are enough to turn the same endless
    // record into an infinite one, so the answer is worked out on each read.
    sprite->setImage(makeImage(2, 2, 4));
    EXPECT_TRUE(eval("s.isInfiniteAnimation").toBool());
    // Names without a setter have none: the value lands in the table.
    run("s.worldFloor = 99");
    EXPECT_TRUE(eval("rawget(s, 'worldFloor') == 99").toBool());
}

} // namespace
} // namespace Cuv
