// Tests of the stock effects, stepped 10 ms at a time in the current scene: the pop's bounce
// and its end states, delays and group names; the dialog pops; sparkle bursts and single
// sparkles; the rising heart; the paths a seeded generator gives them; and the extended
// sprite's pop and blinks that run the same way.
#include "sprites/Effects.h"

#include "sprites/SpriteExt.h"

#include "core/Random.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRoot.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "render/Renderer.h"
#include "scene/GameNode.h"
#include "testing/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Cuv {
namespace {

using Ovra::GameNode;
using Ovra::ModifierGroup;
using Ovra::SmartPtr;
using Ovra::Sprite;
using Ovra::utf8string;

// Starts effects on sprites, dialogs or a layer of the current scene, moves time on with runMs,
// and reads scale, alpha, place and visibility at worked-out moments. The effects run in animation
// groups under the scene's modifier root, so SetUp needs a current scene that is not paused, and
// tests count those groups to see what was made or has ended. Sparkles and hearts become children
// of the shared layer and are found by their position in it. The random generator is global, so
// TearDown clears the one a test has set.
class EffectsTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_runner->setStep(10);
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        m_runner->frame();
        scene = manager->getCurrentScene();
        ASSERT_TRUE(scene);
        ASSERT_FALSE(scene->getModifierRoot()->isPaused());
        SpriteExt::registerLuaClass(m_state.get());
        layer = SmartPtr<Sprite>(new Sprite());
        m_runner->root().adoptChild(layer.get());
    }
    void TearDown() override
    {
        layer = nullptr;
        scene = nullptr;
        run("a = nil; s = nil; g = nil");
        Ovra::setGlobalRandom(nullptr);
        SceneFixture::TearDown();
    }

    // A sprite under the layer, at scale 1 unless given.
    Sprite* addSprite(const char* name, float scale = 1.0f)
    {
        // The local smart pointer lets go on return, so it is the layer that keeps the sprite. The
        // plain pointer handed back is good only while the sprite stays in the tree; a test that
        // sees it removed needs a smart pointer of its own.
        SmartPtr<Sprite> sprite(new Sprite(100.0f, 100.0f, nullptr));
        sprite->setName(name);
        sprite->setScale(scale);
        layer->adoptChild(sprite.get());
        return sprite.get();
    }
    // An image of frames 4 x 4 pictures, found under the reference.
    void addFrames(const std::string& reference, int frames)
    {
        images[reference] = std::make_shared<Ovra::Image>(
            frames, m_runner->renderer().createTextureData("fx", 1, 4, 4 * frames, false));
    }
    void runMs(int ms) { m_runner->runFor(ms); }
    int children() const
    {
        int count = 0;
        for (GameNode* child = layer->getFirstChild(); child; child = child->getSibling())
            ++count;
        return count;
    }
    Sprite* child(int index) const
    {
        GameNode* node = layer->getFirstChild();
        for (int i = 0; node && i < index; ++i)
            node = node->getSibling();
        return dynamic_cast<Sprite*>(node);
    }
    int groupsInScene() const { return scene->getModifierRoot()->getChildren().size(); }

    SmartPtr<Ovra::Scene> scene;
    SmartPtr<Sprite> layer;
};

#define EXPECT_SCALE(sprite, x, y, when)                                                                     \
    do {                                                                                                     \
        EXPECT_NEAR((sprite)->getScaleX(), (x), 1e-4f) << (when);                                            \
        EXPECT_NEAR((sprite)->getScaleY(), (y), 1e-4f) << (when);                                            \
    } while (0)

