// CuvCharacter: construction and copying, the idle countdown, queues, the pay icon, sitting
// at a chair with the table copy, the seated drawing, shadows and the Lua class.
#include "actors/CuvCharacter.h"

#include "actors/Customer.h"
#include "actors/GuestGroup.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueTask.h"
#include "actors/Seat.h"
#include "core/Random.h"
#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "objects/TaskSystem.h"
#include "render/Graphics.h"
#include "render/Quad.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"
#include "world/Level.h"

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

std::function<SmartPtr<SpriteExt>(int, int)> CuvCharacter::payIconMaker;

CuvCharacter::CuvCharacter()
{
    setFloaterPositionY(FloaterOffsetY);
    setLuaClass("CuvCharacter");
    setAppearance(GenderKey, utf8string(), GenderWorth);
}

CuvCharacter::CuvCharacter(const CuvCharacter& other) : Character(other)
{
    setFloaterPositionY(FloaterOffsetY);
    setLuaClass("CuvCharacter");
}

CuvCharacter::~CuvCharacter()
{
    // A copy left at the table would go on showing a character that is gone.
    if (m_tableCopy && m_tableCopy->getParent())
        m_tableCopy->setObsolete(true);
    m_tableCopy = nullptr;
}

SmartPtr<CuvCharacter> CuvCharacter::clone()
{
    return SmartPtr<CuvCharacter>(new CuvCharacter(*this));
}

void CuvCharacter::setup(const LuaVar& desc)
{
    Character::setup(desc);
    resetIdleTimer();
    if (!desc.isTable())
        return;
    const LuaVar offset = LuaTableRef(desc, "sitOffset").toLuaVar();
    if (offset.isTable())
        Ovra::pointFromLua(offset, m_sitOffset);
}

// ----- Idle countdown --------------------------------------------------------------------------

void CuvCharacter::resetIdleTimer()
{
    m_idleTimer.setActive(true);
    const int longest = calcValueInt("idleAnimTimeoutMax", 0);
    const int shortest = calcValueInt("idleAnimTimeoutMin", 0);
    m_idleTimer.setDuration(Ovra::getGlobalRandom()->getInt(shortest, longest));
    m_idleTimer.reset();
}

void CuvCharacter::tick(int elapsedMs)
{
    Object::tick(elapsedMs);
    if (!m_idleTimer.isActive() || getCurrentAnimation().getCycles() != 0)
        return;
    // A scripted animation decides what the character does meanwhile.
    if (currentLevel) {
        const TaskSystem* tasks = currentLevel->getTaskSystem();
        if (tasks && tasks->hasAnimationFor(this))
            return;
    }
    m_idleTimer.update(elapsedMs);
    if (m_idleTimer.getDuration() >= 0 && m_idleTimer.getTime() >= m_idleTimer.getDuration()) {
        // The scripts' character classes provide it; a missing one is reported like any
        // script error and the next pause is drawn all the same.
        LuaTableRef(getLuaObject(), "playIdleAnimation").callMethod();
        resetIdleTimer();
    }
}

void CuvCharacter::onStateEnter(const utf8string& state, const utf8string& /*previous*/)
{
    if (!state.empty() && state != StateIdle)
        m_idleTimer.setActive(false);
    else
        resetIdleTimer();
}

// ----- Queue, walking, pay icon ----------------------------------------------------------------

bool CuvCharacter::enterQueue(Queue* queue)
{
    const std::shared_ptr<QueuePosition> position = queue ? queue->getBestQueuePosition() : nullptr;
    if (!position)
        return false;
    setQueuePosition(position);
    addTask(std::make_shared<QueueTask>());
    return true;
}

bool CuvCharacter::shouldLeaveQueue()
{
    return getState() == StateLeaving;
}

void CuvCharacter::prepareForWalk()
{
    if (!m_tableCopy)
        return;
    if (auto* seat = dynamic_cast<Seat*>(getStation()))
        seat->standUp();
}

void CuvCharacter::createPayIcon()
{
    if (!payIconMaker)
        return;
    const auto* customer = dynamic_cast<const Customer*>(this);
    GuestGroup* group = customer ? customer->getGroup() : nullptr;
    const SmartPtr<SpriteExt> icon =
        group ? payIconMaker(group->getGroupKind(), group->getMood()) : payIconMaker(0, 4);
    if (!icon)
        return;
    CuvCharacter* target = this;
    if (Customer* main = group ? group->getMain() : nullptr)
        target = main;
    target->setOverhead(icon, nullptr, utf8string(), PopIfNew);
}

