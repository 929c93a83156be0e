// Tests of areas: rectangles and centre from descriptions, the half-open point test, the grid
// cells an area stamps with its id, and the Lua class made through the object factory.
#include "world/Area.h"

#include "lua/ObjectFactory.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/Grid.h"
#include "world/Target.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::RectF;
using Ovra::SmartPtr;

// Checks areas on their own, against a Grid built in the test, and inside a level. make turns a
// Lua table literal into an area with a chosen id, and cellsOf reads a grid back as a set of
// (column, row) pairs, so stamped cells compare with an expected set whatever order they were
// written in. The derived fixture adds an object factory and a current level, which areas made
// from a level's list need.
class AreaTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Area::registerLuaClass(m_state.get());
    }

    // The default id of 1 differs from both the -1 of an unstamped cell and the 0 of a new area,
    // so a search for it cannot match cells that were left alone.
    SmartPtr<Area> make(const char* desc, int areaId = 1)
    {
        SmartPtr<Area> area(new Area());
        area->setAreaId(areaId);
        area->setup(eval(desc));
        return area;
    }

    // The cells of the grid that carry the id, as (column, row).
    static std::set<std::pair<int, int>> cellsOf(Grid& grid, int areaId)
    {
        std::set<std::pair<int, int>> cells;
        for (int row = 0; row < grid.getGridHeight(); ++row)
            for (int column = 0; column < grid.getGridWidth(); ++column)
                if (grid.getNode(column, row)->areaId == areaId)
                    cells.insert({column, row});
        return cells;
    }
};