TEST_F(EffectsTest, PopInShowsTheNodeAndBouncesAroundItsScaleFor430Ms)
{
    Sprite* s = addSprite("s", 2.0f);
    s->setVisible(false);
    const std::shared_ptr<ModifierGroup> group = Effects::pop(s, 0, 0, false, true, false, false);
    ASSERT_TRUE(group);
    runMs(10);
    EXPECT_TRUE(s->isVisible());
    EXPECT_SCALE(s, 2.4f / 13, 1.6f / 13, "10 ms into the first step, from 0");
    struct Check
    {
        int at;
        float x, y;
    };
    const Check checks[] = {
        {130, 2.4f, 1.6f}, {220, 1.6f, 2.4f}, {290, 2.2f, 1.8f}, {360, 1.8f, 2.2f}, {430, 2.0f, 2.0f}};
    int now = 10;
    for (const Check& c : checks) {
        runMs(c.at - now);
        now = c.at;
        EXPECT_SCALE(s, c.x, c.y, c.at);
    }
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->getAlpha(), 1.0f);
    EXPECT_FALSE(s->isObsolete());
    runMs(10);
    EXPECT_FALSE(group->hasContents()) << "the chain has run out";
}

TEST_F(EffectsTest, PopEndsAsItsFlagsSay)
{
    struct Case
    {
        const char* name;
        bool remove, hide, popOut;
        float scale, alpha;
        bool visible, inTree;
    };
    // The last column tells leaving the tree from merely not being seen. Hide works through alpha
    // and popOut through scale, so both leave the node in the tree with its visible flag set;
    // remove clears the flag and takes the node out as well.
    const Case cases[] = {
        {"remove", true, false, false, 0.0f, 1.0f, false, false},
        {"hide", false, true, false, 2.0f, 0.0f, true, true},
        {"popOut", false, false, true, 0.0f, 1.0f, true, true},
        // remove wins over hide: the node goes, its alpha untouched.
        {"remove and hide", true, true, false, 0.0f, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SmartPtr<Sprite> s(addSprite(c.name, 2.0f));
        Effects::pop(s.get(), 0, 0, c.remove, false, c.hide, c.popOut);
        runMs(440);
        EXPECT_SCALE(s, c.scale, c.scale, c.name);
        EXPECT_EQ(s->getAlpha(), c.alpha) << c.name;
        EXPECT_EQ(s->isVisible(), c.visible) << c.name;
        EXPECT_EQ(s->getParent() == layer.get(), c.inTree) << c.name;
        s->setObsolete(true);
        runMs(10);
    }
}

// A scale of 0 cannot serve as the base, since every target would be 0 and the node would stay
// unseen. The pop takes 1 instead: 1.2 by 0.8 after the first step, 1 at the end.
TEST_F(EffectsTest, PopOfANodeWithoutScaleBouncesAroundOne)
{
    Sprite* s = addSprite("flat", 0.0f);
    Effects::pop(s, 0, 0, false, false, false, false);
    runMs(130);
    EXPECT_SCALE(s, 1.2f, 0.8f, "end of the first step");
    runMs(300);
    EXPECT_SCALE(s, 1.0f, 1.0f, "end");
}

// With delays of 500 before and 200 after, the bounce runs from 500 to 930 and the group is empty
// at 1130. The group is named and put into the scene during the call, so it can be looked up while
// it waits. The sprite keeps its scale of 1.5 until the bounce drops it to 0; 130 ms later it is
// 1.5 * 1.2 = 1.8 by 1.5 * 0.8 = 1.2.
TEST_F(EffectsTest, DelayedPopIsNamedAtOnceAndWaitsUntouched)
{
    Sprite* s = addSprite("waiter", 1.5f);
    s->setVisible(false);
    const std::shared_ptr<ModifierGroup> group = Effects::pop(s, 500, 200, false, true, false, false);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getName(), utf8string("Pop waiter"));
    EXPECT_EQ(group->getParent().get(), static_cast<Ovra::Modifier*>(scene->getModifierRoot().get()));
    runMs(490);
    EXPECT_FALSE(s->isVisible()) << "nothing shows the node before the bounce";
    EXPECT_SCALE(s, 1.5f, 1.5f, "the delay keeps the scale");
    runMs(10);
    EXPECT_TRUE(s->isVisible()) << "the bounce starts 500 ms after the call";
    EXPECT_SCALE(s, 0.0f, 0.0f, "from 0");
    runMs(130);
    EXPECT_TRUE(s->isVisible());
    EXPECT_SCALE(s, 1.8f, 1.2f, "first step done 630 ms after the call");
    runMs(300);
    EXPECT_SCALE(s, 1.5f, 1.5f, "bounce done");
    EXPECT_TRUE(group->hasContents()) << "the delay after it still runs";
    runMs(200);
    EXPECT_FALSE(group->hasContents());
}