// ----- Look, followed by the table copy --------------------------------------------------------

void CuvCharacter::setGender(const utf8string& gender)
{
    // Worth 0 keeps the constructor's.
    setAppearance(GenderKey, gender, 0);
    if (m_tableCopy)
        m_tableCopy->setGender(gender);
}

void CuvCharacter::setFrame(int index)
{
    Character::setFrame(index);
    if (m_tableCopy)
        m_tableCopy->setFrame(index);
}

void CuvCharacter::setBaseAnimation(const utf8string& name)
{
    if (m_tableCopy)
        m_tableCopy->setBaseAnimation(name);
    Character::setBaseAnimation(name);
}

void CuvCharacter::setEmotion(const utf8string& emotion)
{
    if (m_tableCopy)
        m_tableCopy->setEmotion(emotion);
    Character::setEmotion(emotion);
}

void CuvCharacter::setDirection(int direction)
{
    if (m_tableCopy)
        m_tableCopy->setDirection(direction);
    Character::setDirection(direction);
}

void CuvCharacter::playNamedAnimation(const utf8string& name, int cycles, int whenFinished, int frameTime,
                                      bool reversed)
{
    Character::playNamedAnimation(name, cycles, whenFinished, frameTime, reversed);
}

void CuvCharacter::playAnimation(const Animation& record)
{
    Character::playAnimation(record);
    if (!m_tableCopy)
        return;
    // The copy only shows the image; its frames follow the character's.
    m_tableCopy->playNamedAnimation(record.getName(), 0, Animation::Stay, 0, false);
    clipTableCopy();
}

float CuvCharacter::tableClipHeight()
{
    return calcValue("tableClipHeight", 0.0f);
}

void CuvCharacter::clipTableCopy()
{
    const float clip = tableClipHeight();
    const std::shared_ptr<Ovra::Quad>& quad = m_tableCopy->getQuad();
    const Ovra::RectF bounds = quad ? quad->getBoundingRect() : Ovra::RectF{};
    const Ovra::Anchor& anchor = m_tableCopy->getAnchor();
    m_tableCopy->setClipRect(Ovra::RectF{m_tableCopy->getX() - anchor.x, m_tableCopy->getY() - anchor.y,
                                         bounds.width, bounds.height - clip});
}

// ----- Sitting ---------------------------------------------------------------------------------

void CuvCharacter::sitDown(Seat* seat)
{
    if (!seat)
        return;
    dropTableCopy();

    setDirection(seat->getDirection());
    playNamedAnimation(seat->getSitAnimation(), 0, Animation::Stay, Animation::noFrameTime, false);

    const float dx = getDirection() == Left ? -m_sitOffset.x : m_sitOffset.x;
    const Ovra::PointF& spot = seat->getCharacterPos();
    const Ovra::PointF sitAt{spot.x + dx, spot.y + m_sitOffset.y};
    if (seat->isCharacterPosRelative()) {
        // The spot is measured from the seat (the default): taken in the character's old
        // parent it would seat everyone near the game layer's origin.
        Ovra::GameNode::linkAsLastChild(this, seat);
        setLocation(sitAt.x, sitAt.y);
    } else {
        // An absolute spot: placed there first, then carried by the seat where it stands.
        setLocation(sitAt.x, sitAt.y);
        const Ovra::PointF at = getScreenLocation();
        const Ovra::PointF seatAt = seat->getScreenLocation();
        setLocation(at.x - seatAt.x, at.y - seatAt.y);
        Ovra::GameNode::linkAsLastChild(this, seat);
    }

    const SmartPtr<CuvCharacter> copy = clone();
    m_tableCopy = copy;
    // A copy shares the clip shape of its source; the copy clips on its own.
    copy->removeClip();
    copy->setLocation(0.0f, 0.0f);
    Ovra::GameNode::linkAsLastChild(copy.get(), this);
    seat->seatTableCopy(copy.get());
    copy->setAnchor(getAnchor());
    // The copy only mirrors the character: idle animations of its own would part the two.
    copy->m_idleTimer.setActive(false);

    replayAnimation();
    playSound("SOUND_CUSTOMER_SITS", 1.0f, calcSoundPan(screenX()), 1.0f);
}

void CuvCharacter::dropTableCopy()
{
    if (!m_tableCopy)
        return;
    // The engine takes it out at the end of the frame.
    m_tableCopy->setObsolete(true);
    m_tableCopy = nullptr;
}

