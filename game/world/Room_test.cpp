// Tests of rooms: the blackout rectangles computed from the floor (raised, grown by half a
// cell, overlaps cut away, neighbours merged) or given, the blackout sprites and the room's
// visibility (also faded by the visibility modifier), entrances and exits, the raised centre,
// and the queues of the desks a room names.
#include "world/Room.h"

#include "lua/ObjectFactory.h"
#include "modifiers/ModifierVisibility.h"
#include "testing/LevelTesting.h"
#include "testing/ModifierTesting.h"
#include "world/Grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::RectF;
using Ovra::SmartPtr;
using Rects = Ovra::OvVector<RectF>;

// Gives each test a current level whose grid has cells of 32 by 32, so computed blackouts grow by
// 16 on every side, and a bare sprite as the parent that adopts them. Rooms are made from Lua
// descriptions, so a test can check the same room from C++ and from scripts.
class RoomTest : public Ovra::Testing::ModifierFixture
{
protected:
    void SetUp() override
    {
        ModifierFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Room::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
        level->setGrid(SmartPtr<Grid>(new Grid(20, 20, 32, 32)));
        gameLayer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(gameLayer);
        parent = SmartPtr<Ovra::Sprite>(new Ovra::Sprite());
    }
    void TearDown() override
    {
        // The script's hold on the last room goes first, then the rooms, the parent and the level,
        // all before the base fixture is torn down. currentLevel is cleared too, so the level does
        // not outlive the test through it.
        run("r = nil");
        rooms.clear();
        parent = nullptr;
        gameLayer = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        ModifierFixture::TearDown();
    }