TEST_F(EffectsTest, PopWithoutNodeMakesNothing)
{
    const int before = groupsInScene();
    EXPECT_FALSE(Effects::pop(nullptr, 0, 0, false, true, false, false));
    EXPECT_FALSE(Effects::popDialogIn(nullptr));
    EXPECT_FALSE(Effects::popDialogOut(nullptr, 0));
    EXPECT_EQ(groupsInScene(), before);
}

TEST_F(EffectsTest, DialogPopsInFromFourFifthsOfItsScale)
{
    // The scale goes from 0.8 of its value to all of it in 180 ms. For 2 that is a way of 0.4 from
    // 1.6, and three quarters of it, 0.3, gives 1.9 half way. A dialog of scale 0 is treated as
    // one of scale 1, as in the pop.
    struct Case
    {
        float scale;
        float start, middle, end;
    };
    // Easing out: half way in time is three quarters of the way.
    const Case cases[] = {{2.0f, 1.6f, 1.9f, 2.0f}, {0.0f, 0.8f, 0.95f, 1.0f}};
    for (const Case& c : cases) {
        Ovra::Dialog* d = newDialog("{ class = 'Dialog', name = 'balloon' }");
        d->setScale(c.scale);
        const std::shared_ptr<ModifierGroup> group = Effects::popDialogIn(d);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getName(), utf8string("PopDialogIn balloon"));
        // No step has run yet: the starting scale and alpha are set in the call itself, so the
        // dialog does not show at full size first.
        EXPECT_SCALE(d, c.start, c.start, "at once");
        EXPECT_EQ(d->getAlpha(), 0.0f);
        runMs(90);
        EXPECT_SCALE(d, c.middle, c.middle, "half way");
        EXPECT_NEAR(d->getAlpha(), 0.5f, 1e-4f);
        runMs(90);
        EXPECT_SCALE(d, c.end, c.end, "180 ms");
        EXPECT_EQ(d->getAlpha(), 1.0f);
        d->setObsolete(true);
        runMs(10);
    }
}

TEST_F(EffectsTest, DialogPopsOutAndGoesAfter300Ms)
{
    Ovra::Dialog* d = newDialog("{ class = 'Dialog', name = 'balloon' }");
    SmartPtr<Ovra::Dialog> kept(d);
    d->setScale(2.0f);
    const std::shared_ptr<ModifierGroup> group = Effects::popDialogOut(d, 0);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getName(), utf8string("PopDialogOut balloon"));
    ASSERT_EQ(group->getContents().size(), 1);
    EXPECT_TRUE(dynamic_cast<Ovra::ModifierDelay*>(group->getContent(0))) << "a delay even of 0 ms";
    runMs(150);
    // Easing in: half way in time is a quarter of the way.
    EXPECT_SCALE(d, 1.9f, 1.9f, "half way");
    EXPECT_NEAR(d->getAlpha(), 0.5f, 1e-4f);
    runMs(140);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isObsolete());
    runMs(10);
    EXPECT_SCALE(d, 1.6f, 1.6f, "300 ms");
    EXPECT_EQ(d->getAlpha(), 0.0f);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->isObsolete() || !d->getParent());

    // A delay holds everything back.
    Ovra::Dialog* late = newDialog("{ class = 'Dialog', name = 'late' }");
    Effects::popDialogOut(late, 100);
    runMs(100);
    EXPECT_EQ(late->getAlpha(), 1.0f);
    EXPECT_SCALE(late, 1.0f, 1.0f, "still waiting");
}

