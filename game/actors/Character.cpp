// Character: construction and copying, states, facing and the walk animation's frames, the
// walk speed and the value lookup, the layered description setup, the work target and the
// queue spot.
#include "actors/Character.h"

#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "actors/Station.h"
#include "actors/WalkToTask.h"
#include "lua/LuaCall.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "objects/TaskSystem.h"
#include "render/Quad.h"
#include "world/Level.h"

#include <algorithm>
#include <cmath>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

const utf8string Character::StateIdle("idle");
const utf8string Character::StateWalking("walking");
const utf8string Character::StateLeaving("leaving");

const char* const Character::directionNames[] = {"up", "down", "left", "right", nullptr};

namespace {

// The number under key in the object's table entry named table, when both are there.
bool readTableNumber(const LuaVar& object, const char* table, const utf8string& key, float& out)
{
    const LuaVar values = LuaTableRef(object, table).toLuaVar();
    if (!values.isTable())
        return false;
    const LuaVar value = LuaTableRef(values, key.c_str()).toLuaVar();
    if (!value.isNumber())
        return false;
    out = value.toNumber();
    return true;
}

} // namespace

Character::Character()
{
    setLuaClass("Character");
    setAppearance(EmotionKey, utf8string(), EmotionWorth);
}

Character::Character(const Character& other)
    : Object(other), m_state(other.m_state), m_previousState(other.m_previousState),
      m_direction(other.m_direction), m_walkSpeed(other.m_walkSpeed),
      m_walkFrameDistanceHor(other.m_walkFrameDistanceHor),
      m_walkFrameDistanceVer(other.m_walkFrameDistanceVer), m_queueSpot(other.m_queueSpot),
      m_verticalWalkMultiplier(other.m_verticalWalkMultiplier), m_station(other.m_station),
      m_selectSound(other.m_selectSound), m_doWalkToLock(other.m_doWalkToLock),
      m_needsToExitForLevelEnd(other.m_needsToExitForLevelEnd)
{
    setLuaClass("Character");
}

Character::~Character()
{
    resetQueueSpot();
}

// ----- State -----------------------------------------------------------------------------------

void Character::setState(const utf8string& state)
{
    // Copies: a callback may set the state again.
    const utf8string next = state;
    if (!m_state.empty()) {
        const utf8string old = m_state;
        LuaTableRef(getLuaObject(), "onStateLeave").callMethod(old, next);
    }
    m_previousState = m_state;
    m_state = next;
    if (!m_state.empty()) {
        const utf8string entered = m_state;
        const utf8string previous = m_previousState;
        LuaTableRef(getLuaObject(), "onStateEnter").callMethod(entered, previous);
    }
}

// ----- Look and facing -------------------------------------------------------------------------

void Character::setEmotion(const utf8string& emotion)
{
    // Worth 0 keeps the stored one.
    setAppearance(EmotionKey, emotion, 0);
}

utf8string Character::getWalkDistanceKey()
{
    const utf8string base = getBaseAnimation();
    return base.contains("_RUN") ? utf8string("RUN") : base;
}

void Character::setDirection(int direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    // The walk cycle goes on at the same point of its step on the new image.
    const int before = getFrameCount();
    const float phase =
        before <= 1 ? 0.0f : static_cast<float>(getCurrentFrame()) / static_cast<float>(before - 1);
    replayAnimation();
    if (getCurrentAnimation().getName().contains("walk")) {
        const int after = getFrameCount();
        setFrame(static_cast<int>(static_cast<float>(after - 1) * phase));
    }
}

void Character::collectAnimationFrames(const utf8string& name, AnimationPartList& parts)
{
    SpriteExt::collectAnimationFrames(name, parts);
    if (m_direction >= Up && m_direction <= Right)
        parts.parts.pushBack(AnimationPart{directionNames[m_direction], DirectionWorth});
}

int Character::getFrameTimeForAnimation(const utf8string& name)
{
    if (!name.contains("walk"))
        return SpriteExt::getFrameTimeForAnimation(name);
    float distance = m_walkFrameDistanceVer;
    if (m_direction == Left || m_direction == Right) {
        distance = m_walkFrameDistanceHor;
        const utf8string key = getWalkDistanceKey();
        const LuaVar list = LuaTableRef(getLuaObject(), "walkFrameDistanceList").toLuaVar();
        if (!key.empty() && list.toBool()) {
            const LuaVar listed = list.getFirstOf(key.c_str());
            if (listed.isNumber())
                distance = static_cast<float>(listed.toNumber());
        }
    }
    return Ovra::LuaIndexing::truncateToInt(distance * 1000.0f / curWalkSpeed());
}

void Character::updateAnchor()
{
    const std::shared_ptr<Ovra::Quad>& quad = getQuad();
    if (!quad)
        return;
    const Ovra::RectF& bounds = quad->getBoundingRect();
    setAnchorPoint(bounds.width / 2.0f, bounds.height + getFloor());
}

void Character::onCreate()
{
    updateAnchor();
    updateScreenPosition();
    onPositionChanged();
    updateShadow();
    updateHitMask();
    updateOverheadPosition();
    updateChildPositions();
}

void Character::resetToDefaultAnimation(int /*index*/)
{
    setDirection(Down);
    const Animation record(getDefaultAnimation());
    playAnimation(record);
}

// ----- Speed and values ------------------------------------------------------------------------

float Character::curWalkSpeed()
{
    const std::shared_ptr<Ovra::Lockable>& lockable = getLockable();
    const bool locked = lockable && lockable->isLocked();
    float speed = calcValue(locked ? "animationWalkSpeed" : "walkSpeed", m_walkSpeed);
    if (m_direction == Up || m_direction == Down)
        speed *= m_verticalWalkMultiplier;
    // Never standing still, and never dividing a frame time by zero.
    return std::max(speed, 1.0f);
}

