// Tests of the clip rectangle modifier: from the sprite's own clip or a given start, the four
// numbers each on their own, clients that are no sprite, and a sprite that goes.
#include "modifiers/ModifierClipRect.h"

#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using ModifierClipRectTest = Testing::PropertyModifierFixture;

// A sprite without a clip gives all -1, a rectangle that no test here expects, so a missing clip
// cannot pass for an all-zero one.
RectF clipOf(Sprite& sprite)
{
    const std::shared_ptr<ClipShape>& clip = sprite.getClipShape();
    return clip && clip->shape() ? *clip->shape() : RectF{-1, -1, -1, -1};
}

void expectRect(const RectF& actual, const RectF& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
    EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
}

TEST_F(ModifierClipRectTest, StartsFromTheSpritesClipRectangle)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setClipRect(RectF{0, 0, 10, 10});
    auto clip = makeModifierClipRect(sprite, RectF{10, 20, 30, -10}, 100);
    m_tree->atEnd(clip);
    // Changed after the modifier was made and added, but before its first step. Half way from here
    // to the end is {6, 11, 20, 0}; a start taken when it was made would give {5, 10, 20, 0}.
    sprite->setClipRect(RectF{2, 2, 10, 10});
    step(50);
    expectRect(clipOf(*sprite), RectF{6, 11, 20, 0}, "from the clip it has when it starts");
    step(50);
    expectRect(clipOf(*sprite), RectF{10, 20, 30, -10}, "the end");
    EXPECT_TRUE(clip->isFinished());
}

TEST_F(ModifierClipRectTest, SpriteWithoutAClipStartsFromZero)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto clip = makeModifierClipRect(sprite, RectF{10, 20, 30, 40}, 100);
    m_tree->atEnd(clip);
    // With the default easing the fraction follows time evenly, so 25 of 100 ms is 0.25 of each
    // end number.
    step(25);
    expectRect(clipOf(*sprite), RectF{2.5f, 5, 7.5f, 10}, "a quarter of the way from nothing");
}

TEST_F(ModifierClipRectTest, GivenStartRunsTheFixedTime)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setClipRect(RectF{50, 50, 50, 50});
    // The end rectangle comes before the start rectangle. If the sprite's own clip of 50s were
    // used instead, half time would show {25, 25, 75, 75}.
    auto clip = std::make_shared<ModifierClipRect>(EasingStyle(), RectF{0, 0, 100, 100}, RectF{0, 0, 0, 0});
    EXPECT_EQ(clip->getDuration(), 2600);
    clip->setClient(sprite);
    m_tree->atEnd(clip);
    step(1300);
    expectRect(clipOf(*sprite), RectF{0, 0, 50, 50}, "the given start, not the sprite's clip");
}

TEST_F(ModifierClipRectTest, NodeThatIsNoSpriteRunsItsTimeWritingNothing)
{
    // The client is still kept although it cannot be clipped, so the modifier has a live client
    // and ends by its time.
    SmartPtr<GameNode> node(new GameNode());
    auto clip = makeModifierClipRect(node, RectF{10, 20, 30, 40}, 100);
    EXPECT_EQ(clip->getClient(), node);
    m_tree->atEnd(clip);
    steps(2, 50);
    EXPECT_TRUE(clip->isFinished());
}

TEST_F(ModifierClipRectTest, SpriteThatGoesEndsTheModifier)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto clip = makeModifierClipRect(sprite, RectF{10, 20, 30, 40}, 100);
    // The second atEnd hangs the probe behind the clip modifier, so it runs once that one is done.
    m_tree->atEnd(clip)->atEnd(Testing::makeProbe("next", -1, &m_log));
    step(50);
    // The test held the only strong reference, and the modifier is done at once, without a step.
    // Its remaining 50 ms are dropped: the next step goes to the probe whole, as 16.
    sprite.reset();
    EXPECT_TRUE(clip->getDoneFlag());
    EXPECT_FALSE(clip->getClient());
    step(16);
    EXPECT_EQ(m_log, (std::vector<std::string>{"next:16"}));
}

} // namespace
} // namespace Ovra
