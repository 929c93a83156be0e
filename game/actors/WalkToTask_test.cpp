// Tests of the walk-to task: planning straight or by path finding, the distance of a frame,
// arriving exactly on the rounded target, the hero's walk statistics, the facing, the saved
// animation speed, queue spots and waiting in line, the start on the target, the finish in a
// queue, the debug drawing and the task system's own walk.
#include "actors/WalkToTask.h"

#include "lua/ObjectFactory.h"
#include "modifiers/ModifierHost.h"
#include "render/Graphics.h"
#include "render/RecordingRenderer.h"
#include "testing/DrawnEntries.h"
#include "testing/WalkTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Log = std::vector<std::string>;
using Ovra::PointF;
using Testing::Walker;

// The numbers below rest on the walker standing at (10, 10), on cells with a side of 20 px and on
// a walk speed of 120 px per second. A frame of 50 ms therefore covers 6 px where the cell's speed
// factor is 1.
class WalkToTaskTest : public Testing::WalkFixture
{};

// planPath asks the path finder when the rounded target is at least one cell side away. (22, 25.4)
// rounds to (22, 25), and the root of 12² + 15² is 19.2, so the walk goes straight. (22, 26) gives
// the root of 12² + 16², exactly 20, which already counts as far enough.
TEST_F(WalkToTaskTest, ShortWalksGoStraightAndOthersFindTheirWay)
{
    // From the centre of cell (0, 0); (22, 26) lies exactly one cell side away, diagonally, so
    // a found path turns a corner where the straight line has two points.
    struct Case
    {
        PointF to;
        bool straight;
        // Whether the path came from the path finder, told by its having more than two points.
        bool found;
    } const cases[] = {
        {{22.0f, 25.4f}, false, false}, // 19.2 px after rounding
        {{22.0f, 26.0f}, false, true},
        {{22.0f, 26.0f}, true, false},
        {{150.0f, 170.0f}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y << " straight " << c.straight);
        WalkToTask walk(Target::atPoint(c.to), walker);
        // planPath reads this key from the task's Lua table when it plans, so it has to be set
        // before the call.
        walk.getLuaMember("straight") = c.straight;
        walk.planPath();
        const Path& path = walk.getPath();
        ASSERT_GE(path.size(), 2);
        // The straight fallback holds exactly the start and the target, so a third point can come
        // from a found path alone.
        EXPECT_EQ(path.size() > 2, c.found);
        EXPECT_EQ(path.front(), (PointF{10.0f, 10.0f}));
        EXPECT_EQ(path.back(), Target::atPoint(c.to).getRoundedWorldPos());
    }

    // No way through: the straight line, whatever lies between.
    for (int row = 0; row < 10; ++row)
        grid->getNode(3, row)->lockCount = 1;
    // The locked column 3 lies between the walker and x = 150. The target is 140 px away, so the
    // finder is really asked; when it fails, planPath clears the path and puts in the two end
    // points.
    WalkToTask blocked(Target::atPoint({150.0f, 10.0f}), walker);
    blocked.planPath();
    EXPECT_EQ(blocked.getPath().size(), 2);
}