// Compares stored position and size exactly, not edges: a rectangle of negative width does not
// equal one with the same span. The small whole numbers used here are exact as floats, so no
// tolerance is needed.
bool sameRect(const RectF& a, const RectF& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(AreaTest, WithoutKeysAnAreaIsEmptyAndCentredAtTheOrigin)
{
    SmartPtr<Area> fresh(new Area());
    EXPECT_EQ(fresh->getAreaId(), 0);
    EXPECT_EQ(fresh->getCenter(), (PointF{-1.0f, -1.0f}));

    // An empty table still makes setup compute a centre. With no rectangles its starting extremes
    // are opposite numbers that add up to 0, which replaces the (-1, -1) of a new area.
    SmartPtr<Area> area = make("{}");
    EXPECT_EQ(area->getRectangles().size(), 0);
    EXPECT_EQ(area->getCenter(), (PointF{0.0f, 0.0f}));
    EXPECT_FALSE(area->contains(0.0f, 0.0f));
    EXPECT_FALSE(area->containsPoint({-1.0f, -1.0f}));
    Grid grid(4, 4, 32, 32);
    area->assignGrid(grid);
    EXPECT_TRUE(cellsOf(grid, 1).empty());
    // All 16 cells of the 4 x 4 grid keep -1, so assignGrid wrote no other id either.
    EXPECT_EQ(cellsOf(grid, -1).size(), 16u);
}

TEST_F(AreaTest, TheCentreIsGivenPerCoordinateOrTheMiddleOfTheTrueExtents)
{
    struct Case
    {
        const char* desc;
        PointF center;
    };
    // A centre table wins over the rectangles even when it is incomplete: { x = 5 } keeps the
    // starting y of -1, and 'top' is no number, so that case keeps both coordinates. The two
    // rectangles together span x 0 to 40 and y 0 to 60, hence (20, 30). A width of -30 from x = 40
    // spans 10 to 40, hence 25.
    const Case cases[] = {
        {"{ center = { x = 5 } }", {5.0f, -1.0f}},
        {"{ center = { 7, 8 }, areas = { { 0, 0, 100, 100 } } }", {7.0f, 8.0f}},
        {"{ center = { y = 'top' }, areas = { { 0, 0, 10, 10 } } }", {-1.0f, -1.0f}},
        // Not a table: the computed centre.
        {"{ center = 5, areas = { { 0, 0, 10, 10 } } }", {5.0f, 5.0f}},
        {"{ areas = { { 0, 0, 10, 10 }, { 30, 40, 10, 20 } } }", {20.0f, 30.0f}},
        {"{ areas = { { x = 40, y = 0, width = -30, height = 10 } } }", {25.0f, 5.0f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(make(c.desc)->getCenter(), c.center) << c.desc;
}

TEST_F(AreaTest, RectanglesFollowTheRectangleRule)
{
    const RectF expected{10.0f, 20.0f, 30.0f, 40.0f};
    // Four spellings of one rectangle: named keys, list positions, edges with sizes, and a mix in
    // which the string x gives way to the first list position. The edges 10 to 40 and 20 to 60 put
    // the centre at (25, 40).
    for (const char* rect : {"{ x = 10, y = 20, w = 30, h = 40 }", "{ 10, 20, 30, 40 }",
                             "{ minX = 10, maxX = 40, minY = 20, maxY = 60, width = 30, height = 40 }",
                             "{ x = '1', 10, 20, width = 30, h = 40 }"}) {
        const std::string desc = std::string("{ areas = { ") + rect + " } }";
        SmartPtr<Area> area = make(desc.c_str());
        ASSERT_EQ(area->getRectangles().size(), 1) << rect;
        EXPECT_TRUE(sameRect(area->getRectangles()[0], expected)) << rect;
        EXPECT_EQ(area->getCenter(), (PointF{25.0f, 40.0f})) << rect;
    }
    // What is not a table still adds a rectangle, of zeros; "areas" that is no table adds none.
    EXPECT_EQ(make("{ areas = { 'wide', { 1, 2, 3, 4 } } }")->getRectangles().size(), 2);
    EXPECT_EQ(make("{ areas = 'everywhere' }")->getRectangles().size(), 0);
}

TEST_F(AreaTest, ThePointTestHoldsTheTopLeftEdgesOnly)
{
    SmartPtr<Area> area =
        make("{ areas = { { 10, 20, 30, 40 }, { x = 40, y = 0, width = -30, height = 10 } } }");
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The first rectangle spans x 10 to 40 and y 20 to 60. Its corner (10, 20) is inside, while x
    // = 40 and y = 60 already lie outside.
    const Case cases[] = {
        {10.0f, 20.0f, true},
        {39.99f, 59.99f, true},
        {40.0f, 30.0f, false},
        {20.0f, 60.0f, false},
        {9.999f, 30.0f, false},
        {25.0f, 19.99f, false},
        // The rectangle of negative width holds nothing, though its span is 10 to 40.
        {10.0f, 5.0f, false},
        {25.0f, 5.0f, false},
        {40.0f, 5.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area->contains(c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(area->containsPoint({c.x, c.y}), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(AreaTest, AssignedCellsRunFromTheTopLeftCornerToOneUnitInsideTheFarOne)
{
    using Cells = std::set<std::pair<int, int>>;
    struct Case
    {
        const char* rect;
        Cells cells;
    };
    // A width of 65 has its last point at 64, which is column 2. A width of 0 at x = 100 starts at
    // 100 and ends at 99, both column 3, but at x = 96 it starts in column 3 and ends at 95,
    // column 2, so the loop has nothing to visit. The negative width runs from 10 to 39, columns 0
    // and 1.
    const Case cases[] = {
        {"{ 0, 0, 64, 32 }", {{0, 0}, {1, 0}}},
        {"{ 0, 0, 65, 33 }", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"{ x = 100, y = 0, width = 0, height = 32 }", {{3, 0}}},
        {"{ x = 96, y = 0, width = 0, height = 32 }", {}},
        {"{ x = 40, y = 0, width = -30, height = 10 }", {{0, 0}, {1, 0}}},
        // Held to the grid: entirely left of it still covers column 0; partly right of it
        // only the cells inside.
        {"{ x = -200, y = 0, width = 50, height = 32 }", {{0, 0}}},
        {"{ x = 300, y = 0, width = 200, height = 32 }", {{9, 0}}},
        {"{ x = 0, y = -64, width = 32, height = 96 }", {{0, 0}}},
    };
    for (const Case& c : cases) {
        Grid grid(10, 4, 32, 32);
        const std::string desc = std::string("{ areas = { ") + c.rect + " } }";
        make(desc.c_str(), 5)->assignGrid(grid);
        EXPECT_EQ(cellsOf(grid, 5), c.cells) << c.rect;
    }

    // The grid's offset moves the cells; the area assigned last wins where two overlap.
    Grid grid(10, 4, 32, 32, 2, 1);
    // The offset turns x = 0 into column 2 and y = 0 into row 1, so the first area stamps columns
    // 2 and 3. The second, from x = 32 to 96, stamps columns 3 and 4 and takes column 3 over.
    make("{ areas = { { 0, 0, 64, 32 } } }", 1)->assignGrid(grid);
    make("{ areas = { { 32, 0, 64, 32 } } }", 2)->assignGrid(grid);
    EXPECT_EQ(cellsOf(grid, 1), (Cells{{2, 1}}));
    EXPECT_EQ(cellsOf(grid, 2), (Cells{{3, 1}, {4, 1}}));
    // An empty grid is left alone.
    Grid empty;
    make("{ areas = { { 0, 0, 64, 32 } } }")->assignGrid(empty);
}

TEST_F(AreaTest, ASecondSetupAppendsTheRectanglesAgain)
{
    SmartPtr<Area> area = make("{ areas = { { 0, 0, 10, 10 }, { 20, 0, 10, 10 } } }");
    // The new copies land at indexes 2 and 3 behind the old rectangles. The bounding box stays 0
    // to 30 by 0 to 10, so the centre is still (15, 5).
    area->setup(eval("{ areas = { { 0, 0, 10, 10 }, { 20, 0, 10, 10 } } }"));
    ASSERT_EQ(area->getRectangles().size(), 4);
    EXPECT_TRUE(sameRect(area->getRectangles()[2], area->getRectangles()[0]));
    EXPECT_TRUE(sameRect(area->getRectangles()[3], area->getRectangles()[1]));
    EXPECT_EQ(area->getCenter(), (PointF{15.0f, 5.0f}));
}

TEST_F(AreaTest, ScriptsMakeAreasByClassNameAndReadThem)
{
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerFactory("Area", std::make_shared<Area::_Factory>());
    SmartPtr<Area> area = factory.createAs<Area>(eval(
        "{ class = 'Area', areaId = 7, name = 'hall', center = { 1, 2 }, areas = { { 0, 0, 10, 10 } } }"));
    ASSERT_TRUE(area);
    // The id comes through the bridge's copy of the description into the property.
    EXPECT_EQ(area->getAreaId(), 7);
    EXPECT_EQ(area->getName(), "hall");
    EXPECT_EQ(area->getCenter(), (PointF{1.0f, 2.0f}));
    m_state->getGlobal("a") = area->getLuaObject();
    EXPECT_TRUE(eval("a.areaId == 7 and a.name == 'hall' and a.center.x == 1 and a.center.y == 2").toBool());
    // Lua compares tables by identity, so two reads of the centre differ because the getter makes
    // a new table each time.
    EXPECT_TRUE(eval("a.center ~= a.center and getmetatable(a) == getClass('Area')").toBool());
    EXPECT_TRUE(eval("getClass('Area').__parent == getClass('Sprite')").toBool());
    run("a.areaId = 9 a.name = 'yard' a:onLevelInitialized()");
    EXPECT_EQ(area->getAreaId(), 9);
    EXPECT_EQ(area->getName(), "yard");
    // The centre is not written from scripts.
    run("pcall(function() a.center = { 50, 50 } end)");
    EXPECT_EQ(area->getCenter(), (PointF{1.0f, 2.0f}));
}

// The level's areas, made by the object factory from the description's list.
class AreasInALevelTest : public AreaTest
{
protected:
    void SetUp() override
    {
        AreaTest::SetUp();
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        m_factory->registerFactory("Area", std::make_shared<Area::_Factory>());
        m_factory->registerFactory("Sprite", std::make_shared<Ovra::Sprite::_Factory>());
        // The callback captures this fixture by pointer, so TearDown has to clear it, or a later
        // call would reach a fixture that is gone.
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
    }
    // Undoes SetUp in reverse order. The factory was given a raw pointer to the Lua state, so it
    // goes before the base teardown.
    void TearDown() override
    {
        currentLevel = nullptr;
        level = nullptr;
        Ovra::sceneHost().objectFactory = nullptr;
        m_factory.reset();
        AreaTest::TearDown();
    }

    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    SmartPtr<Testing::TestLevel> level;
};

TEST_F(AreasInALevelTest, AreasStampTheGridAndAreFoundThroughIt)
{
    const char* areas = "{ { class = 'Area', areaId = 1, areas = { { 0, 0, 64, 32 } } },"
                        "  { class = 'Sprite' },"
                        "  { class = 'Area', areaId = 2, areas = { { 64, 0, 64, 64 } } } }";
    // Without a grid the areas are made and nothing is stamped.
    level->createAreas(eval(areas));
    // The list has three entries, but the plain sprite does not count as an area.
    EXPECT_EQ(level->getAreaCount(), 2);
    SmartPtr<Grid> grid(new Grid(10, 4, 32, 32));
    level->setGrid(grid);
    // Setting a grid does not stamp the areas made before it: all 40 cells are still -1 until
    // createAreas runs again.
    EXPECT_EQ(cellsOf(*grid, -1).size(), 40u);
    level->createAreas(eval(areas));
    // Still two and not four: the second call does not add to the areas of the first.
    ASSERT_EQ(level->getAreaCount(), 2);
    Area* first = level->getArea(1);
    Area* second = level->getArea(2);
    ASSERT_TRUE(first && second);
    using Cells = std::set<std::pair<int, int>>;
    EXPECT_EQ(cellsOf(*grid, 1), (Cells{{0, 0}, {1, 0}}));
    EXPECT_EQ(cellsOf(*grid, 2), (Cells{{2, 0}, {3, 0}, {2, 1}, {3, 1}}));

    // Points, sprites and cells find their area through the cell they lie in.
    struct Case
    {
        Target target;
        Area* area;
    };
    // (127.9, 63.9) falls in cell (3, 1), the far corner of the second area, while x = 128 begins
    // column 4, which neither area covers. x = -40 gives -1.25, truncated to column -1; that is
    // outside the grid and finds no area, where a clamped lookup would have found the first.
    const Case cases[] = {
        {Target::atPoint({10.0f, 10.0f}), first},
        {Target::atPoint({127.9f, 63.9f}), second},
        {Target::atPoint({128.0f, 10.0f}), nullptr},
        {Target::atPoint({-1.0f, 10.0f}), first}, // truncated toward zero: column 0
        {Target::atPoint({-40.0f, 10.0f}), nullptr},
        {Target::ofGridNode(grid->getNode(3, 1)), second},
        {Target::ofGridNode(grid->getNode(5, 1)), nullptr},
        {Target::ofArea(first), first},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.target.getArea(), c.area) << c.target.getWorldPos().x << "," << c.target.getWorldPos().y;

    // Removing them gives every cell back and retires the areas.
    EXPECT_TRUE(level->removeAreas());
    EXPECT_EQ(cellsOf(*grid, -1).size(), 40u);
    EXPECT_EQ(level->getAreaCount(), 0);
    EXPECT_EQ(level->getArea(1), nullptr);
    EXPECT_EQ(Target::atPoint({10.0f, 10.0f}).getArea(), nullptr);
}

} // namespace
} // namespace Cuv