// A count of -1 asks for the default, 40, while 0 makes no sparkle at all. With the flag false
// they start 20 ms apart: the last at 39 * 20 = 780, and after 240 ms of flight it is gone at
// 1020. The steps below add up to 1010 and then 1020.
TEST_F(EffectsTest, SparklesMakeFortyByDefaultAndNoneForZero)
{
    addFrames("sparkle", 4);
    Effects::sparkles(layer.get(), {50.0f, 50.0f}, false, 0.0f, -1, nullptr);
    EXPECT_EQ(children(), 40);
    for (int i = 0; i < children(); ++i) {
        EXPECT_FALSE(child(i)->isVisible()) << i;
        EXPECT_EQ(child(i)->getBlendMode(), Ovra::Renderer::BlendAdditive);
    }
    // 20 ms apart: the first shows in the first frame, the third only after 40 ms.
    runMs(10);
    EXPECT_TRUE(child(0)->isVisible());
    EXPECT_FALSE(child(2)->isVisible());
    runMs(40);
    EXPECT_TRUE(child(2)->isVisible());
    // The last starts after 780 ms and flies 240 ms.
    runMs(960);
    EXPECT_EQ(children(), 1);
    runMs(10);
    EXPECT_EQ(children(), 0);

    const int groups = groupsInScene();
    Effects::sparkles(layer.get(), {50.0f, 50.0f}, true, 30.0f, 0, nullptr);
    EXPECT_EQ(children(), 0);
    EXPECT_EQ(groupsInScene(), groups + 1) << "an empty group, since none was given";
    // The group made here is itself the second of the two added; handing it in keeps the call from
    // making another. No frame runs between the counts, so the earlier empty group is still there.
    const std::shared_ptr<ModifierGroup> given = Ovra::addSceneAnimationGroup("given");
    Effects::sparkles(layer.get(), {50.0f, 50.0f}, true, 30.0f, 0, given);
    EXPECT_EQ(groupsInScene(), groups + 2);
}

TEST_F(EffectsTest, SparklesWithARadiusFlyTogetherToItOrTwoThirdsOfIt)
{
    Effects::sparkles(layer.get(), {0.0f, 0.0f}, true, 30.0f, 12, nullptr);
    ASSERT_EQ(children(), 12);
    // Without an image a sparkle counts one frame: 50 ms, so 40 ms is four fifths of the way.
    runMs(40);
    int far = 0;
    for (int i = 0; i < 12; ++i) {
        // The flight is even and starts from 0, 0, so after 40 of 50 ms the distance is 0.8 of the
        // goal. Dividing by 0.8 gives the goal back, 30 or 20.
        const float distance = std::hypot(child(i)->getX(), child(i)->getY()) / 0.8f;
        EXPECT_TRUE(std::abs(distance - 30.0f) < 1e-3f || std::abs(distance - 20.0f) < 1e-3f) << distance;
        far += distance > 25.0f;
    }
    EXPECT_GT(far, 0);
    EXPECT_LT(far, 12) << "the radius, or two thirds of it, at random";
    EXPECT_EQ(child(0)->getY(), 0.0f) << "the first flies along angle 0";
    runMs(10);
    EXPECT_EQ(children(), 0);
}

