// Tests of the text dots: the dots of each cycle, the text put back by finish, and clients
// that are no labels.
#include "widgets/ModifierTextDots.h"

#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

using ModifierTextDotsTest = Testing::PropertyModifierFixture;

TEST_F(ModifierTextDotsTest, OneDotMoreEvery300MsAndTheBaseTextBackOnFinish)
{
    SmartPtr<Label> label(new Label());
    label->setText("before");
    auto m = ModifierTextDots::create(label, "Loading");
    EXPECT_EQ(m->getClient(), label);
    m_tree->atEnd(m);
    step(299);
    EXPECT_EQ(label->getText(), "before");
    const char* const texts[] = {"Loading.", "Loading..", "Loading...", "Loading", "Loading."};
    step(1);
    for (const char* expected : texts) {
        EXPECT_EQ(label->getText(), expected);
        step(300);
    }
    EXPECT_FALSE(m->isFinished());
    m->finish();
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(label->getText(), "Loading");
}

TEST_F(ModifierTextDotsTest, WritesOnlyIntoALabelThatLives)
{
    SmartPtr<Sprite> sprite = makeSprite();
    ModifierTextDots onSprite("Wait");
    onSprite.setClient(sprite);
    EXPECT_FALSE(onSprite.getClient());
    onSprite.update(700);
    EXPECT_EQ(onSprite.getDotCount(), 2);

    // Not in the tree, so nothing tells it that the label goes.
    SmartPtr<Label> label(new Label());
    auto m = ModifierTextDots::create(label, "Wait");
    label = nullptr;
    m->update(300);
    m->finish();
    EXPECT_TRUE(m->isFinished());

    label = new Label();
    m->setClient(label);
    m->clearClient();
    EXPECT_FALSE(m->getClient());
    m->finish();
    EXPECT_EQ(label->getText(), "");
}

} // namespace
} // namespace Ovra
