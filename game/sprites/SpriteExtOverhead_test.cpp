// Tests of the overhead: ids with and without a section, the three pop rules, an overhead
// showing the same picture kept as it is (no pop, no sound, its frame loop at its pace), the
// vertical offset from the anchor or set explicitly, the floor in the game layer, retiring
// shown and unseen overheads, the story-mode alpha, the additional scale from the Lua global,
// the sound, and an overhead with nowhere to go.
#include "testing/SpriteExtChildrenTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Names = std::vector<std::string>;
using Ovra::GameNode;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Gives a "cook" sprite overheads through Lua or directly from C++, then checks where they are
// linked, how they pop, step, fade and sound, and how they go. SetUp supplies the cook's picture,
// two icons and a sound; cook() makes a new owner and points the Lua global "s" at it. Creating an
// overhead sets its scale, parent and position at once, while pops, frame loops, story fading and
// purging need frames. Tests therefore check the immediate state first and then run time forward.
class SpriteExtOverheadTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        addLevelImage("chars", "cook", 1, 20, 120);
        // Four frames let the tests count the steps of the frame loop. "sad" is a different
        // picture, so asking for it after "happy" forces a replacement.
        addLevelImage("icons", "happy", 4, 10, 12);
        addLevelImage("icons", "sad", 1, 10, 12);
        addSound("BELL");
    }
    void TearDown() override
    {
        // Clears the globals that tests set while the base fixture can still run Lua, hence before
        // its TearDown.
        run("additionalOverheadScale = nil; layer = nil");
        SpriteExtChildrenFixture::TearDown();
    }

    // The cook, 20 x 120 standing on its bottom edge at (x, y), as the global "s".
    SpriteExt* cook(float x = 300.0f, float y = 400.0f)
    {
        SpriteExt* sprite = addSprite(x, y, "s");
        // order() reports sprites by this name.
        sprite->setName("cook");
        sprite->setDefaultSection("chars");
        sprite->setBaseAnimation("cook");
        sprite->setAnchorAlignment(Ovra::Anchor::Bottom);
        return sprite;
    }
    // How many frames the sprite moved on (forward, around its frame count) during ms.
    int framesStepped(const SpriteExt& sprite, int ms)
    {
        int stepped = 0;
        int last = sprite.getCurrentFrame();
        const int count = sprite.getFrameCount();
        // Time advances in whole runner steps, so a duration that is no multiple of the step is
        // rounded up.
        for (int ran = 0; ran < ms; ran += m_runner->getStep()) {
            m_runner->frame();
            // Adding the count keeps the difference positive across the wrap: from frame 3 to 0 of
            // 4 is (0 - 3 + 4) % 4 = 1. A jump of a full cycle within one runner step would count
            // as 0.
            stepped += (sprite.getCurrentFrame() - last + count) % count;
            last = sprite.getCurrentFrame();
        }
        return stepped;
    }
    // Names of the game layer's direct children in sibling order, which the floor test compares
    // with the order of their world floors.
    Names order() const
    {
        Names names;
        for (GameNode* child = gameLayer->getFirstChild(); child; child = child->getSibling())
            names.push_back(child->getName().bytes());
        return names;
    }
};