// Flight time is the number of frames times the time for each, 6 * 60 = 360 ms. At 180 the sparkle
// is half way from 100, 100 to 220, 40, which is 160, 70, with alpha down to a half. At 350 it is
// still there, at 360 gone.
TEST_F(EffectsTest, SixFrameSparkleFliesFadesAndGoesAfter360Ms)
{
    addFrames("sparkle", 6);
    Effects::sparkle({100.0f, 100.0f}, layer.get(), {220.0f, 40.0f}, 0, 60, nullptr);
    ASSERT_EQ(children(), 1);
    Sprite* s = child(0);
    EXPECT_EQ(s->getFrameCount(), 6);
    runMs(180);
    EXPECT_TRUE(s->isVisible());
    EXPECT_NEAR(s->getX(), 160.0f, 1e-3f);
    EXPECT_NEAR(s->getY(), 70.0f, 1e-3f);
    EXPECT_NEAR(s->getAlpha(), 0.5f, 1e-4f);
    runMs(170);
    EXPECT_EQ(children(), 1);
    runMs(10);
    EXPECT_EQ(children(), 0);
}

TEST_F(EffectsTest, DelayedSparkleStaysHiddenUntilItsTurn)
{
    Effects::sparkle({0.0f, 0.0f}, layer.get(), {10.0f, 0.0f}, 100, 60, nullptr);
    runMs(90);
    EXPECT_FALSE(child(0)->isVisible());
    runMs(10);
    EXPECT_TRUE(child(0)->isVisible());
}

// Growth and rise follow each other: for 300 ms the heart grows from 0 to full scale without
// leaving its height, and then it climbs, with y falling, and moves sideways. The checks hold the
// start and the end, not the exact path between.
TEST_F(EffectsTest, HeartPopsUpRisesAndIsGoneBy1799Ms)
{
    addFrames("big_heart:icons", 1);
    Effects::bigHearts(layer.get(), 300.0f, 400.0f);
    ASSERT_EQ(children(), 1);
    Sprite* heart = child(0);
    EXPECT_EQ(heart->getScaleX(), 0.0f);
    EXPECT_EQ(heart->getFrameCount(), 1);
    runMs(300);
    EXPECT_SCALE(heart, 1.0f, 1.0f, "grown");
    EXPECT_EQ(heart->getY(), 400.0f);
    runMs(200);
    EXPECT_LT(heart->getY(), 400.0f);
    EXPECT_NE(heart->getX(), 300.0f) << "swaying";
    runMs(1299);
    EXPECT_EQ(children(), 0);
}

// Each frame, every sparkle and heart's place, frame and alpha, hashed (FNV-1a).
uint64_t hashFrame(uint64_t hash, const GameNode* parent)
{
    // Children are taken in tree order and the hash is carried from frame to frame, so a change in
    // order counts as well as one in place. Rounding to two or three decimals makes it less
    // sensitive to tiny float differences. A frame without children leaves the hash as it was.
    for (const GameNode* node = parent->getFirstChild(); node; node = node->getSibling()) {
        const auto* sprite = dynamic_cast<const Sprite*>(node);
        char text[96];
        std::snprintf(text, sizeof text, "%.2f,%.2f,%d,%.3f,%d;", sprite->getX(), sprite->getY(),
                      sprite->getCurrentFrame(), sprite->getAlpha(), sprite->isVisible() ? 1 : 0);
        for (const char* c = text; *c; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    }
    return hash;
}

TEST_F(EffectsTest, SeededGeneratorGivesPinnedPaths)
{
    addFrames("sparkle", 5);
    addFrames("big_heart:icons", 1);
    // The generator must be in place before the effects are made. The calls below draw from one
    // sequence, so an extra draw in an early effect also shifts the later ones and changes the
    // hash.
    Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(20240611, 7));
    Effects::sparkles(layer.get(), {200.0f, 200.0f}, false, 0.0f, 8, nullptr);
    Effects::sparkles(layer.get(), {400.0f, 100.0f}, true, 25.0f, 6, nullptr);
    Effects::bigHearts(layer.get(), 500.0f, 500.0f);
    Effects::bigHearts(layer.get(), 600.0f, 500.0f);
    uint64_t hash = 1469598103934665603ull;
    for (int t = 0; t < 1800; t += 10) {
        runMs(10);
        hash = hashFrame(hash, layer.get());
    }
    EXPECT_EQ(children(), 0);
    EXPECT_EQ(hash, 10307346539719769334ull) << "a changed hash means changed draws or paths";
}