void CuvCharacter::moveToGameLayer()
{
    if (currentLevel)
        currentLevel->addToGameLayer(SmartPtr<SpriteExt>(this));
    dropTableCopy();
    removeClip();
}

void CuvCharacter::draw(Ovra::Graphics* graphics)
{
    if (!m_tableCopy) {
        Character::draw(graphics);
        return;
    }
    if (!graphics)
        return;
    // Only the strip at the feet, below the table top: the copy at the table draws the rest.
    // No highlight and no additional scale here.
    const float clip = tableClipHeight();
    const std::shared_ptr<Ovra::Quad>& quad = getQuad();
    const Ovra::RectF bounds = quad ? quad->getBoundingRect() : Ovra::RectF{};
    const Ovra::Anchor& anchor = getAnchor();
    const Ovra::RectF strip{getX() - anchor.x, getY() - anchor.y + bounds.height - clip, bounds.width,
                            bounds.height};
    graphics->pushClipRect(strip);
    graphics->setSprite(*this, quad);
    graphics->draw();
    graphics->popClip();
    for (const std::shared_ptr<Ovra::Image>& overlay : m_overlays) {
        graphics->pushClipRect(strip);
        drawOverlay(graphics, overlay);
        graphics->popClip();
    }
}

// ----- Shadows ---------------------------------------------------------------------------------

bool CuvCharacter::animationHasNoShadow(const utf8string& name)
{
    if (!currentLevel)
        return false;
    const LuaVar descs = LuaTableRef(currentLevel->getLuaObject(), "animationDescs").toLuaVar();
    if (!descs.isTable())
        return false;
    const LuaVar entry = LuaTableRef(descs, name.c_str()).toLuaVar();
    if (!entry.isTable())
        return false;
    // Only the boolean counts: the text "true" hides nothing.
    const LuaVar noShadow = LuaTableRef(entry, "noShadow").toLuaVar();
    return noShadow.isBoolean() && noShadow.toBool();
}

bool CuvCharacter::isShadowShown() const
{
    const utf8string& name = getCurrentAnimation().getName();
    if (animationHasNoShadow(name) || !Character::isShadowShown())
        return false;
    // Any part of the name (base, emotion, gender, facing) can switch the shadow off too.
    AnimationPartList parts;
    const_cast<CuvCharacter*>(this)->collectAnimationFrames(name, parts);
    for (const AnimationPart& part : parts.parts)
        if (animationHasNoShadow(part.name))
            return false;
    return true;
}

void CuvCharacter::updateShadow()
{
    Character::updateShadow();
    if (!m_shadow)
        return;
    m_shadow->setAnchorAlignment(Ovra::Anchor::Center);
    m_shadow->setPivotAlignment(Ovra::Anchor::Center);
    m_shadow->setVisible(isShadowShown());
}

void CuvCharacter::updateChildPositions()
{
    Character::updateChildPositions();
    if (m_shadow)
        m_shadow->setVisible(isShadowShown());
}

// ----- Lua ---------------------------------------------------------------------------------------

void CuvCharacter::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Character", state))
        Character::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Queue", state))
        Queue::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("CuvCharacter", state, "Character");
    if (cls.isNil())
        return;
    using C = CuvCharacter;
    // The sprite's appearance lookup ignores its key, so this reads the base animation's
    // name, as the emotion does; the gender set is kept all the same.
    Ovra::bindSelfGetter(cls, "gender",
                         Ovra::withSelf<C, utf8string>([](C& c) { return c.getAnimation(GenderKey); }));
    Ovra::bindSelfSetter(cls, "gender", Ovra::withSelf<C, void, LuaVar>([](C& c, const LuaVar& value) {
                             if (value.isString())
                                 c.setGender(value.toString());
                         }));
    Ovra::bindSelfMethod(cls, "enterQueue", &C::enterQueue);
    // nil, or anything that is no queue position, does nothing.
    Ovra::bindSelfMethod(
        cls, "setQueueSpot", Ovra::withSelf<C, void, QueuePosition*>([](C& c, QueuePosition* position) {
            if (position)
                if (std::shared_ptr<QueuePosition> held = position->sharedFromThisAs<QueuePosition>())
                    c.setQueuePosition(held);
        }));
    Ovra::bindSelfMethod(cls, "createPayIcon", &C::createPayIcon);
}

} // namespace Cuv
