// Tests of the floater layer on a window 1024 x 768 units: labels added at one place move up
// in the lower half of the screen and down in the upper half until they touch the labels
// already there, siblings without area never count, and a label stops after 12 moves.
#include "level/FloaterLayer.h"

#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/FakeGameWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::Sprite;

class FloaterLayerTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        SpriteExt::registerLuaClass(m_state.get());
        window = std::make_unique<Ovra::FakeGameWindow>(nullptr, false);
        ASSERT_TRUE(window->initialize("Floaters", 1024, 768, 1024, 768, 1024, 768));
        ASSERT_FLOAT_EQ(window->getUnitHeight(), 768.0f);
        Ovra::sceneHost().window = [this]() -> Ovra::GameWindow* { return window.get(); };
        freshLayer();
    }
    void TearDown() override
    {
        labels.clear();
        layer = nullptr;
        Ovra::sceneHost().window = nullptr;
        window.reset();
        ClassBridgeFixture::TearDown();
    }

    // An empty layer in place of the one the labels were added to.
    void freshLayer()
    {
        labels.clear();
        layer = SmartPtr<FloaterLayer>(new FloaterLayer());
    }

    // A label of that size and vertical scale added to the layer at (x, y), its tag set first.
    Sprite* add(float x, float y, float width = 100, float height = 20, int tag = 0, float scaleY = 1)
    {
        SmartPtr<Sprite> label(new Sprite(x, y, width, height));
        label->setTag(tag);
        label->setScaleY(scaleY);
        labels.push_back(label);
        EXPECT_EQ(layer->adoptChild(label.get()), label.get());
        return label.get();
    }

    std::unique_ptr<Ovra::FakeGameWindow> window;
    SmartPtr<FloaterLayer> layer;
    std::vector<SmartPtr<Sprite>> labels;
};

// Labels of 100 x 20 added one after another at the same place.
TEST_F(FloaterLayerTest, EqualLabelsStackAwayFromTheMiddleOfTheScreen)
{
    struct Case
    {
        float y;
        // Where the second and third labels end, and the way they went.
        float second;
        float third;
        int tag;
    };
    const Case cases[] = {
        {500, 480, 460, 1}, // lower half: up, each touching the top of the one below
        {100, 120, 140, 2}, // upper half: down, each just under the one above
        {385, 365, 345, 1}, // just below the middle
        {384, 404, 424, 2}, // the middle itself counts as the upper half
    };
    for (const Case& c : cases) {
        freshLayer();
        Sprite* first = add(100, c.y);
        Sprite* second = add(100, c.y);
        Sprite* third = add(100, c.y);
        EXPECT_FLOAT_EQ(first->getY(), c.y) << c.y;
        EXPECT_EQ(first->getTag(), 0) << c.y;
        EXPECT_FLOAT_EQ(second->getY(), c.second) << c.y;
        EXPECT_FLOAT_EQ(third->getY(), c.third) << c.y;
        EXPECT_EQ(second->getTag(), c.tag) << c.y;
        EXPECT_EQ(third->getTag(), c.tag) << c.y;
    }
}

// Where a label that overlaps one sibling ends, by the sibling's place and size and the
// label's own size and tag.
TEST_F(FloaterLayerTest, ALabelMovesUntilItTouchesTheSiblingItCovered)
{
    struct Case
    {
        const char* what;
        float siblingY, siblingWidth, siblingHeight;
        float y, height;
        int tag;
        float endY;
        int endTag;
    };
    const Case cases[] = {
        {"offset below, going up", 500, 100, 20, 505, 20, 0, 480, 1},
        {"offset above, going down", 100, 100, 20, 95, 20, 0, 120, 2},
        {"taller sibling, going down", 100, 100, 50, 100, 20, 0, 150, 2},
        {"a chosen way is kept", 500, 100, 20, 500, 20, 2, 520, 2},
        {"any other tag goes down", 500, 100, 20, 500, 20, 7, 520, 2},
        {"flattened label inside the sibling", 500, 100, 20, 505, 0, 0, 500, 1},
        {"flattened label on the sibling's top edge", 500, 100, 20, 500, 0, 0, 500, 0},
        {"sibling of zero width", 500, 0, 20, 500, 20, 0, 500, 0},
        {"sibling of zero height", 500, 100, 0, 500, 20, 0, 500, 0},
        {"touching from below", 500, 100, 20, 520, 20, 0, 520, 0},
    };
    for (const Case& c : cases) {
        freshLayer();
        add(100, c.siblingY, c.siblingWidth, c.siblingHeight);
        // A label flattened by its scale measures 0 high; one of no size measures nothing.
        Sprite* label = add(100, c.y, 100, c.height == 0 ? 20 : c.height, c.tag, c.height == 0 ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(label->getY(), c.endY) << c.what;
        EXPECT_EQ(label->getTag(), c.endTag) << c.what;
    }
}

TEST_F(FloaterLayerTest, ALabelStopsAfterTwelveMovesEvenWhenItStillOverlaps)
{
    for (int i = 0; i < 13; ++i)
        add(100, 700);
    EXPECT_FLOAT_EQ(labels.back()->getY(), 700 - 12 * 20) << "the 13th moves 12 times and is clear";
    Sprite* last = add(100, 700);
    EXPECT_FLOAT_EQ(last->getY(), 700 - 12 * 20) << "the 14th stops on the 13th";
}

TEST_F(FloaterLayerTest, TheSubtreeCountsAndObsoleteChildrenDoNot)
{
    Sprite* first = add(100, 500);
    SmartPtr<Sprite> tail(new Sprite(0, 20, 100, 30));
    first->adoptChild(tail.get());
    Sprite* second = add(100, 530);
    EXPECT_FLOAT_EQ(second->getY(), 480) << "the first label reaches down to 550 with its child";

    tail->setObsolete(true);
    Sprite* third = add(100, 525);
    EXPECT_FLOAT_EQ(third->getY(), 525) << "an obsolete child is not measured";
}

} // namespace
} // namespace Cuv