// ----- The extended sprite's pop and blinks ---------------------------------------------------

TEST_F(EffectsTest, LuaPopReadsItsKeysByNameAndAnswersTheGroup)
{
    SmartPtr<SpriteExt> s(new SpriteExt(10.0f, 10.0f));
    s->setName("chef");
    s->setVisible(false);
    layer->adoptChild(s.get());
    m_state->getGlobal("s") = s->getLuaObject();
    // An empty table pops in at once; positions are not keys.
    run("g = s:pop({ 500, true })");
    EXPECT_TRUE(eval("g ~= nil and g.name == 'Pop chef'").toBool());
    runMs(130);
    EXPECT_TRUE(s->isVisible());
    EXPECT_SCALE(s, 1.2f, 0.8f, "first step");
    runMs(300);
    EXPECT_SCALE(s, 1.0f, 1.0f, "popped in");

    // Waits until 100, bounces until 530 and ends with the sprite scaled to 0, hidden and out of
    // the tree; the local smart pointer keeps it readable.
    run("g = s:pop({ delayBefore = 100, popIn = false, remove = true })");
    runMs(100);
    EXPECT_SCALE(s, 1.0f, 1.0f, "waiting");
    runMs(430);
    EXPECT_EQ(s->getScaleX(), 0.0f);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->getParent(), nullptr) << "removed";
}

TEST_F(EffectsTest, DefaultBlinkFadesOutAndBackThreeTimesAndEndsOpaque)
{
    SmartPtr<SpriteExt> s(new SpriteExt());
    layer->adoptChild(s.get());
    const int groups = groupsInScene();
    s->blinkDefault();
    ASSERT_EQ(groupsInScene(), groups + 1);
    const Ovra::Modifier* group = scene->getModifierRoot()->getChild(groups);
    EXPECT_EQ(group->getName(), utf8string("Blink"));
    // Out in 100 ms, back in 50, then 100 ms at full alpha before the next blink.
    struct Check
    {
        int at;
        float alpha;
    };
    // A blink with its pause takes 250 ms, so the later rows follow the first blink's course moved
    // by 250 and 500: at 390 the second blink is 40 of 50 ms into its way back, alpha 0.8.
    const Check checks[] = {{50, 0.5f},  {100, 0.0f}, {130, 0.6f}, {150, 1.0f}, {240, 1.0f}, {300, 0.5f},
                            {350, 0.0f}, {390, 0.8f}, {400, 1.0f}, {550, 0.5f}, {640, 0.8f}, {650, 1.0f}};
    int now = 0;
    for (const Check& c : checks) {
        runMs(c.at - now);
        now = c.at;
        EXPECT_NEAR(s->getAlpha(), c.alpha, 1e-4f) << c.at;
    }
    // Already true at 650, when the third blink is back at full alpha: the 100 ms pause stands
    // between blinks and does not follow the last one.
    EXPECT_EQ(groupsInScene(), groups) << "the blink ended after its third blink";
}

TEST_F(EffectsTest, BlinkWithoutCountGoesOnUntilRemoved)
{
    SmartPtr<SpriteExt> s(new SpriteExt());
    layer->adoptChild(s.get());
    // A count of 0 means no end. Alpha goes from 0.8 to 0.2 in 40 ms, so after 20 ms it is at 0.5.
    s->blink(0.8f, 0.2f, 40, 40, 20, 20, 0);
    runMs(20);
    EXPECT_NEAR(s->getAlpha(), 0.5f, 1e-4f);
    runMs(5000);
    EXPECT_TRUE(scene->getModifierRoot()->findChild("Blink"));
    s->setObsolete(true);
    s = nullptr;
    runMs(10);
    EXPECT_FALSE(scene->getModifierRoot()->findChild("Blink")) << "the sprite went, and its blink with it";
}

} // namespace
} // namespace Cuv