    // A room set up from the description, also the Lua global "r".
    Room* make(const char* desc)
    {
        SmartPtr<Room> room(new Room());
        // The list keeps the room alive behind the plain pointer that is returned. A second make
        // moves "r" to the new room, while the earlier one stays valid.
        rooms.push_back(room);
        room->setup(eval(desc));
        m_state->getGlobal("r") = room->getLuaObject();
        return room.get();
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> gameLayer;
    SmartPtr<Ovra::Sprite> parent;
    std::vector<SmartPtr<Room>> rooms;
};

TEST_F(RoomTest, TheFloorRaisedAndGrownByHalfACellGivesTheBlackouts)
{
    Room* room = make("{ name = 'hall', roomHeight = 50, areas = { { 0, 100, 200, 100 } } }");
    EXPECT_FLOAT_EQ(room->getRoomHeight(), 50.0f);
    // The wall height takes y from 100 to 50 and the height from 100 to 150; 16 more on each side
    // then gives -16, 34, 232 and 182.
    EXPECT_EQ(room->getBlackoutRects(), (Rects{{-16, 34, 232, 182}}));
    // The area's centre (100, 150), raised by half the wall height.
    EXPECT_EQ(room->getCenter(), (PointF{100, 125}));
    EXPECT_TRUE(eval("r.center.x == 100 and r.center.y == 125").toBool());

    // Without a grid the floor is only raised.
    level->setGrid(nullptr);
    room = make("{ roomHeight = 50, areas = { { 0, 100, 200, 100 } } }");
    EXPECT_EQ(room->getBlackoutRects(), (Rects{{0, 50, 200, 150}}));
}

TEST_F(RoomTest, OverlapsAreCutAwayAndNeighboursMerged)
{
    struct Case
    {
        const char* what;
        Rects in;
        Rects out;
    };
    // The comparison is ordered, so each result also fixes which rectangle survives and where new
    // pieces land. In the overlapping corner the cut-off strip {50, 0, 50, 100} is split again
    // against the second rectangle, leaving {50, 0, 50, 50} at the end of the list. In the
    // same-corner cases the split gives three parts, and the merge then joins the appended piece
    // to the first rectangle's remainder, so the first entry disappears and the grown piece stands
    // last. A lone rectangle without area stays because there is no pair to look at.
    const Case cases[] = {
        {"overlapping corner",
         {{0, 0, 100, 100}, {50, 50, 100, 100}},
         {{0, 0, 50, 100}, {50, 50, 100, 100}, {50, 0, 50, 50}}},
        {"shared edge, one above the other", {{0, 0, 100, 50}, {0, 50, 100, 50}}, {{0, 0, 100, 100}}},
        {"shared edge, the second first", {{0, 50, 100, 50}, {0, 0, 100, 50}}, {{0, 0, 100, 100}}},
        {"shared edge, side by side", {{100, 0, 50, 80}, {0, 0, 100, 80}}, {{0, 0, 150, 80}}},
        {"contained", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
        {"containing", {{10, 10, 20, 20}, {0, 0, 100, 100}}, {{0, 0, 100, 100}}},
        {"equal", {{0, 0, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {"zero width", {{0, 0, 0, 100}, {200, 0, 10, 10}}, {{200, 0, 10, 10}}},
        {"zero height second", {{200, 0, 10, 10}, {0, 0, 10, 0}}, {{200, 0, 10, 10}}},
        {"lone zero width", {{0, 0, 0, 100}}, {{0, 0, 0, 100}}},
        {"touching corners only", {{0, 0, 10, 10}, {10, 10, 10, 10}}, {{0, 0, 10, 10}, {10, 10, 10, 10}}},
        {"same corner, second wider", {{0, 0, 50, 100}, {0, 0, 100, 50}}, {{50, 0, 50, 50}, {0, 0, 50, 100}}},
        {"same corner, first wider", {{0, 0, 100, 50}, {0, 0, 50, 100}}, {{0, 50, 50, 50}, {0, 0, 100, 50}}},
    };
    for (const Case& c : cases) {
        // A copy, because separateBlackouts works in place.
        Rects rects = c.in;
        Room::separateBlackouts(rects);
        EXPECT_EQ(rects, c.out) << c.what;
    }
}

TEST_F(RoomTest, GivenBlackoutsReplaceTheComputedOnes)
{
    // An empty list is still a table, so it counts as given and the floor is not used.
    EXPECT_TRUE(make("{ blackouts = {}, areas = { { 0, 0, 10, 10 } } }")->getBlackoutRects().empty());
    EXPECT_EQ(make("{ areas = { { 0, 0, 10, 10 } } }")->getBlackoutRects(), (Rects{{-16, -16, 42, 42}}));
    // Read by the rectangle rule, kept as given even when they overlap.
    Room* room = make("{ blackouts = { { 1, 2, 3, 4 }, { x = 0, y = 0, w = 10, h = 10 }, 'no' } }");
    EXPECT_EQ(room->getBlackoutRects(), (Rects{{1, 2, 3, 4}, {0, 0, 10, 10}, {0, 0, 0, 0}}));
}

TEST_F(RoomTest, BlackoutSpritesShowWhatTheVisibilityHides)
{
    Room* room = make("{ name = 'hall', blackouts = { { 0, 0, 10, 20 }, { 10, 0, 30, 40 } } }");
    SmartPtr<Ovra::Sprite> before(new Ovra::Sprite());
    parent->adoptChild(before.get());
    room->createBlackouts(parent.get());
    // An assertion, since the next lines index the second sprite.
    ASSERT_EQ(room->getBlackouts().size(), 2);
    // The second rectangle's sprite is adopted last, which makes it the parent's last child.
    Ovra::Sprite* blackout = room->getBlackouts()[1].get();
    EXPECT_EQ(parent->getLastChild(), blackout) << "in front of what the parent holds";
    EXPECT_EQ(blackout->getName(), "BLACKOUT_hall");
    EXPECT_EQ(blackout->getLocation(), (PointF{10, 0}));
    EXPECT_EQ(blackout->getSize(), (PointF{30, 40}));
    EXPECT_EQ(blackout->getDrawStyle(), Ovra::GraphicsSettings::DrawColor);
    EXPECT_EQ(blackout->getColor().packed, Ovra::Color::Black.packed);
    EXPECT_FLOAT_EQ(blackout->getAlpha(), 1.0f);

    struct Case
    {
        float visibility;
        float alpha;
        bool shown;
    };
    const Case cases[] = {{1.0f, 0.0f, false}, {0.2f, 0.8f, true}, {0.0f, 1.0f, true}, {0.5f, 0.5f, true}};
    for (const Case& c : cases) {
        room->setVisibility(c.visibility);
        EXPECT_FLOAT_EQ(room->getVisibility(), c.visibility);
        // Lua holds the float widened to a double, and 0.2f widened is not the double 0.2, so the
        // expected value is cast the same way.
        EXPECT_TRUE(eval("r.visibility").toNumber() == static_cast<double>(c.visibility));
        for (const SmartPtr<Ovra::Sprite>& sprite : room->getBlackouts()) {
            EXPECT_FLOAT_EQ(sprite->getAlpha(), c.alpha) << c.visibility;
            EXPECT_EQ(sprite->isVisible(), c.shown) << c.visibility;
        }
    }
    room->setRoomVisible(false);
    EXPECT_FLOAT_EQ(room->getVisibility(), 0.2f);
    room->setRoomVisible(true);
    EXPECT_FLOAT_EQ(room->getVisibility(), 1.0f);

    // New sprites replace the old, which leave the tree; the rectangles stay.
    SmartPtr<Ovra::Sprite> old = room->getBlackouts()[0];
    // The test's own reference keeps the old sprite alive, so its flag can be read after the room
    // has let go of it.
    room->createBlackouts(parent.get());
    EXPECT_TRUE(old->isObsolete());
    room->removeBlackouts();
    EXPECT_TRUE(room->getBlackouts().empty());
    EXPECT_EQ(room->getBlackoutRects().size(), 2);
    room->createBlackouts(nullptr);
    EXPECT_TRUE(room->getBlackouts().empty());

    // A room that goes takes its blackouts out of the tree.
    room->createBlackouts(parent.get());
    SmartPtr<Ovra::Sprite> kept = room->getBlackouts()[0];
    // Both holds on the room, the script's and the list's, have to go before its destructor can
    // run.
    run("r = nil");
    rooms.clear();
    EXPECT_TRUE(kept->isObsolete());
    EXPECT_FALSE(before->isObsolete());
}

TEST_F(RoomTest, TheVisibilityFadeDrivesTheBlackouts)
{
    Room* room = make("{ blackouts = { { 0, 0, 10, 10 } } }");
    room->createBlackouts(parent.get());
    room->setRoomVisible(false);
    // Only the target 1 is passed; the start is the room's own visibility, which
    // setRoomVisible(false) has just set to 0.2.
    auto fade = std::make_shared<Ovra::ModifierVisibility>(100, SmartPtr<Ovra::GameNode>(room), 1.0f);
    m_tree->atEnd(fade);
    step(50);
    EXPECT_FLOAT_EQ(fade->getStartVisibility(), 0.2f);
    // Halfway through the 100: 0.2 + 0.8 * 0.5 = 0.6, which leaves the blackout at alpha 0.4.
    EXPECT_FLOAT_EQ(room->getVisibility(), 0.6f);
    EXPECT_FLOAT_EQ(room->getBlackouts()[0]->getAlpha(), 0.4f);
    EXPECT_TRUE(room->getBlackouts()[0]->isVisible());
    // This brings the total to 110, past the end, and the visibility must stop at exactly 1 for
    // the blackout to hide.
    step(60);
    EXPECT_FLOAT_EQ(room->getVisibility(), 1.0f);
    EXPECT_FALSE(room->getBlackouts()[0]->isVisible());
}

TEST_F(RoomTest, EntrancesAndExitsArePointsInDescriptionOrder)
{
    Room* empty = make("{}");
    EXPECT_EQ(empty->getFirstExit(), (PointF{0, 0}));
    EXPECT_TRUE(eval("r.entrance.x == 0 and r.entrance.y == 0 and r.exit.x == 0 and r.exit.y == 0").toBool());
    EXPECT_TRUE(
        eval("type(r.entrances) == 'table' and next(r.entrances) == nil and next(r.exits) == nil").toBool());

    Room* room =
        make("{ entranceList = { { 1, 2 }, { x = 3, y = 4 } }, exitList = { { x = 5, 6 }, 'none' } }");
    EXPECT_EQ(room->getEntrances(), (Ovra::OvVector<PointF>{{1, 2}, {3, 4}}));
    // In { x = 5, 6 } the 6 is [1], a second spelling of x, so y stays 0. The string is no point
    // but keeps its place as (0, 0).
    EXPECT_EQ(room->getExits(), (Ovra::OvVector<PointF>{{5, 0}, {0, 0}}));
    EXPECT_EQ(room->getFirstExit(), (PointF{5, 0}));
    EXPECT_TRUE(eval("r.entrance.x == 1 and r.entrance.y == 2 and r.exit.x == 5").toBool());
    EXPECT_TRUE(eval("#r.entrances == 2 and r.entrances[2].x == 3 and r.entrances[2].y == 4").toBool());
    // Each read builds a new table, so two reads never compare equal and a script that changes one
    // does not change the room.
    EXPECT_TRUE(eval("#r.exits == 2 and r.exits[1].x == 5 and r.entrances ~= r.entrances").toBool());
    // Read-only from scripts.
    run("pcall(function() r.entrance = { 9, 9 } end)");
    // The pcall lets the test go on even if the assignment raises an error; what counts is that
    // the room's point is unchanged.
    EXPECT_EQ(room->getEntrances()[0], (PointF{1, 2}));
}

TEST_F(RoomTest, WithoutADeskToFindEveryQueueIsNone)
{
    // Desks and their queues are the kitchen's (kitchen/RoomQueues_test.cpp tries them).
    Room* room = make("{ queueIn = 'front', queueOut = 'till' }");
    EXPECT_EQ(room->getQueueInName(), "front");
    EXPECT_EQ(room->getQueueOutName(), "till");
    EXPECT_EQ(room->queueIn(), nullptr);
    EXPECT_EQ(room->queueOut(), nullptr);
    EXPECT_TRUE(eval("r.queueIn == nil and r.queueOut == nil and r:queue('front') == nil").toBool());
    // With both queues null, init must not be called, as nothing here has filled it in.
    run("r:onLevelInitialized()");
}

TEST_F(RoomTest, ScriptsMakeRoomsByClassName)
{
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerFactory("Room", std::make_shared<Room::_Factory>());
    SmartPtr<Room> room = factory.createAs<Room>(
        eval("{ class = 'Room', areaId = 3, roomHeight = 20, areas = { { 0, 0, 64, 64 } } }"));
    ASSERT_TRUE(room);
    EXPECT_EQ(room->getAreaId(), 3);
    // The height of 20 reaches the room before the blackouts are computed: the floor becomes {0,
    // -20, 64, 84} and then grows by 16 on each side.
    EXPECT_EQ(room->getBlackoutRects(), (Rects{{-16, -36, 96, 116}}));
    m_state->getGlobal("made") = room->getLuaObject();
    EXPECT_TRUE(
        eval("getmetatable(made) == getClass('Room') and getClass('Room').__parent == getClass('Area')")
            .toBool());
    // TearDown clears only "r", so this global has to be dropped here.
    run("made = nil");
}

} // namespace
} // namespace Cuv
