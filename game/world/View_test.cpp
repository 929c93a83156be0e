// Tests of the view: its description, the layer offsets that keep the level's extent over the
// viewport, the stored centre, a level smaller than the viewport, a scaled first layer, a
// layer scale of 0, and lists without live layers.
#include "world/View.h"

#include "lua/ObjectFactory.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::RectF;
using Ovra::SmartPtr;

class ViewTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        SpriteExt::registerLuaClass(m_state.get());
        View::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
        level->setExtent({0, 0, 1600, 1200});
        view = SmartPtr<View>(new View());
        view->setViewport({0, 0, 800, 600});
        first = SmartPtr<Layer>(new Layer());
        second = SmartPtr<Layer>(new Layer());
        view->addLayer(first.get());
        view->addLayer(second.get());
    }
    void TearDown() override
    {
        view = nullptr;
        first = nullptr;
        second = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<View> view;
    SmartPtr<Layer> first;
    SmartPtr<Layer> second;
};

TEST_F(ViewTest, LayersMoveSoThatThePointIsInTheMiddleWithinTheLevel)
{
    struct Case
    {
        const char* what;
        RectF viewport;
        RectF extent;
        float scale;
        PointF target;
        PointF layers;
        PointF centre;
    };
    const Case cases[] = {
        {"middle", {0, 0, 800, 600}, {0, 0, 1600, 1200}, 1, {800, 600}, {-400, -300}, {800, 600}},
        {"top-left corner", {0, 0, 800, 600}, {0, 0, 1600, 1200}, 1, {0, 0}, {0, 0}, {400, 300}},
        {"far beyond", {0, 0, 800, 600}, {0, 0, 1600, 1200}, 1, {5000, 5000}, {-800, -600}, {1200, 900}},
        {"small level, its far edges",
         {0, 0, 800, 600},
         {0, 0, 400, 300},
         1,
         {200, 150},
         {400, 300},
         {400, 300}},
        {"small level, its near edges",
         {0, 0, 800, 600},
         {0, 0, 400, 300},
         1,
         {-1000, -1000},
         {0, 0},
         {400, 300}},
        {"scale 2", {0, 0, 800, 600}, {0, 0, 1600, 1200}, 2, {800, 600}, {-1200, -900}, {800, 600}},
        {"no viewport", {0, 0, 0, 0}, {0, 0, 1600, 1200}, 1, {100, 50}, {-100, -50}, {100, 50}},
        {"moved viewport and level",
         {10, 20, 800, 600},
         {100, 100, 1600, 1200},
         1,
         {0, 0},
         {-90, -80},
         {500, 400}},
    };
    for (const Case& c : cases) {
        view->setViewport(c.viewport);
        level->setExtent(c.extent);
        first->setScale({c.scale, c.scale});
        view->centerOn(c.target.x, c.target.y);
        EXPECT_EQ(first->getLocation(), c.layers) << c.what;
        EXPECT_EQ(second->getLocation(), c.layers) << c.what;
        EXPECT_EQ(view->getViewCenter(), c.centre) << c.what;
    }
}

// A scale of 0 would make the half viewport infinite in level units: that axis of the centre
// is stored as given, while the offsets follow the same rule as always.
TEST_F(ViewTest, AZeroScaleLeavesThatAxisOfTheCentreUnclamped)
{
    first->setScale({0, 1});
    second->setScale({3, 3});
    view->centerOn(5000, 5000);
    EXPECT_EQ(view->getViewCenter(), (PointF{5000, 900}));
    EXPECT_EQ(first->getLocation(), (PointF{800, -600}));
    EXPECT_EQ(second->getLocation(), (PointF{800, -600}));
}

TEST_F(ViewTest, WithoutALiveLayerOnlyTheCentreIsStored)
{
    SmartPtr<View> empty(new View());
    empty->setViewport({0, 0, 800, 600});
    empty->centerOn(5000, -5000);
    EXPECT_EQ(empty->getViewCenter(), (PointF{5000, -5000}));

    // A null entry and a layer that went are passed over; the next one gives the scale.
    empty->addLayer(nullptr);
    SmartPtr<Layer> gone(new Layer());
    empty->addLayer(gone.get());
    gone->setScale({5, 5});
    gone = nullptr;
    empty->centerOn(1, 2);
    EXPECT_EQ(empty->getViewCenter(), (PointF{1, 2}));
    second->setScale({2, 2});
    empty->addLayer(second.get());
    empty->centerOn(800, 600);
    EXPECT_EQ(empty->getViewCenter(), (PointF{800, 600}));
    EXPECT_EQ(second->getLocation(), (PointF{-1200, -900}));

    // Without a current level the extent is empty: the level lies against the far edges.
    currentLevel = nullptr;
    view->centerOn(100, 50);
    EXPECT_EQ(first->getLocation(), (PointF{800, 600}));
}

TEST_F(ViewTest, TheDescriptionSetsViewportBorderAndZoomsAndScriptsMakeViews)
{
    SmartPtr<View> fresh(new View());
    EXPECT_EQ(fresh->getViewport(), (RectF{0, 0, 0, 0}));
    EXPECT_EQ(fresh->getBorder(), (PointF{0, 0}));
    EXPECT_FLOAT_EQ(fresh->getZoom(), 1.0f);
    EXPECT_FLOAT_EQ(fresh->getMinZoom(), 0.1f);
    EXPECT_FLOAT_EQ(fresh->getMaxZoom(), 10.0f);

    Ovra::ObjectFactory factory(m_state.get());
    factory.registerFactory("View", std::make_shared<View::_Factory>());
    SmartPtr<View> made = factory.createAs<View>(
        eval("{ class = 'View', name = 'camera', x = 5, y = 7, viewport = { 10, 20, w = 800, height = 600 },"
             "  border = { x = 4, 9 }, zoom = 2, minZoom = '0.5', maxZoom = 4, start = { 3 } }"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getName(), "camera");
    EXPECT_EQ(made->getViewport(), (RectF{10, 20, 800, 600}));
    EXPECT_EQ(made->getBorder(), (PointF{4, 0}));
    EXPECT_FLOAT_EQ(made->getZoom(), 2.0f);
    EXPECT_FLOAT_EQ(made->getMinZoom(), 0.1f) << "a numeric text is no number";
    EXPECT_FLOAT_EQ(made->getMaxZoom(), 4.0f);
    // "start" puts the node itself at (the table as a number, 0); the camera ignores it.
    EXPECT_EQ(made->getLocation(), (PointF{0, 0}));
    m_state->getGlobal("v") = made->getLuaObject();
    EXPECT_TRUE(
        eval("getmetatable(v) == getClass('View') and getClass('View').__parent == getClass('GameNode')")
            .toBool());

    // Fields the viewport does not give keep their values; other types are ignored.
    made->setup(eval("{ viewport = { maxX = 900 }, border = 3, zoom = 'big' }"));
    EXPECT_EQ(made->getViewport(), (RectF{100, 20, 800, 600}));
    EXPECT_EQ(made->getBorder(), (PointF{4, 0}));
    EXPECT_FLOAT_EQ(made->getZoom(), 2.0f);
    run("v = nil");
}

} // namespace
} // namespace Cuv