TEST_F(SpriteExtOverheadTest, AnIdNamesTheBaseAnimationAndOptionallyItsSection)
{
    struct Case
    {
        const char* call;
        // Null when the call must leave the sprite without an overhead.
        const char* base;
        // The part after the colon: "happy:icons" splits into the animation "happy" and the
        // section "icons". Without a colon the section stays empty, and the picture must still be
        // found.
        const char* section;
    };
    const Case cases[] = {
        {"s:createOverhead('happy:icons')", "happy", "icons"},
        {"s:createOverhead('happy')", "happy", ""},
        {"s:createOverhead({ 'sad:icons' })", "sad", "icons"},
        {"s:createOverhead({ id = 'sad:icons', doPop = 'never' })", "sad", "icons"},
        {"s:createOverhead('')", nullptr, nullptr},
        {"s:createOverhead({ doPop = 'never' })", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new owner for each row, so no overhead from the row before can be taken for the
        // result.
        SpriteExt* owner = cook();
        run(c.call);
        const SmartPtr<SpriteExt>& overhead = owner->getOverhead();
        if (!c.base) {
            // An empty id returns before anything is created, and a table without an id ends the
            // same way.
            EXPECT_FALSE(overhead) << c.call;
            continue;
        }
        ASSERT_TRUE(overhead) << c.call;
        EXPECT_EQ(overhead->getBaseAnimation(), utf8string(c.base)) << c.call;
        EXPECT_EQ(overhead->getDefaultSection(), utf8string(c.section)) << c.call;
        EXPECT_TRUE(overhead->getImage()) << c.call;
        EXPECT_EQ(overhead->getAnchor().type, Ovra::Anchor::Bottom) << c.call;
        EXPECT_EQ(overhead->getParent(), guiLayer.get()) << c.call;
        const std::string check = "s.overhead.baseAnimation == '" + std::string(c.base) + "'";
        EXPECT_TRUE(eval(check.c_str()).toBool()) << c.call;
    }
    // From an image: the same bottom-centre anchor, the same placement.
    SpriteExt* owner = cook();
    owner->createOverheadFromImage(resources->getImage("sad:icons"), nullptr, utf8string(),
                                   SpriteExt::PopNever);
    ASSERT_TRUE(owner->getOverhead());
    EXPECT_EQ(owner->getOverhead()->getImage(), resources->getImage("sad:icons"));
    EXPECT_EQ(owner->getOverhead()->getAnchor().type, Ovra::Anchor::Bottom);
    EXPECT_EQ(owner->getOverhead()->getParent(), guiLayer.get());
}

TEST_F(SpriteExtOverheadTest, TheSamePictureKeepsItsOverheadWithoutPopSoundOrASecondFrameLoop)
{
    SpriteExt* owner = cook();
    // The frame time is set before there is an overhead, so it is only stored; the loop starts
    // when the overhead is created.
    run("s.overheadFrameTime = 100; s:createOverhead({ 'happy:icons', 'BELL' })");
    // A copy, not a reference to the sprite's member, so the comparisons below would notice a
    // replacement.
    const SmartPtr<SpriteExt> first = owner->getOverhead();
    ASSERT_TRUE(first);
    EXPECT_EQ(samplesPlayed(), 1);
    // The pop sets the scale to 0 at once and grows it in later frames; none has run yet.
    EXPECT_EQ(first->getScaleX(), 0.0f) << "the first one pops in";
    runMs(500);
    EXPECT_FLOAT_EQ(first->getScaleX(), 1.0f);
    EXPECT_EQ(framesStepped(*first, 1000), 10);

    // Not even "always" may pop here, because the picture is compared before the pop rule is
    // looked at.
    for (const char* pop : {"always", "if_new", "never", "always"}) {
        run(("s:createOverhead({ 'happy:icons', 'BELL', '" + std::string(pop) + "' })").c_str());
        EXPECT_EQ(owner->getOverhead(), first) << pop;
        EXPECT_FALSE(first->isObsolete()) << pop;
        EXPECT_EQ(first->getParent(), guiLayer.get()) << pop;
        EXPECT_FLOAT_EQ(first->getScaleX(), 1.0f) << pop << ": no pop";
        EXPECT_EQ(samplesPlayed(), 0) << pop << ": no sound";
        // Time between the calls gives a wrongly started pop, or a second loop out of step with
        // the first, a chance to show.
        runMs(30);
    }
    // 1000 ms at 100 ms a frame is 10 steps. Had the four repeated calls each added a loop, the
    // count would be far higher.
    EXPECT_EQ(framesStepped(*first, 1000), 10) << "one frame every 100 ms, as before";
}

// "if_new" pops in only when there was no overhead before; a replacement then appears at full size
// and the old one vanishes without a bounce. "always" animates both, "never" neither.
TEST_F(SpriteExtOverheadTest, PopRulesForTheFirstOverheadAndItsReplacement)
{
    struct Case
    {
        const char* doPop;
        bool firstPopsIn;
        bool oldPopsOut;
        bool newPopsIn;
    };
    const Case cases[] = {
        {"never", false, false, false},
        {"always", true, true, true},
        {"if_new", true, false, false},
    };
    for (const Case& c : cases) {
        SpriteExt* owner = cook();
        const std::string pop = c.doPop;
        run(("s:createOverhead({ id = 'happy:icons', doPop = '" + pop + "' })").c_str());
        const SmartPtr<SpriteExt> old = owner->getOverhead();
        ASSERT_TRUE(old);
        // Read before any frame: 0 means that a pop has begun, 1 that there is none.
        EXPECT_EQ(old->getScaleX(), c.firstPopsIn ? 0.0f : 1.0f) << pop;
        runMs(500);
        EXPECT_FLOAT_EQ(old->getScaleX(), 1.0f) << pop;

        // Another picture, since the same one would be kept and no pop rule would apply.
        run(("s:createOverhead({ id = 'sad:icons', doPop = '" + pop + "' })").c_str());
        const SmartPtr<SpriteExt> replacement = owner->getOverhead();
        ASSERT_TRUE(replacement);
        ASSERT_NE(replacement, old);
        EXPECT_EQ(replacement->getParent(), guiLayer.get()) << pop;
        EXPECT_EQ(replacement->getScaleX(), c.newPopsIn ? 0.0f : 1.0f) << pop;
        if (c.oldPopsOut) {
            // While it pops out, the old overhead is no longer the sprite's but stays linked and
            // visible; it is removed when the bounce ends.
            EXPECT_FALSE(old->isObsolete()) << pop << ": still popping out";
            EXPECT_TRUE(old->isVisible()) << pop;
            runMs(100);
            EXPECT_NE(old->getScaleX(), 1.0f) << pop << ": mid-bounce";
        } else {
            EXPECT_TRUE(old->isObsolete()) << pop;
            // Without a pop it is hidden as well as marked obsolete, so it cannot be drawn beside
            // its replacement until it is purged.
            EXPECT_FALSE(old->isVisible()) << pop;
        }
        runMs(500);
        EXPECT_FALSE(old->getParent()) << pop << ": purged";
        EXPECT_FLOAT_EQ(replacement->getScaleX(), 1.0f) << pop;
        EXPECT_FALSE(replacement->isObsolete()) << pop;
    }
}

TEST_F(SpriteExtOverheadTest, VerticalOffsetFollowsTheAnchorUntilSetExplicitly)
{
    // An offset layer shows whether the owner's screen position is converted to the layer's
    // coordinates.
    guiLayer->setLocation(10.0f, 20.0f);
    SpriteExt* owner = cook(300.0f, 400.0f);
    run("s:createOverhead({ id = 'happy:icons', doPop = 'never' })");
    SpriteExt* overhead = owner->getOverhead().get();
    ASSERT_TRUE(overhead);
    // The bottom anchor of a 120-high picture lies at y = 120, and the derived offset is its
    // negative.
    EXPECT_FLOAT_EQ(owner->getOverheadY(), -120.0f);
    // At the owner's top edge, in the GUI layer's coordinates.
    EXPECT_FLOAT_EQ(overhead->getX(), 290.0f);
    // 400 - 120 for the owner's top edge, less 20 for the layer, is 260; across it is 300 - 10 =
    // 290.
    EXPECT_FLOAT_EQ(overhead->getY(), 260.0f);
    // The anchor moves it.
    owner->setAnchorAlignment(Ovra::Anchor::Center);
    // The centre anchor lies at y = 60, so the offset is derived again as -60.
    EXPECT_FLOAT_EQ(owner->getOverheadY(), -60.0f);
    owner->setAnchorAlignment(Ovra::Anchor::Bottom);

    // These two setters only store their values; the overhead moves with the next position update,
    // here the owner's setX.
    run("s.overheadPositionY = -90; s.overheadPositionX = 15");
    owner->setX(350.0f);
    EXPECT_FLOAT_EQ(overhead->getX(), 355.0f);
    // 400 - 90 - 20 = 290, and across 350 + 15 - 10 = 355.
    EXPECT_FLOAT_EQ(overhead->getY(), 290.0f);
    // Height lifts the owner on screen by 30, and the overhead follows from 290 to 260.
    owner->setZ(30.0f);
    EXPECT_FLOAT_EQ(overhead->getY(), 260.0f) << "raised with the owner";
    // Replaying the animation and changing the anchor could both derive the offset anew; the
    // explicit flag must outlast them.
    owner->replayAnimation();
    owner->setAnchorAlignment(Ovra::Anchor::Center);
    EXPECT_FLOAT_EQ(owner->getOverheadY(), -90.0f) << "set explicitly, no longer derived";
}

TEST_F(SpriteExtOverheadTest, OverheadFloorKeepsItInFrontOfItsOwnerInTheGameLayer)
{
    // Puts the layer within reach of the script, which names it as the overhead's parent. The
    // floor offset applies only in the current level's game layer.
    m_state->getGlobal("layer") = gameLayer->getLuaObject();
    SpriteExt* owner = cook(300.0f, 400.0f);
    addSprite(100.0f, 403.0f)->setName("b");
    addSprite(100.0f, 410.0f)->setName("c");
    // The floors are the y positions 400, 403 and 410, close enough for an offset of 5 to land
    // between two neighbours.
    EXPECT_EQ(order(), (Names{"cook", "b", "c"}));
    // The floor is set before the overhead exists, so it is only stored and takes effect when the
    // overhead is placed.
    run("s.overheadParent = layer; s.overheadFloor = 5; s:createOverhead({ id = 'happy:icons', doPop = "
        "'never' })");
    SpriteExt* overhead = owner->getOverhead().get();
    ASSERT_TRUE(overhead);
    overhead->setName("overhead");
    EXPECT_EQ(eval("s.overheadFloor").toNumber(), 5.0);
    EXPECT_FLOAT_EQ(overhead->getWorldFloor(), 405.0f);
    // 400 + 5 = 405 falls between b at 403 and c at 410, so the overhead is drawn after b though
    // its owner comes before b.
    EXPECT_EQ(order(), (Names{"cook", "b", "overhead", "c"}));
    // Still at the owner's top edge.
    EXPECT_FLOAT_EQ(overhead->getX(), 300.0f);
    // 400 - 120 = 280: the floor changes the drawing order, not the place on screen.
    EXPECT_FLOAT_EQ(overhead->getY(), 280.0f);

    // At 420 the owner passes c, and its overhead, now at 425, must be sorted again behind it.
    owner->setY(420.0f);
    EXPECT_FLOAT_EQ(overhead->getWorldFloor(), 425.0f);
    EXPECT_EQ(order(), (Names{"b", "c", "cook", "overhead"}));
    // Back to 395, the overhead's floor is 400 and sorts before b at 403, directly after its
    // owner.
    owner->setY(395.0f);
    EXPECT_FLOAT_EQ(overhead->getWorldFloor(), 400.0f);
    EXPECT_EQ(order(), (Names{"cook", "overhead", "b", "c"}));
}

TEST_F(SpriteExtOverheadTest, RetiringPopsOutOnlyAnOverheadThatShows)
{
    struct Case
    {
        const char* name;
        const char* change;
        const char* call;
        // False only for the overhead that pops out, which must live until its bounce ends.
        bool obsoleteAtOnce;
        // An overhead that did not show keeps its visible flag as it was; only a shown one removed
        // without a pop is hidden explicitly.
        bool visibleAfter;
    };
    // Zero alpha, zero scale on one axis or a cleared visible flag each count as not showing, and
    // then even a requested pop is skipped. The string 'yes' counts as true for the pop argument.
    const Case cases[] = {
        {"alpha 0", "o.alpha = 0", "s:removeOverhead(false)", true, true},
        {"alpha 0", "o.alpha = 0", "s:removeOverhead(true)", true, true},
        {"scale 0", "o.scaleY = 0", "s:removeOverhead()", true, true},
        {"hidden", "o.visible = false", "s:removeOverhead(true)", true, false},
        {"shown", "", "s:removeOverhead(false)", true, false},
        {"shown", "", "s:removeOverhead('yes')", false, true},
    };
    for (const Case& c : cases) {
        SpriteExt* owner = cook();
        run("s:createOverhead({ id = 'happy:icons', doPop = 'never' }); o = s.overhead");
        // The sprite drops its pointer in the call, so the test holds its own to follow the
        // overhead to its end.
        const SmartPtr<SpriteExt> overhead = owner->getOverhead();
        ASSERT_TRUE(overhead);
        run(c.change);
        run(c.call);
        const std::string what = std::string(c.name) + " " + c.call;
        EXPECT_FALSE(owner->getOverhead()) << what;
        EXPECT_EQ(overhead->isObsolete(), c.obsoleteAtOnce) << what;
        EXPECT_EQ(overhead->isVisible(), c.visibleAfter) << what;
        if (!c.obsoleteAtOnce) {
            runMs(100);
            EXPECT_TRUE(overhead->getParent()) << what << ": popping out";
            EXPECT_NE(overhead->getScaleX(), 1.0f) << what << ": mid-bounce";
            runMs(400);
            EXPECT_FALSE(overhead->getParent()) << what << ": the pop removed it";
            EXPECT_FALSE(overhead->isVisible()) << what;
            EXPECT_EQ(overhead->getScaleX(), 0.0f) << what;
        }
        // Time for a frame to purge the overheads that were marked obsolete at once.
        runMs(20);
        EXPECT_FALSE(overhead->getParent()) << what;
        run("o = nil");
    }
    // Nothing to remove.
    SpriteExt* owner = cook();
    run("s:removeOverhead(false)");
    EXPECT_FALSE(owner->getOverhead());
}

// An overhead stays opaque in a story only if its Lua object has a true showDuringStory; a missing
// value counts as false.
TEST_F(SpriteExtOverheadTest, StoryModeFadesOverheadsNotShownDuringTheStory)
{
    struct Case
    {
        const char* create;
        float alphaInStory;
    };
    // In the list form the flag is the fourth item, so nil holds the place of the sound.
    const Case cases[] = {
        {"s:createOverhead({ 'happy:icons', nil, 'never', true })", 1.0f},
        {"s:createOverhead({ id = 'happy:icons', doPop = 'never', showDuringStory = true })", 1.0f},
        {"s:createOverhead({ 'happy:icons', nil, 'never', false })", 0.3f},
        {"s:createOverhead({ id = 'happy:icons', doPop = 'never' })", 0.3f},
    };
    // The owners live side by side, so one story covers the four rows; "s" refers to the last of
    // them only.
    std::vector<SpriteExt*> owners;
    for (const Case& c : cases) {
        owners.push_back(cook());
        run(c.create);
        ASSERT_TRUE(owners.back()->getOverhead()) << c.create;
    }
    level->storyAlpha = 0.3f;
    level->setStoryCounter(1);
    // The alpha is worked out while frames run, not when the story counter changes.
    runMs(10);
    for (size_t i = 0; i < owners.size(); ++i)
        EXPECT_FLOAT_EQ(owners[i]->getOverhead()->getAlpha(), cases[i].alphaInStory) << cases[i].create;
    // Outside a story the alpha goes back to 1, also for the overheads that had faded to 0.3.
    level->setStoryCounter(0);
    runMs(10);
    for (size_t i = 0; i < owners.size(); ++i)
        EXPECT_FLOAT_EQ(owners[i]->getOverhead()->getAlpha(), 1.0f) << cases[i].create;
}

TEST_F(SpriteExtOverheadTest, AdditionalScaleComesFromTheGlobalAndIsOneWithoutANumber)
{
    struct Case
    {
        const char* global;
        float scale;
    };
    // A value that is not a number falls back to 1, but 0 is a number and is used as it stands.
    const Case cases[] = {
        {"additionalOverheadScale = nil", 1.0f}, {"additionalOverheadScale = 'large'", 1.0f},
        {"additionalOverheadScale = {}", 1.0f},  {"additionalOverheadScale = 1.5", 1.5f},
        {"additionalOverheadScale = 0", 0.0f},
    };
    for (const Case& c : cases) {
        // The global is read when a new overhead is stored. On the same owner the second row would
        // keep the first overhead and its old scale.
        SpriteExt* owner = cook();
        run(c.global);
        run("s:createOverhead('happy:icons')");
        ASSERT_TRUE(owner->getOverhead()) << c.global;
        EXPECT_FLOAT_EQ(owner->getOverhead()->getAdditionalScale(), c.scale) << c.global;
    }
    // Without the global the overhead is drawn at its own size once it has popped in.
    run("additionalOverheadScale = nil");
    SpriteExt* owner = cook();
    run("s:createOverhead('happy:icons')");
    runMs(500);
    SpriteExt& overhead = *owner->getOverhead();
    // The matrix is brought up to date by hand before its two scale entries are read.
    overhead.updateMatrix();
    EXPECT_FLOAT_EQ(overhead.getLocalToParent().m0, 1.0f);
    EXPECT_FLOAT_EQ(overhead.getLocalToParent().m4, 1.0f);
}

TEST_F(SpriteExtOverheadTest, SoundPlaysOutsideStoryModeWithThePanOfTheOwner)
{
    useWindow(1024, 768);
    struct Case
    {
        const char* call;
        int storyCounter;
        // Without a current level there is no story mode to ask about, and the sound stays silent.
        bool withLevel;
        int samples;
    };
    const Case cases[] = {
        {"s:createOverhead({ 'happy:icons', 'BELL' })", 0, true, 1},
        {"s:createOverhead({ id = 'happy:icons', soundId = 'BELL', doPop = 'never' })", 0, true, 1},
        {"s:createOverhead({ 'happy:icons', 'BELL' })", 1, true, 0},
        {"s:createOverhead({ 'happy:icons', 'BELL' })", 0, false, 0},
        {"s:createOverhead('happy:icons')", 0, true, 0},
    };
    for (const Case& c : cases) {
        cook(0.0f, 400.0f);
        level->setStoryCounter(c.storyCounter);
        if (!c.withLevel)
            currentLevel = nullptr;
        run(c.call);
        EXPECT_EQ(samplesPlayed(), c.samples) << c.call;
        // Restores the level before the next row, which calls level methods and needs it as the
        // current one.
        currentLevel = level;
    }
    level->setStoryCounter(0);
    cook(0.0f, 400.0f);
    run("s:createOverhead({ 'happy:icons', 'BELL' })");
    // The left edge of the screen: pan -0.85, the kit's 19.
    int channel = 0;
    // Stops at the last channel in use before the first empty one, which holds the sound just
    // started.
    while (kit->channel(channel + 1).sample != 0)
        ++channel;
    EXPECT_EQ(kit->sampleData(kit->channel(channel).sample), "RIFFBELL");
    EXPECT_EQ(kit->channel(channel).pan, 19);
}

// The receiver is the argument, else the overhead parent, else the current level's GUI layer.
TEST_F(SpriteExtOverheadTest, OverheadGoesToTheArgumentElseTheOverheadParentElseIsOnlyKept)
{
    SpriteExt* owner = cook();
    SpriteExt* argument = addSprite(0.0f, 0.0f);
    SpriteExt* chosen = addSprite(0.0f, 0.0f);
    owner->createOverhead("happy:icons", argument, utf8string(), SpriteExt::PopNever);
    EXPECT_EQ(owner->getOverhead()->getParent(), argument);
    // Only stored: the overhead already linked under the argument stays there until another is
    // placed.
    owner->setOverheadParent(chosen);
    owner->createOverhead("sad:icons", nullptr, utf8string(), SpriteExt::PopNever);
    EXPECT_EQ(owner->getOverhead()->getParent(), chosen);

    // No argument, no overhead parent, no level: stored, linked nowhere.
    SmartPtr<SpriteExt> alone(new SpriteExt(50.0f, 50.0f));
    // Without a level the last fallback, the GUI layer, is gone too.
    currentLevel = nullptr;
    alone->createOverhead("happy:icons", nullptr, utf8string(), SpriteExt::PopNever);
    ASSERT_TRUE(alone->getOverhead());
    EXPECT_FALSE(alone->getOverhead()->getParent());
    // Although linked nowhere, the overhead is complete and can be placed later.
    EXPECT_EQ(alone->getOverhead()->getBaseAnimation(), utf8string("happy"));
    currentLevel = level;
}

TEST_F(SpriteExtOverheadTest, NewFrameTimeReplacesOnlyTheFrameLoopAndLetsThePopFinish)
{
    SpriteExt* owner = cook();
    run("s:createOverhead('happy:icons')");
    SpriteExt& overhead = *owner->getOverhead();
    runMs(100);
    // Set while the overhead pops in, and again and again.
    run("s.overheadFrameTime = 50; s.overheadFrameTime = 100");
    // A little time between the changes, so that loops left running would drift apart and show in
    // the count below.
    runMs(30);
    run("s.overheadFrameTime = 100");
    EXPECT_EQ(owner->getOverheadFrameTime(), 100);
    // With the 130 ms before it this makes 530 ms, longer than the 500 ms in which the other tests
    // see a pop finish.
    runMs(400);
    EXPECT_FLOAT_EQ(overhead.getScaleX(), 1.0f) << "the pop ran to its end";
    EXPECT_FLOAT_EQ(overhead.getScaleY(), 1.0f);
    // Only the last loop may be left. If the three started here all ran, 1000 ms would bring about
    // 20 + 10 + 10 = 40 steps instead of 10.
    EXPECT_EQ(framesStepped(overhead, 1000), 10);
}

} // namespace
} // namespace Cuv