// Running the bundled script sets the global path settings. They must equal the defaults built
// into PathSettings, and a key in a character's own table must win over them.
TEST_F(WalkToTaskTest, TheBundledPathSettingsSmoothWalksAndCharactersMayDiffer)
{
    lua_State* L = m_state->interpreter();
    ASSERT_EQ(luaL_dofile(L, OVRA_SOURCE_DIR "/data/script/Application.lua"), 0);
    lua_pop(L, 1);
    // The walker's table has no path keys of its own yet, so this reads what the script has just
    // set.
    const PathSettings bundled = PathSettings::read(walker->getLuaObject());
    const PathSettings builtIn;
    EXPECT_EQ(bundled.doSlanting, builtIn.doSlanting);
    EXPECT_FLOAT_EQ(bundled.maxAxisDelta, builtIn.maxAxisDelta);
    EXPECT_FLOAT_EQ(bundled.maxPointDelta, builtIn.maxPointDelta);
    EXPECT_FLOAT_EQ(bundled.maxSlope, builtIn.maxSlope);
    EXPECT_EQ(bundled.doRounding, builtIn.doRounding);
    EXPECT_FLOAT_EQ(bundled.roundingRadius, builtIn.roundingRadius);
    EXPECT_FLOAT_EQ(bundled.anglePerArcPoint, builtIn.anglePerArcPoint);

    // Around a corner: rounded by the global settings, sharp for a character that says so.
    WalkToTask rounded(Target::atPoint({150.0f, 150.0f}), walker);
    // Smoothing happens inside planPath with the settings of that moment. This walk has to be
    // planned before doRounding is switched off on the character, or both paths would come out
    // sharp.
    rounded.planPath();
    run("c.doRounding = false");
    WalkToTask sharp(Target::atPoint({150.0f, 150.0f}), walker);
    sharp.planPath();
    EXPECT_GE(sharp.getPath().size(), 3);
    // Rounding replaces the corner by the points of an arc, so the rounded path is the longer
    // list.
    EXPECT_GT(rounded.getPath().size(), sharp.getPath().size());
    run("c.doRounding = nil");
    // The manifest's globals.
    run("pathSettings, defaultMusicVolume, defaultSoundVolume, additionalOverheadScale = nil "
        "musicFadeOut_slow, musicFadeDelay_slow, musicFadeIn_slow = nil "
        "musicFadeOut_quick, musicFadeDelay_quick, musicFadeIn_quick = nil");
}