float Character::applyValueModifiers(const SpriteExt* object, const utf8string& key, float value)
{
    if (!object)
        return value;
    const LuaVar& table = object->getLuaObject();
    float number = 0.0f;
    if (readTableNumber(table, "valueMultipliers", key, number))
        value *= number;
    if (readTableNumber(table, "valueAdders", key, number))
        value += number;
    return value;
}

float Character::calcValue(const utf8string& key, float defaultValue)
{
    float value = SpriteExt::calcValue(key, defaultValue);
    if (Station* station = getStation())
        value = applyValueModifiers(station, key, value);
    if (const std::shared_ptr<QueuePosition> position = getQueuePosition()) {
        const Target& target = position->getTarget();
        if (target.getKind() == Target::sprite || target.getKind() == Target::object)
            value = applyValueModifiers(target.getSprite(), key, value);
        if (currentLevel)
            // The station whose queue holds the character: the desk it waits at (only a desk
            // owns a queue, so asking for any station does not name the kitchen's class).
            value = applyValueModifiers(currentLevel->findDeskFor<Station>(this), key, value);
    }
    return value;
}

// ----- Description -----------------------------------------------------------------------------

void Character::setup(const LuaVar& desc)
{
    m_typesInSetup.pushBack(desc);
    const auto applyLayer = [this](const LuaVar& layer) {
        // A type already being applied further out is not applied again inside itself.
        for (const LuaVar& applying : m_typesInSetup)
            if (applying == layer)
                return;
        setup(layer);
    };

    LuaVar types;
    if (Ovra::LuaState* state = getLuaObject().getState())
        types = LuaTableRef(state->getGlobal("levelDesc").toLuaVar(), "characterTypes").toLuaVar();
    applyLayer(LuaTableRef(types, "default").toLuaVar());

    utf8string base;
    if (desc.isTable() && LuaTableRef(desc, "base").isString()) {
        base = LuaTableRef(desc, "base").toString();
        const LuaVar type = LuaTableRef(types, base.c_str()).toLuaVar();
        if (type.isTable())
            applyLayer(type);
        if (getName().empty())
            setName(base);
    }

    Object::setup(desc);
    if (desc.isTable()) {
        const LuaVar multiplier = desc.getFirstOf("verticalWalkMultiplier");
        if (multiplier.isNumber())
            m_verticalWalkMultiplier = static_cast<float>(multiplier.toNumber());
    }
    copyValueTables();
    m_typesInSetup.popBack();
}

// ----- Work target and stations ----------------------------------------------------------------

Target Character::getWorkTarget() const
{
    if (const Station* station = getStation())
        return station->getWorkTarget();
    if (const std::shared_ptr<QueuePosition> position = getQueuePosition()) {
        const Target& target = position->getTarget();
        if (target.getKind() == Target::object && target.getObject())
            return target.getObject()->getWorkTarget();
    }
    return Object::getWorkTarget();
}

void Character::onComeToStation(Station* /*station*/)
{}

void Character::onEnterStation(Station* station)
{
    m_station.reset(station);
}

void Character::onLeaveStation(Station* /*station*/)
{
    m_station.reset(nullptr);
}

Station* Character::getStation() const
{
    return m_station.lock().get();
}

// ----- Queue spot ------------------------------------------------------------------------------

std::shared_ptr<QueuePosition> Character::getQueuePosition() const
{
    return m_queueSpot ? m_queueSpot->getQueuePosition() : nullptr;
}

void Character::setQueuePosition(const std::shared_ptr<QueuePosition>& position)
{
    m_queueSpotOccupied = false;
    std::shared_ptr<QueueSpot> spot = std::make_shared<QueueSpot>(position, this);
    // The position is taken before the old spot goes: the old spot's queue closes up as it
    // goes and must not hand the new position to someone else meanwhile.
    if (position)
        position->setSpot(spot);
    m_queueSpot.swap(spot);
}

void Character::resetQueueSpot()
{
    m_queueSpot.reset();
    m_queueSpotOccupied = false;
}

int Character::updateTasks(int dt)
{
    walkUpInQueue();
    return Object::updateTasks(dt);
}

void Character::walkUpInQueue()
{
    // Only an arrived character is moved by the queue; one on its way follows its spot anyway,
    // one leaving gives it up and one at a station or held by a lock stays.
    if (!m_queueSpot || !m_queueSpotOccupied || !m_queueSpot->getQueuePosition() || getState() == StateLeaving ||
        getStation() || getLockable()->getLockCount() > 0)
        return;
    const Target spot = Target::ofQueueSpot(m_queueSpot.get());
    const Ovra::PointF at = spot.getWorldPos();
    const Ovra::PointF floor = getFloorPosition();
    // Within a pixel it stands there: a walk ends on the rounded place.
    if (std::abs(at.x - floor.x) < 1.0f && std::abs(at.y - floor.y) < 1.0f)
        return;
    TaskSystem* tasks = getTaskSystem();
    if (!tasks || getCurrentTask() || tasks->hasAnimationFor(this) ||
        tasks->findPendingTaskFor([this](Task* task) { return task->getActor() == this; }))
        return;
    addTask(std::make_shared<WalkToTask>(spot));
}

void Character::occupyQueueSpot()
{
    const std::shared_ptr<QueuePosition> position = getQueuePosition();
    if (m_queueSpotOccupied || !position)
        return;
    m_queueSpotOccupied = true;
    if (Queue* queue = position->getQueue())
        queue->sortPositions();
}

} // namespace Cuv
