// Tests of targets with the real things they aim at (objects, queue spots and positions, as
// well as sprites, cells and areas): what each kind of Lua value converts to, validity, world
// positions, the cells and areas under them, and the values handed back to scripts. The level
// core's side alone, with stand-ins, is tried in world/Target_test.cpp.
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "objects/Object.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Target.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// Sets up a level with a grid of 10 by 8 cells, 32 units each, and one thing of each basic kind: a
// sprite, an object and an area. Each is also a Lua global, so a test can name it in a script
// expression and compare the result with the native pointer.
class TargetTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Area::registerLuaClass(m_state.get());
        Grid::registerLuaClass(m_state.get());
        QueueSpot::registerLuaClass(m_state.get());
        QueuePosition::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        // Names given as strings are searched for below this layer, so the counter and the stove
        // are adopted into it further down.
        level->setGameLayer(layer);
        grid = SmartPtr<Grid>(new Grid(10, 8, 32, 32));
        level->setGrid(grid);
        // Conversions by name and the lookups of cells and areas go through this global, not
        // through the fixture's member.
        currentLevel = level;
        m_state->getGlobal("grid") = grid->getLuaObject();

        counter = SmartPtr<SpriteExt>(new SpriteExt(30.0f, 40.0f));
        counter->setName("counter");
        // The height is taken off y in world positions: the counter at (30, 40) with z 10 is
        // expected at (30, 30).
        counter->setZ(10.0f);
        layer->adoptChild(counter.get());
        m_state->getGlobal("counter") = counter->getLuaObject();

        stove = SmartPtr<Object>(new Object());
        stove->setName("stove");
        stove->setLocation(70.0f, 80.0f);
        // Differs from the location (70, 80), so a result shows which of the two a target used.
        stove->setWorkPos({75.0f, 90.0f});
        layer->adoptChild(stove.get());
        m_state->getGlobal("stove") = stove->getLuaObject();

        kitchen = SmartPtr<Area>(new Area());
        kitchen->setAreaId(2);
        // Left, top, width and height: the area spans 64 to 128 both ways, and its centre is (96,
        // 96).
        kitchen->setup(eval("{ areas = { { 64, 64, 64, 64 } } }"));
        m_state->getGlobal("kitchen") = kitchen->getLuaObject();
    }
    void TearDown() override
    {
        // The global outlives the fixture and would keep this level alive into the next test. The
        // members follow, all released before the base fixture is torn down.
        currentLevel = nullptr;
        kitchen = nullptr;
        stove = nullptr;
        counter = nullptr;
        layer = nullptr;
        grid = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // What the target hands to scripts, as the global "v".
    void pushAsV(const Target& target)
    {
        // Wraps the target in a native function and calls it from Lua, so the target takes the
        // same conversion as any value returned to a script. The lambda holds its own copy of the
        // target.
        Ovra::pushWrapper(m_state.get(), std::function<Target()>([target]() { return target; }));
        m_state->getGlobal("answer").popAssign();
        run("v = answer()");
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
    SmartPtr<Grid> grid;
    SmartPtr<SpriteExt> counter;
    SmartPtr<Object> stove;
    SmartPtr<Area> kitchen;
};

TEST_F(TargetTest, LuaValuesConvertByWhatTheyCarry)
{
    // A plain sprite is no target class: the conversion leaves the target as it started.
    SmartPtr<Ovra::Sprite> plain(new Ovra::Sprite());
    m_state->getGlobal("plain") = plain->getLuaObject();
    struct Case
    {
        // A Lua expression, evaluated afresh for its case.
        const char* value;
        Target::eTargetKind kind;
        bool valid;
        PointF at;
    };
    // A cell converts to its centre: (2, 1) gives 2 * 32 + 16 = 80 and 1 * 32 + 16 = 48. getNode
    // clamps, so (-4, 99) is cell (0, 7) with its centre at (16, 240). In a point table a missing
    // coordinate is 0, and an x that is no number gives way to the first array entry.
    const Case cases[] = {
        {"kitchen", Target::area, true, {96.0f, 96.0f}},
        {"stove", Target::object, true, {75.0f, 90.0f}},
        {"'stove'", Target::object, true, {75.0f, 90.0f}},
        // A sprite stands for its own position: the picture's, z included.
        {"counter", Target::sprite, true, {30.0f, 30.0f}},
        {"'counter'", Target::sprite, true, {30.0f, 30.0f}},
        {"'nobody'", Target::none, false, {}},
        {"grid:getNode(2, 1)", Target::gridNode, true, {80.0f, 48.0f}},
        {"{ __cpp = grid:getNode(-4, 99) }", Target::gridNode, true, {16.0f, 240.0f}},
        {"{ x = 12.5, y = 7 }", Target::point, true, {12.5f, 7.0f}},
        {"{ 12.5, 7 }", Target::point, true, {12.5f, 7.0f}},
        {"{ y = 3 }", Target::point, true, {0.0f, 3.0f}},
        {"{ x = 'left', 4, 5 }", Target::point, true, {4.0f, 5.0f}},
        {"plain", Target::sprite, false, {}},
        {"5", Target::none, false, {}},
        {"nil", Target::none, false, {}},
        {"true", Target::none, false, {}},
        {"print", Target::none, false, {}},
    };
    for (const Case& c : cases) {
        const Target target = Target::fromLua(eval(c.value));
        EXPECT_EQ(target.getKind(), c.kind) << c.value;
        EXPECT_EQ(target.isValid(), c.valid) << c.value;
        // Targets that are not valid still answer, with the origin.
        EXPECT_EQ(target.getWorldPos(), c.at) << c.value;
    }
    // Kind and position could match by chance, so these compare the very pointers the targets
    // carry.
    EXPECT_EQ(Target::fromLua(eval("counter")).getSprite(), counter.get());
    EXPECT_EQ(Target::fromLua(eval("kitchen")).getArea(), kitchen.get());
    EXPECT_EQ(Target::fromLua(eval("grid:getNode(2, 1)")).getGridNode(), grid->getNode(2, 1));

    // A native object of another class, or a pointer that is neither an object nor one of the
    // current grid's cells, leaves a target as it was.
    Target kept = Target::atPoint({1.0f, 2.0f});
    // The form with two arguments writes into an existing target, which makes a conversion that
    // changes nothing visible: kept has to remain the point (1, 2).
    Target::fromLua(eval("plain"), kept);
    int elsewhere = 0;
    // The second address lies within the grid's own node storage but is not that of a cell, so a
    // test of the range alone would wrongly accept it.
    for (void* pointer : {static_cast<void*>(&elsewhere), static_cast<void*>(&grid->nodes()[3].lockCount)}) {
        lua_pushlightuserdata(L(), pointer);
        Target::fromLua(Ovra::LuaVar(m_state.get(), -1), kept); // takes the value off the stack
    }
    EXPECT_EQ(kept.getKind(), Target::point);
    EXPECT_EQ(kept.getWorldPos(), (PointF{1.0f, 2.0f}));
}

TEST_F(TargetTest, NamesNeedALevelAndAreFoundBelowItsGameLayer)
{
    SmartPtr<SpriteExt> shelf(new SpriteExt(5.0f, 6.0f));
    shelf->setName("shelf");
    // Hung below the counter, not directly in the layer, so the search has to descend.
    counter->adoptChild(shelf.get());
    EXPECT_EQ(Target::fromLua(eval("'shelf'")).getSprite(), shelf.get());
    // The sprite still exists, held by shelf, but an obsolete one is no longer found by name.
    shelf->setObsolete(true);
    EXPECT_EQ(Target::fromLua(eval("'shelf'")).getKind(), Target::none);
    // The counter is still in the layer; only the way to it through the current level is gone.
    currentLevel = nullptr;
    EXPECT_EQ(Target::fromLua(eval("'counter'")).getKind(), Target::none);
}

TEST_F(TargetTest, DestroyedSpritesTableIsAPlainTable)
{
    {
        // The inner scope destroys the sprite while the global "gone" keeps its Lua table alive.
        SmartPtr<SpriteExt> gone(new SpriteExt(8.0f, 9.0f));
        m_state->getGlobal("gone") = gone->getLuaObject();
    }
    // Everything below depends on this: the pointer has been replaced by a string, so the
    // conversion finds no native object and reads the table as a point.
    ASSERT_TRUE(eval("gone.__cpp == '<deleted>'").toBool());
    Target target = Target::fromLua(eval("gone"));
    EXPECT_EQ(target.getKind(), Target::point);
    EXPECT_EQ(target.getWorldPos(), (PointF{0.0f, 0.0f}));
    // With the sprite gone these are ordinary table fields, and the next conversion reads them as
    // coordinates.
    run("gone.x = 4 gone.y = 6");
    target = Target::fromLua(eval("gone"));
    EXPECT_EQ(target.getKind(), Target::point);
    EXPECT_EQ(target.getWorldPos(), (PointF{4.0f, 6.0f}));
}

TEST_F(TargetTest, ObjectsAreWorkedAtTheirWorkTarget)
{
    for (const char* value : {"stove", "'stove'"}) {
        const Target target = Target::fromLua(eval(value));
        EXPECT_EQ(target.getKind(), Target::object) << value;
        EXPECT_TRUE(target.isValid()) << value;
        EXPECT_EQ(target.getObject(), stove.get()) << value;
        EXPECT_EQ(target.getSprite(), stove.get()) << value;
        // The work position, not the stove's location (70, 80).
        EXPECT_EQ(target.getWorldPos(), (PointF{75.0f, 90.0f})) << value;
        // The cell under (75, 90): both coordinates divided by 32 and cut off give 2.
        EXPECT_EQ(target.getGridNode(), grid->getNode(2, 2)) << value;
    }
    EXPECT_EQ(Target::ofSprite(counter.get()).getObject(), nullptr);
    // ofSprite picks the kind from the sprite itself, so a stove passed as a plain sprite still
    // becomes an object target.
    EXPECT_EQ(Target::ofSprite(stove.get()).getKind(), Target::object);
    // A null object makes an invalid target that can still be asked: it answers with the origin
    // and no cell.
    EXPECT_EQ(Target::ofObject(nullptr).isValid(), false);
    EXPECT_EQ(Target::ofObject(nullptr).getWorldPos(), PointF());
    EXPECT_EQ(Target::ofObject(nullptr).getGridNode(), nullptr);
}

TEST_F(TargetTest, ASpriteWorkedAtOrAStandInOfAnotherClassIsNoObjectOrQueueSpot)
{
    // Worked at, as an object is, and standing for a point, followed as a queue spot is.
    struct WorkedAtSprite : SpriteExt
    {
        // This answer alone makes ofSprite choose the object kind, although the class is not
        // derived from Object.
        bool isWorkedAt() const override { return true; }
    };
    struct FollowedStandIn : Ovra::BaseObject, Ovra::LuaObject, TargetStandIn
    {
        FollowedStandIn() { setLuaClass("LuaObject"); }
        Target standInTarget() const override { return Target::atPoint({5.0f, 6.0f}); }
        bool isFollowed() const override { return true; }
    };
    SmartPtr<WorkedAtSprite> worked(new WorkedAtSprite());
    const Target sprite = Target::ofSprite(worked.get());
    EXPECT_EQ(sprite.getKind(), Target::object);
    // The kind is not proof of the class: getObject gives null for a sprite that is no Object, so
    // callers have to check the pointer.
    EXPECT_EQ(sprite.getObject(), nullptr);

    auto standIn = std::make_shared<FollowedStandIn>();
    m_state->getGlobal("followed") = standIn->getLuaObject();
    const Target spot = Target::fromLua(eval("followed"));
    EXPECT_EQ(spot.getKind(), Target::queueSpot);
    // Null for the same reason, yet the position below still comes through standInTarget.
    EXPECT_EQ(spot.getQueueSpot(), nullptr);
    EXPECT_EQ(spot.getWorldPos(), (PointF{5.0f, 6.0f}));
    run("followed = nil");
}

TEST_F(TargetTest, ATargetLeadingBackToItselfEndsAtTheOrigin)
{
    struct Looping : Object
    {
        // The work target is the object again, so resolving it step by step would never finish
        // without a limit.
        Target getWorkTarget() const override { return Target::ofObject(const_cast<Looping*>(this)); }
    };
    SmartPtr<Looping> looping(new Looping());
    // Away from the origin, so the expected (0, 0) cannot be the object's own location.
    looping->setLocation(200.0f, 200.0f);
    const Target target = Target::ofObject(looping.get());
    EXPECT_EQ(target.getWorldPos(), PointF());
    // The origin counts as a real position here, so the cell under it is returned, not null.
    EXPECT_EQ(target.getGridNode(), grid->getNode(0, 0));
    EXPECT_EQ(target.getArea(), nullptr);
}

TEST_F(TargetTest, WorldPositionsRoundHalvesToEven)
{
    struct Case
    {
        PointF at;
        PointF rounded;
    };
    // 2.5 goes down to 2 while 3.5 goes up to 4, which neither rounding halves up nor rounding
    // them down would give. The third row shows that values beside a half go to the nearest whole
    // number, the last that whole numbers stay as they are.
    const Case cases[] = {
        {{2.5f, 3.5f}, {2.0f, 4.0f}},
        {{-2.5f, 0.5f}, {-2.0f, 0.0f}},
        {{2.49f, 3.51f}, {2.0f, 4.0f}},
        {{-7.0f, 1e6f}, {-7.0f, 1e6f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Target::atPoint(c.at).getRoundedWorldPos(), c.rounded) << c.at.x << "," << c.at.y;
}

TEST_F(TargetTest, QueuePositionsGiveTheirTargetAndSpotsFollowTheirPosition)
{
    auto atStove = std::make_shared<QueuePosition>(stove.get(), nullptr);
    auto atPoint = std::make_shared<QueuePosition>(PointF{5.0f, 6.0f}, nullptr);
    auto spot = std::make_shared<QueueSpot>(atStove, nullptr);
    // The link runs both ways: the spot received its position when constructed, and the position
    // is told its spot here.
    atStove->setSpot(spot);
    m_state->getGlobal("position") = atStove->getLuaObject();
    m_state->getGlobal("spot") = spot->getLuaObject();

    // A queue position is replaced by its own target during the conversion, so nothing of the
    // queue is left in the result.
    const Target held = Target::fromLua(eval("position"));
    EXPECT_EQ(held.getKind(), Target::object);
    EXPECT_EQ(held.getObject(), stove.get());

    // A spot stays in the target and is asked again on each call. The same waiting is therefore
    // used to the end of the test without another conversion.
    const Target waiting = Target::fromLua(eval("spot"));
    EXPECT_EQ(waiting.getKind(), Target::queueSpot);
    EXPECT_EQ(waiting.getQueueSpot(), spot.get());
    EXPECT_EQ(waiting.getWorldPos(), (PointF{75.0f, 90.0f}));
    EXPECT_EQ(waiting.getGridNode(), grid->getNode(2, 2));
    pushAsV(waiting);
    // The script receives what the spot leads to, here the stove's own table, and not the spot.
    EXPECT_TRUE(eval("v == stove").toBool());

    // Moved to another position, the spot leads there; without one, nowhere.
    spot->setQueuePosition(atPoint);
    EXPECT_EQ(waiting.getWorldPos(), (PointF{5.0f, 6.0f}));
    pushAsV(waiting);
    EXPECT_TRUE(eval("v.x == 5 and v.y == 6").toBool());
    // Drops the last owner of the position. The spot does not keep it alive and so leads nowhere,
    // but the target stays valid because the spot itself still exists.
    atPoint.reset();
    EXPECT_EQ(waiting.getWorldPos(), PointF());
    EXPECT_EQ(waiting.getGridNode(), nullptr);
    EXPECT_TRUE(waiting.isValid());
}

TEST_F(TargetTest, CellsAndAreasComeFromTheCurrentGrid)
{
    // A point outside the grid has no area, though the nearest edge cell is its node.
    const Target outside = Target::atPoint({-40.0f, 100.0f});
    // Row 100 / 32 = 3, and the column left of the grid is clamped to 0.
    EXPECT_EQ(outside.getGridNode(), grid->getNode(0, 3));
    EXPECT_EQ(outside.getArea(), nullptr);
    // 300 lies below the grid's 256, so row 9 is clamped to the last one, 7.
    EXPECT_EQ(Target::atPoint({100.0f, 300.0f}).getGridNode(), grid->getNode(3, 7));
    EXPECT_EQ(Target::atPoint({100.0f, 300.0f}).getArea(), nullptr);
    // Clamping needs a position to start from; a target without one has no cell at all.
    EXPECT_EQ(Target::nowhere().getGridNode(), nullptr);
    EXPECT_EQ(Target().getGridNode(), nullptr);

    // An area's world position takes the grid's offset off its centre; its node does not.
    SmartPtr<Grid> shifted(new Grid(10, 8, 32, 32, 1, 2));
    level->setGrid(shifted);
    const Target area = Target::ofArea(kitchen.get());
    // The offset of 1 column and 2 rows is (32, 64), and the centre (96, 96) less that is (64,
    // 32).
    EXPECT_EQ(area.getWorldPos(), (PointF{64.0f, 32.0f}));
    // Found from the centre as it stands: (96 + 32) / 32 = 4 and (96 + 64) / 32 = 5. The shifted
    // position (64, 32) would have led to cell (3, 3).
    EXPECT_EQ(area.getGridNode(), shifted->getNode(4, 5));
    EXPECT_EQ(area.getArea(), kitchen.get());
    const Target cell = Target::ofGridNode(shifted->getNode(1, 2));
    // The cell's centre in the grid is (48, 80); less the offset (32, 64) it is (16, 16).
    EXPECT_EQ(cell.getWorldPos(), (PointF{16.0f, 16.0f}));
    EXPECT_EQ(cell.getGridNode(), shifted->getNode(1, 2));
}

TEST_F(TargetTest, WithoutALevelOrGridPositionsNeedingOneAreTheOrigin)
{
    // Made while the level and grid are still in place, so the loop shows what existing targets
    // answer once those are gone.
    const Target targets[] = {Target::ofArea(kitchen.get()), Target::ofGridNode(grid->getNode(2, 1)),
                              Target::atPoint({40.0f, 50.0f}), Target::ofSprite(counter.get()),
                              Target::ofObject(stove.get())};
    // In the order of targets: the area and the cell need the grid for a position, the other three
    // carry their own.
    const PointF withoutGrid[] = {{}, {}, {40.0f, 50.0f}, {30.0f, 30.0f}, {75.0f, 90.0f}};
    // The steps add up: first the level loses its grid, then there is no current level either. The
    // answers have to be the same in both.
    for (int step = 0; step < 2; ++step) {
        if (step == 0)
            level->setGrid(nullptr);
        else
            currentLevel = nullptr;
        for (size_t i = 0; i < std::size(targets); ++i) {
            const Target& target = targets[i];
            EXPECT_EQ(target.getWorldPos(), withoutGrid[i]) << step << " " << i;
            // An area target returns the area it holds; the others would need the grid to look one
            // up.
            EXPECT_EQ(target.getArea(), target.getKind() == Target::area ? kitchen.get() : nullptr)
                << step << " " << i;
            // The fixture's grid member still owns the cells after the level has let go of them,
            // so the held pointer can be compared.
            EXPECT_EQ(target.getGridNode(),
                      target.getKind() == Target::gridNode ? grid->getNode(2, 1) : nullptr)
                << step << " " << i;
        }
    }
}

TEST_F(TargetTest, ScriptsSeeTheThingsTableOrAPlace)
{
    struct Case
    {
        Target target;
        // A Lua condition on the global "v", which pushAsV sets just before it is evaluated.
        const char* expected;
    };
    // Things with a Lua table of their own come back as that very table, and null ones as nil.
    // Points and areas become new tables of x and y, so an area does not survive the way through a
    // script as an area.
    const Case cases[] = {
        {Target::ofObject(stove.get()), "v == stove"},
        {Target::ofSprite(counter.get()), "v == counter"},
        {Target::ofSprite(nullptr), "v == nil"},
        {Target::ofObject(nullptr), "v == nil"},
        {Target::ofArea(nullptr), "v == nil"},
        {Target::nowhere(), "v == nil"},
        {Target::atPoint({3.5f, -2.0f}),
         "type(v) == 'table' and v.x == 3.5 and v.y == -2 and getmetatable(v) == nil"},
        // An area as its centre, without the grid's offset.
        {Target::ofArea(kitchen.get()), "type(v) == 'table' and v.x == 96 and v.y == 96 and v ~= kitchen"},
        {Target::ofGridNode(grid->getNode(3, 4)), "type(v) == 'table' and type(v.__cpp) == 'userdata'"},
    };
    for (const Case& c : cases) {
        pushAsV(c.target);
        EXPECT_TRUE(eval(c.expected).toBool()) << c.expected;
    }
    // A cell's table converts back to the cell.
    pushAsV(Target::ofGridNode(grid->getNode(3, 4)));
    // The table's __cpp carries the cell's address, which fromLua accepts because the cell belongs
    // to the current grid.
    EXPECT_EQ(Target::fromLua(eval("v")).getGridNode(), grid->getNode(3, 4));
}

} // namespace
} // namespace Cuv