// A step is speed times time times the factor of the cell the walker stands in before it moves:
// 120 * 0.05 * 1 = 6 px, and 3 px with a factor of 0.5.
TEST_F(WalkToTaskTest, AFrameWalksSpeedTimesTimeTimesTheCellsFactor)
{
    struct Case
    {
        float factor;
        float walked;
    } const cases[] = {{1.0f, 6.0f}, {0.5f, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        // The case before has moved the walker, so each case puts it back into cell (0, 0), whose
        // factor is being changed.
        walker->setX(10.0f);
        walker->setY(10.0f);
        grid->getNode(0, 0)->speedFactor = c.factor;
        const auto walk = startWalk(walker, Target::atPoint({15.0f, 180.0f}));
        EXPECT_EQ(walker->getState(), Character::StateWalking);
        EXPECT_EQ(walker->getDirection(), Character::Down);
        walker->updateTasks(50);
        // The way leads 5 px across and 170 px down, so the downward part of the step is the
        // walked length times 170 over the length of that slanted line.
        EXPECT_FLOAT_EQ(floorOf(walker).y - 10.0f, c.walked * 170.0f / std::hypot(5.0f, 170.0f));
        EXPECT_TRUE(walk->isMoving());
        // Cancelling runs taskCancel, which puts the walker back to idle, so the next case starts
        // without a walk under way.
        tasks->cancelAllTasksFor(walker, false);
        EXPECT_EQ(walker->getState(), Character::StateIdle);
    }
}

// The target rounds to (15, 10), 5 px away, while the frame covers 6 px. With 1 px left after the
// last segment, taskUpdate takes the target itself as the next point. checkArrival compares
// coordinates exactly, so a walk that stopped anywhere near the target would not end.
TEST_F(WalkToTaskTest, AnOvershootingFrameEndsExactlyOnTheRoundedTarget)
{
    walker->log.clear();
    const auto walk = startWalk(walker, Target::atPoint({15.4f, 10.5f}));
    EXPECT_EQ(walker->getDirection(), Character::Right);
    walker->updateTasks(50);
    EXPECT_EQ(floorOf(walker), (PointF{15.0f, 10.0f}));
    EXPECT_TRUE(walk->isFinished());
    EXPECT_EQ(walker->getCurrentTask(), nullptr);
    EXPECT_EQ(walker->getState(), Character::StateIdle);
    EXPECT_FALSE(walk->isMoving());
    // Not asked for the default look: the walk animation stays.
    EXPECT_EQ(walker->log, (Log{"walk", "finished"}));
}

// The sprite's y is the floor's y less the height, so on the path point (16, 10) it is set to 3
// with a z of 7. The floor stays at y = 10, and the next frame measures its way from there.
TEST_F(WalkToTaskTest, ARaisedCellLiftsTheCharacterWithoutMovingItsFloor)
{
    grid->getNode(0, 0)->height = 7;
    grid->getNode(1, 0)->height = 7;
    startWalk(walker, Target::atPoint({35.0f, 10.0f}));
    walker->updateTasks(50);
    EXPECT_FLOAT_EQ(walker->getZ(), 7.0f);
    EXPECT_EQ(floorOf(walker), (PointF{16.0f, 10.0f}));
    // After the first frame 19 px are left. Three more frames cover 18 of them and the fourth
    // reaches the target.
    EXPECT_EQ(walkOut(walker), 4);
    EXPECT_EQ(floorOf(walker), (PointF{35.0f, 10.0f}));
}

// taskUpdate hands the step to the level when the walker is the current hero and the frame is
// shorter than 200 ms. At 199 ms that is 23.88 px; at 200 ms the walker still moves, but nothing
// is added.
TEST_F(WalkToTaskTest, OnlyTheHerosFramesBelow200msCountAsWalked)
{
    struct Case
    {
        bool hero;
        int dt;
        bool counted;
    } const cases[] = {{true, 199, true}, {true, 200, false}, {false, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        level->heroWalked.clear();
        level->setHero(c.hero ? Ovra::SmartPtr<Character>(walker) : Ovra::SmartPtr<Character>());
        // The walker's y is left where the last case ended. The first two cases move it down by
        // 23.88 and 24 px, which keeps the target at y = 190 well out of reach.
        walker->setX(10.0f);
        startWalk(walker, Target::atPoint({10.0f, 190.0f}));
        walker->updateTasks(c.dt);
        // The start's frame of 0 ms counts, but walks nothing.
        std::vector<float> expected;
        // taskStart ends with taskUpdate(0), which reports a step of 0 px for the hero before the
        // frame under test.
        if (c.hero)
            expected.push_back(0.0f);
        if (c.counted)
            expected.push_back(120.0f * static_cast<float>(c.dt) / 1000.0f);
        ASSERT_EQ(level->heroWalked.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_FLOAT_EQ(level->heroWalked[i], expected[i]);
        tasks->cancelAllTasksFor(walker, false);
    }
}

// Left or right needs the across part to be strictly larger, so (3, 3) faces down and (4, 3)
// right. A zero dy counts as down, which also settles (0, 0).
TEST_F(WalkToTaskTest, TheFacingFollowsTheLargerCoordinateTiesGoingUpOrDown)
{
    struct Case
    {
        float dx, dy;
        int direction;
    } const cases[] = {
        {3, 3, Character::Down}, {3, -3, Character::Up},   {-3, 3, Character::Down},
        {-3, -3, Character::Up}, {4, 3, Character::Right}, {-4, 3, Character::Left},
        {0, 0, Character::Down}, {0, -1, Character::Up},   {0.5f, 0, Character::Right},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WalkToTask::directionFromDelta(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;

    // The start's step of nothing faces along the path.
    walker->setDirection(Character::Down);
    // The update of 0 ms leaves the walker in place, so its facing comes from the path's first
    // segment, 8 px to the left. The direction was set to down before, so the turn shows.
    startWalk(walker, Target::atPoint({2.0f, 10.0f}));
    EXPECT_EQ(walker->getDirection(), Character::Left);
}

// The first start finds no saved speed, stores 50 and sets 80. The second finds 50 already saved
// and just sets 90. Saving again would store 80, and the character's own speed would be lost.
TEST_F(WalkToTaskTest, TheFirstWalksAnimationSpeedIsTheOneSaved)
{
    run("c.animationWalkSpeed = 50");
    for (const double speed : {80.0, 90.0}) {
        auto walk = std::make_shared<WalkToTask>(Target::atPoint({100.0f, 10.0f}), walker);
        walk->getLuaMember("newAnimationWalkSpeed") = speed;
        tasks->startTask(walker, walk);
        EXPECT_EQ(eval("c.animationWalkSpeed").toNumber(), speed);
        EXPECT_EQ(eval("c.originalAnimationWalkSpeed").toNumber(), 50.0);
        tasks->cancelAllTasksFor(walker, false);
    }
    // Nothing, or nothing above 0, changes nothing.
    auto walk = std::make_shared<WalkToTask>(Target::atPoint({100.0f, 10.0f}), walker);
    // The speed has to be above 0 to be taken, so the 90 of the last walk, which cancelling does
    // not undo, stays.
    walk->getLuaMember("newAnimationWalkSpeed") = 0.0;
    tasks->startTask(walker, walk);
    EXPECT_EQ(eval("c.animationWalkSpeed").toNumber(), 90.0);
}

TEST_F(WalkToTaskTest, ScriptsMakeWalksByClassName)
{
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerSharedFactory("WalkToTask", std::make_shared<WalkToTask::_Factory>());
    // Modifier::fromLua finds the class through this host pointer. The factory lives on the test's
    // stack, so the pointer is cleared again before it could dangle.
    Ovra::modifierHost().objectFactory = &factory;
    const auto walk = std::dynamic_pointer_cast<WalkToTask>(Ovra::Modifier::fromLua(eval(
        "{ class = 'WalkToTask', target = { 60.4, 10 }, straight = 'true', playDefaultOnFinish = true }")));
    Ovra::modifierHost().objectFactory = nullptr;
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->getTarget().getRoundedWorldPos(), (PointF{60.0f, 10.0f}));
    EXPECT_TRUE(walk->getPlayDefaultOnFinish());
    m_state->getGlobal("w") = walk->getLuaObject();
    // Both keys go through the bound setters. Giving the character's table as the target makes the
    // walk follow that object instead of a point.
    run("w.target = c w.playDefaultOnFinish = false");
    EXPECT_EQ(walk->getTarget().getObject(), walker);
    EXPECT_TRUE(eval("w.playDefaultOnFinish == false").toBool());
    run("w = nil");
}

// (10.2, 9.7) rounds to (10, 10), the walker's own floor position, so checkArrival already holds
// in taskStart, which returns false before it plays the walk animation.
TEST_F(WalkToTaskTest, AWalkToWhereTheCharacterStandsIsCancelledAtStart)
{
    walker->log.clear();
    const auto walk = std::make_shared<WalkToTask>(Target::atPoint({10.2f, 9.7f}), walker);
    EXPECT_FALSE(tasks->startTask(walker, walk));
    EXPECT_TRUE(walk->isFinished());
    EXPECT_EQ(walker->getState(), Character::StateIdle);
    // The default animation comes from taskCancel. There is no "finished", since that is reported
    // by taskFinish, which does not run for a walk that failed to start.
    EXPECT_EQ(walker->log, (Log{"default"}));
    EXPECT_EQ(walker->getCurrentTask(), nullptr);

    // Neither does a walk without a character.
    const auto nobody = std::make_shared<WalkToTask>(Target::atPoint({50.0f, 50.0f}));
    EXPECT_FALSE(tasks->startTask(nullptr, nobody));
}

// taskFinish applies the default animation and directionOnFinish when the character holds no queue
// spot. In line the facing set on arrival has to stand, so the "up" asked for here is ignored.
TEST_F(WalkToTaskTest, AFinishedWalkTurnsAndRestsOnlyOutsideAQueue)
{
    makeQueue({{100.0f, 10.0f}}, true);
    for (const bool inQueue : {false, true}) {
        SCOPED_TRACE(inQueue);
        walker->setX(10.0f);
        walker->setY(10.0f);
        walker->log.clear();
        Target to = Target::atPoint({100.0f, 10.0f});
        if (inQueue) {
            // Taking the position also gives the walker its spot, which the target needs, so this
            // comes before the target is made.
            walker->setQueuePosition(position(0));
            to = Target::ofQueueSpot(walker->getQueueSpot().get());
        }
        auto walk = std::make_shared<WalkToTask>(to, walker);
        walk->setPlayDefaultOnFinish(true);
        walk->getLuaMember("directionOnFinish") = "up";
        tasks->startTask(walker, walk);
        EXPECT_GT(walkOut(walker), 0);
        EXPECT_EQ(floorOf(walker), (PointF{100.0f, 10.0f}));
        if (inQueue) {
            // Arriving at the spot faced down and rested; the finish adds nothing.
            EXPECT_EQ(walker->log, (Log{"toSpot 0", "walk", "default", "finished"}));
            EXPECT_EQ(walker->getDirection(), Character::Down);
            EXPECT_TRUE(walker->isQueueSpotOccupied());
        } else {
            EXPECT_EQ(walker->log, (Log{"walk", "default", "finished"}));
            EXPECT_EQ(walker->getDirection(), Character::Up);
        }
    }
    walker->resetQueueSpot();
}

// On arrival the walker has index 1 in a sorted queue, so checkArrival sets the waiting flag and
// returns false. From the next frame on, taskUpdate occupies the spot and returns before it moves
// anything.
TEST_F(WalkToTaskTest, BehindTheFrontOfASortedQueueTheWalkWaitsUntilTheQueueMovesIt)
{
    makeQueue({{100.0f, 10.0f}, {100.0f, 50.0f}}, true);
    Walker* front = queuedAt(0);
    walker->setQueuePosition(position(1));
    walker->log.clear();
    const auto walk = startWalk(walker, Target::ofQueueSpot(walker->getQueueSpot().get()));
    EXPECT_EQ(walker->log, (Log{"toSpot 1", "walk"}));
    // The straight distance is about 98 px and 40 frames cover up to 240, so the later frames are
    // spent waiting.
    for (int frame = 0; frame < 40; ++frame)
        walker->updateTasks(50);
    EXPECT_EQ(floorOf(walker), (PointF{100.0f, 50.0f}));
    EXPECT_EQ(walker->getCurrentTask(), walk);
    EXPECT_TRUE(walk->isWaitingInQueue());
    EXPECT_FALSE(walk->isMoving());
    EXPECT_EQ(walker->getDirection(), Character::Down);
    // It told the queue it is there, once.
    EXPECT_TRUE(walker->isQueueSpotOccupied());

    // The front leaves: the line closes up, the walk plans again without moving, then walks.
    walker->log.clear();
    front->resetQueueSpot();
    ASSERT_EQ(walker->getQueuePosition(), position(0));
    walker->updateTasks(50);
    // Planning again plays the animation before it reports the spot, the reverse of the order in
    // taskStart. The index is now 0, so the next arrival ends the walk.
    EXPECT_EQ(walker->log, (Log{"walk", "toSpot 0"}));
    EXPECT_EQ(floorOf(walker), (PointF{100.0f, 50.0f}));
    EXPECT_FALSE(walk->isWaitingInQueue());
    EXPECT_GT(walkOut(walker), 0);
    EXPECT_EQ(floorOf(walker), (PointF{100.0f, 10.0f}));
    EXPECT_TRUE(walk->isFinished());
}

// Waiting needs both an index other than 0 and auto sort. Without auto sort the walker occupies
// the second spot and the task is over.
TEST_F(WalkToTaskTest, InAQueueWithoutAutoSortAnySpotEndsTheWalk)
{
    makeQueue({{100.0f, 10.0f}, {100.0f, 50.0f}}, false);
    queuedAt(0);
    walker->setQueuePosition(position(1));
    const auto walk = startWalk(walker, Target::ofQueueSpot(walker->getQueueSpot().get()));
    EXPECT_GT(walkOut(walker), 0);
    EXPECT_EQ(floorOf(walker), (PointF{100.0f, 50.0f}));
    EXPECT_TRUE(walk->isFinished());
    EXPECT_EQ(walker->getDirection(), Character::Down);
}

TEST_F(WalkToTaskTest, StartingOnASpotBehindTheFrontTurnsDownAndWaitsInPlace)
{
    makeQueue({{100.0f, 10.0f}, {100.0f, 50.0f}}, true);
    Walker* front = queuedAt(0);
    Walker* second = queuedAt(1);
    second->setDirection(Character::Left);
    second->log.clear();
    const auto walk = startWalk(second, Target::ofQueueSpot(second->getQueueSpot().get()));
    // checkArrival runs first, plays the default animation and starts the waiting. It returns
    // false, so taskStart carries on as for a normal walk, which is why "walk" follows and the
    // state is walking although nobody moves.
    EXPECT_EQ(second->log, (Log{"toSpot 1", "default", "walk"}));
    EXPECT_EQ(second->getDirection(), Character::Down);
    EXPECT_EQ(second->getState(), Character::StateWalking);
    EXPECT_EQ(second->getCurrentTask(), walk);
    for (int frame = 0; frame < 5; ++frame)
        second->updateTasks(50);
    EXPECT_EQ(floorOf(second), (PointF{100.0f, 50.0f}));
    EXPECT_FALSE(walk->isFinished());

    front->resetQueueSpot();
    EXPECT_GT(walkOut(second), 0);
    EXPECT_EQ(floorOf(second), (PointF{100.0f, 10.0f}));
}

TEST_F(WalkToTaskTest, LosingTheSpotEndsTheWalkAndAHolderOfNoneArrivesAsAtAPoint)
{
    makeQueue({{100.0f, 10.0f}}, true);
    walker->setQueuePosition(position(0));
    // Held here so that the spot outlives the reset below and can still serve as the other
    // walker's target.
    const std::shared_ptr<QueueSpot> spot = walker->getQueueSpot();
    const auto walk = startWalk(walker, Target::ofQueueSpot(spot.get()));
    walker->updateTasks(50);
    walker->resetQueueSpot();
    // The walker's spot no longer matches the target's, so taskUpdate reports the end before it
    // takes a step, and the walker stays where the first frame left it.
    walker->updateTasks(50);
    EXPECT_TRUE(walk->isFinished());
    EXPECT_NE(floorOf(walker), (PointF{100.0f, 10.0f}));

    // Standing on a spot it does not hold: the walk is over at once, as at a point.
    Walker* other = makeWalker(100.0f, 10.0f);
    const auto onSpot = std::make_shared<WalkToTask>(Target::ofQueueSpot(spot.get()), other);
    EXPECT_FALSE(tasks->startTask(other, onSpot));
    EXPECT_EQ(other->getState(), Character::StateIdle);
}

// The leaving state makes taskStart give up the spot. It compares the spot with the target before
// the reset, as the walker holds none afterwards, then sets the target to nowhere and refuses to
// start.
TEST_F(WalkToTaskTest, ALeavingWalkerDoesNotWalkToTheSpotItGivesUp)
{
    makeQueue({{100.0f, 10.0f}}, true);
    walker->setQueuePosition(position(0));
    walker->setState(Character::StateLeaving);
    const auto walk = std::make_shared<WalkToTask>(Target::ofQueueSpot(walker->getQueueSpot().get()), walker);
    EXPECT_FALSE(tasks->startTask(walker, walk));
    EXPECT_TRUE(walk->isFinished());
    EXPECT_EQ(walker->getQueueSpot(), nullptr);
    EXPECT_EQ(floorOf(walker), (PointF{10.0f, 10.0f}));
}

TEST_F(WalkToTaskTest, TheTargetMovingMakesTheWalkPlanAgain)
{
    // A plain sprite is walked to where it stands (an object, to where it is worked at).
    Ovra::SmartPtr<SpriteExt> goal(new SpriteExt());
    level->addChild(goal);
    goal->setX(100.0f);
    goal->setY(10.0f);
    const auto walk = startWalk(walker, Target::ofSprite(goal.get()));
    walker->updateTasks(50);
    walker->log.clear();
    goal->setY(110.0f);
    // The changed target position makes taskUpdate plan from (16, 10) and set the walked distance
    // back to 0. Unlike a moved queue spot, this does not cost a frame: the walker moves on at
    // once.
    walker->updateTasks(50);
    // The animation starts again and the path now starts where the character stood.
    EXPECT_EQ(walker->log, (Log{"walk"}));
    EXPECT_EQ(walk->getPath().front(), (PointF{16.0f, 10.0f}));
    EXPECT_GT(walkOut(walker), 0);
    EXPECT_EQ(floorOf(walker), (PointF{100.0f, 110.0f}));
}

TEST_F(WalkToTaskTest, ThePathIsDrawnOnlyWhileTheWalkMoves)
{
    auto renderer = std::make_shared<Ovra::RecordingRenderer>();
    ASSERT_EQ(renderer->init(), 0);
    const std::shared_ptr<Ovra::Graphics> g = renderer->getScreenGraphics();
    const auto draw = [&](const WalkToTask& walk) {
        renderer->draws.clear();
        EXPECT_TRUE(g->beginFrame());
        walk.drawPath(*g);
        g->endFrame();
        return Ovra::Testing::drawnEntries(*renderer, Ovra::Testing::Drawn::Lines);
    };

    auto walk = std::make_shared<WalkToTask>(Target::atPoint({60.0f, 10.0f}), walker);
    walk->planPath();
    // The path is already planned, but drawPath asks for the moving flag, which is first set by an
    // update.
    EXPECT_TRUE(draw(*walk).empty()) << "not started";
    tasks->startTask(walker, walk);
    walker->updateTasks(50);
    // Black, then white one pixel down and right, from one entry of line segments.
    const auto lines = draw(*walk);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].vertexCount, 4);
    Ovra::VertexBuffer& vb = *renderer->getVertexBuffer();
    ASSERT_TRUE(vb.lock(Ovra::Lockable::LockRead));
    const Ovra::BatchVertex* v = vb.vertices() + lines[0].firstVertex;
    // The path has one segment, drawn as two lines of two vertices: the black one on the path, the
    // white one shifted by (1, 1).
    const float expected[4][2] = {{10, 10}, {60, 10}, {11, 11}, {61, 11}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].color, i < 2 ? Ovra::Color::Black.packed : Ovra::Color::White.packed) << i;
    }
    vb.unlock();
    walkOut(walker);
    // The path still holds its points after the arrival; the cleared moving flag is what keeps it
    // from being drawn.
    EXPECT_TRUE(draw(*walk).empty());
}

