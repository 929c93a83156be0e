// WalkToTask: planning, starting, the per-frame movement along the path, the arrival rule
// with its queue waiting, finishing, cancelling and the debug drawing.
#include "actors/WalkToTask.h"

#include "actors/Character.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "render/Graphics.h"
#include "sprites/Animation.h"
#include "world/Grid.h"
#include "world/GridNodeLock.h"
#include "world/Level.h"
#include "world/PathFinder.h"

#include <algorithm>
#include <cmath>

namespace Cuv {

namespace {

// Frames this long or longer are hitches, not walking: the statistics skip them.
constexpr int kLongestCountedFrame = 200;

// The index of the character's queue position within its line; -1 for none.
int lineIndexOf(const Character* character)
{
    const std::shared_ptr<QueuePosition> position = character->getQueuePosition();
    const Queue* queue = position ? position->getQueue() : nullptr;
    return queue ? queue->indexInLine(position.get()) : -1;
}

float distance(const Ovra::PointF& a, const Ovra::PointF& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

WalkToTask::WalkToTask()
{
    setLuaClass("WalkToTask");
}

WalkToTask::WalkToTask(const Target& target) : WalkToTask()
{
    m_target = target;
}

WalkToTask::WalkToTask(const Target& target, Actor* actor) : Task(actor), m_target(target)
{
    setLuaClass("WalkToTask");
}

WalkToTask::~WalkToTask() = default;

Character* WalkToTask::character() const
{
    return dynamic_cast<Character*>(getActor());
}

void WalkToTask::playWalkAnimation(Character* character)
{
    character->playNamedAnimation("walk", -1, Animation::Stay, Animation::noFrameTime, false);
}

void WalkToTask::planPath()
{
    m_path.clear();
    if (Actor* actor = getActor()) {
        m_startPoint = actor->getFloorPosition();
        const Ovra::PointF to = m_target.getRoundedWorldPos();
        m_lastTargetPosition = to;
        // Without a grid there is nothing to search: the walk goes straight.
        Grid* grid = currentGrid();
        const bool straight = getLuaMember("straight").parseBool();
        if (!straight && grid) {
            const float cell = static_cast<float>(std::min(grid->getCellWidth(), grid->getCellHeight()));
            if (distance(m_startPoint, to) >= cell) {
                PathFinderAStar finder;
                if (m_path.find(finder, currentLevel.get(), Target::atPoint(m_startPoint), m_target))
                    m_path.smooth(actor->getLuaObject());
                else
                    m_path.clear();
            }
        }
    }
    if (m_path.size() < 2) {
        m_path.clear();
        m_path.pushBack(m_startPoint);
        m_path.pushBack(m_target.getRoundedWorldPos());
    }
}

bool WalkToTask::taskStart()
{
    m_moving = false;
    Character* walker = character();
    if (!walker)
        return false;
    // Callbacks may drop the last hold on the character.
    const Ovra::SmartPtr<Character> keep(walker);
    walker->prepareForWalk();
    if (walker->shouldLeaveQueue()) {
        // A walk to the very spot being given up has nowhere left to go: the spot dies with
        // the reset, and the target would point at it.
        const bool toOwnSpot = m_target.getKind() == Target::queueSpot && walker->getQueueSpot() &&
                               m_target.getQueueSpot() == walker->getQueueSpot().get();
        walker->resetQueueSpot();
        if (toOwnSpot) {
            m_target = Target::nowhere();
            return false;
        }
    }
    if (m_target.getKind() == Target::queueSpot) {
        m_waitingInQueue = false;
        if (walker->getQueuePosition())
            walker->onWalkToQueueSpot(lineIndexOf(walker));
    }
    planPath();
    if (checkArrival(m_startPoint))
        return false;
    Ovra::LuaVar table = walker->getLuaObject();
    const double animationSpeed = getLuaMember("newAnimationWalkSpeed").toLuaVar().convertToNumber();
    if (animationSpeed > 0.0) {
        // Only the first walk saves the speed: a second one would save its own.
        if (Ovra::LuaTableRef(table, "originalAnimationWalkSpeed").toLuaVar().isNil())
            Ovra::LuaTableRef(table, "originalAnimationWalkSpeed") =
                Ovra::LuaTableRef(table, "animationWalkSpeed").toLuaVar();
        Ovra::LuaTableRef(table, "animationWalkSpeed") = animationSpeed;
    }
    if (walker->getDoWalkToLock())
        walker->setPositionLock(m_target);
    walker->setState(Character::StateWalking);
    playWalkAnimation(walker);
    // Faces the way before the first frame moves.
    taskUpdate(0);
    return true;
}

bool WalkToTask::taskUpdate(int dt)
{
    m_moving = false;
    Character* walker = character();
    if (!walker)
        return true;
    const bool toSpot = m_target.getKind() == Target::queueSpot;
    if (toSpot && walker->getQueueSpot().get() != m_target.getQueueSpot())
        return true;

    const Ovra::PointF to = m_target.getRoundedWorldPos();
    if (to.x != m_lastTargetPosition.x || to.y != m_lastTargetPosition.y) {
        playWalkAnimation(walker);
        planPath();
        m_pathDistance = 0.0f;
        if (toSpot) {
            // The queue moved the spot: set off in the next frame.
            m_waitingInQueue = false;
            walker->onWalkToQueueSpot(lineIndexOf(walker));
            return false;
        }
    }
    if (m_waitingInQueue) {
        walker->occupyQueueSpot();
        return false;
    }

    m_moving = true;
    const Ovra::PointF before = walker->getFloorPosition();
    Grid* grid = currentGrid();
    float step = walker->curWalkSpeed() * static_cast<float>(dt) / 1000.0f;
    if (const GridNode* node = grid ? grid->getNodeAt(before) : nullptr)
        step *= node->speedFactor;
    m_pathDistance += step;

    // The point at arc length m_pathDistance; past the end, the target itself.
    const int points = m_path.size();
    Ovra::PointF next = to;
    float rest = m_pathDistance;
    int segment = 0;
    while (rest > 0.0f && segment + 1 < points) {
        const float length = distance(m_path[segment], m_path[segment + 1]);
        if (length >= rest)
            break;
        rest -= length;
        ++segment;
    }
    if (segment + 1 < points) {
        const float length = distance(m_path[segment], m_path[segment + 1]);
        next = rest > 0.0f ? m_path[segment] + (m_path[segment + 1] - m_path[segment]) * (rest / length)
                           : m_path[segment];
    }

    // The sprite's y is the drawn one, which its height lifts: with the height set first the
    // floor lands on the path, so the walk is not thrown off on raised cells.
    const float z = grid ? grid->getHeightAt(next.x, next.y) : 0.0f;
    walker->setZ(z);
    walker->setXYZ(next.x, next.y - z, z);

    Ovra::PointF facing = next - before;
    if (facing.x == 0.0f && facing.y == 0.0f && points >= 2) {
        const int from = segment + 1 < points ? segment : points - 2;
        facing = m_path[from + 1] - m_path[from];
    }
    walker->setDirection(directionFromDelta(facing.x, facing.y));

    if (walker == Level::getCurrentHero() && dt < kLongestCountedFrame && currentLevel)
        currentLevel->addHeroWalkDistance(step);
    return checkArrival(next);
}

int WalkToTask::directionFromDelta(float dx, float dy)
{
    if (std::fabs(dy) < std::fabs(dx))
        return dx >= 0.0f ? Character::Right : Character::Left;
    return dy >= 0.0f ? Character::Down : Character::Up;
}

bool WalkToTask::checkArrival(const Ovra::PointF& position)
{
    // Exact: the last step lands on the rounded target itself.
    const Ovra::PointF to = m_target.getRoundedWorldPos();
    if (position.x != to.x || position.y != to.y)
        return false;
    Character* walker = character();
    if (!walker)
        return true;
    // A character standing on a spot it does not hold arrives as at a point.
    if (m_target.getKind() == Target::queueSpot && walker->getQueueSpot()) {
        const std::shared_ptr<QueuePosition> position = walker->getQueuePosition();
        const int index = lineIndexOf(walker);
        walker->resetToDefaultAnimation(index);
        const Queue* queue = position ? position->getQueue() : nullptr;
        if (index != 0 && queue && queue->getAutoSort()) {
            m_waitingInQueue = true;
            return false;
        }
        walker->occupyQueueSpot();
        m_moving = false;
        return true;
    }
    walker->setState(Character::StateIdle);
    m_moving = false;
    return true;
}

void WalkToTask::taskFinish()
{
    m_moving = false;
    Character* walker = character();
    if (!walker)
        return;
    const Ovra::SmartPtr<Character> keep(walker);
    // In line the queue decides how the character stands.
    if (!walker->getQueueSpot()) {
        if (m_playDefaultOnFinish)
            walker->playAnimation(Animation(walker->getDefaultAnimation()));
        const int direction = getLuaObject().readEnumIndex("directionOnFinish", Character::directionNames);
        if (direction >= 0)
            walker->setDirection(direction);
    }
    walker->onWalkFinished(m_target);
}

void WalkToTask::taskCancel()
{
    m_moving = false;
    Character* walker = character();
    if (!walker)
        return;
    const Ovra::SmartPtr<Character> keep(walker);
    walker->setState(Character::StateIdle);
    walker->playAnimation(Animation(walker->getDefaultAnimation()));
}

void WalkToTask::drawPath(Ovra::Graphics& graphics) const
{
    if (!m_moving)
        return;
    for (int i = 0; i + 1 < m_path.size(); ++i) {
        const Ovra::PointF& a = m_path[i];
        const Ovra::PointF& b = m_path[i + 1];
        graphics.pushColor(Ovra::Color::Black);
        graphics.drawLine(a.x, a.y, b.x, b.y);
        graphics.popColor();
        graphics.pushColor(Ovra::Color::White);
        graphics.drawLine(a.x + 1.0f, a.y + 1.0f, b.x + 1.0f, b.y + 1.0f);
        graphics.popColor();
    }
}

void WalkToTask::luaSetTarget(const Ovra::LuaVar& value)
{
    m_target = Target::fromLua(value);
}

void WalkToTask::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Task", state))
        Task::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("WalkToTask", state, "Task");
    if (cls.isNil())
        return;
    using T = WalkToTask;
    Ovra::bindSelfGetter(cls, "playDefaultOnFinish", &T::getPlayDefaultOnFinish);
    Ovra::bindSelfSetter(cls, "playDefaultOnFinish", &T::setPlayDefaultOnFinish);
    Ovra::bindSelfSetter(cls, "target", &T::luaSetTarget);
}

} // namespace Cuv