// The walker stands 60 px from the desk's work position. The task system therefore runs a walk of
// its own first and keeps the work pending until the walk is over.
TEST_F(WalkToTaskTest, TheTaskSystemWalksToWorkElsewhereThenStartsIt)
{
    // The level's own walk, as a level made afresh has it.
    tasks->setWalkFactory(TaskSystem::defaultWalkFactory());
    Ovra::SmartPtr<Object> desk(new Object());
    level->addChild(desk);
    desk->setup(eval("{ workPos = { 70, 10 } }"));
    auto work = std::make_shared<WorkTask>();
    work->setWorkObject(desk.get());
    work->setDuration(-1);
    walker->addTask(work);
    walker->updateTasks(16);
    const std::shared_ptr<Task> first = walker->getCurrentTask();
    const auto* walk = dynamic_cast<WalkToTask*>(first.get());
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->getPlayDefaultOnFinish());
    EXPECT_TRUE(tasks->isWalk(first.get()));
    EXPECT_EQ(tasks->getPendingTasks().size(), 1);

    // At 6 px a frame the way takes about ten frames; the limit of 40 ends the loop if the work
    // does not start.
    for (int frame = 0; frame < 40 && walker->getCurrentTask() != work; ++frame)
        walker->updateTasks(50);
    EXPECT_EQ(walker->getCurrentTask(), work);
    EXPECT_EQ(floorOf(walker), (PointF{70.0f, 10.0f}));
    EXPECT_TRUE(first->isFinished());
    EXPECT_EQ(walker->getState(), Character::StateIdle);
}

} // namespace
} // namespace Cuv
