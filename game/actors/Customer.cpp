// Customer: construction and copying, what it tells its group, its animation parts, setup and
// the Lua class. The mood icon is in CustomerMood.cpp.
#include "actors/Customer.h"

#include "actors/Station.h"
#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "render/GraphicsSettings.h"
#include "scene/Sprite.h"
#include "world/Level.h"
#include "world/Target.h"

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// Ties a guest to its group through a weak reference: finished work, a taken queue spot and a
// finished walk are passed on while the group exists, and the group's mood flows back into the
// animation parts. A clone shares the group and the icon sprite with its source. setup() supplies
// the icon's positions, so it has to run before the mood is shown. Sitting down and returning to
// the game layer refresh the icon, because its place depends on the table copy.
Customer::Customer() : m_moodIcon(new Ovra::Sprite(0.0f, 0.0f, nullptr))
{
    setLuaClass("Customer");
    setState(StateIdle);
}

Customer::Customer(const Customer& other)
    : CuvCharacter(other), m_group(other.m_group.lock().get()), m_moodIcon(other.m_moodIcon),
      m_moodPos(other.m_moodPos), m_moodPosSit(other.m_moodPosSit), m_hasSpecialTreat(other.m_hasSpecialTreat)
{
    setLuaClass("Customer");
}

// Defined here, where Ovra::Sprite is a complete type; the header only forward-declares it.
Customer::~Customer() = default;

SmartPtr<CuvCharacter> Customer::clone()
{
    return SmartPtr<CuvCharacter>(new Customer(*this));
}

GuestGroup* Customer::getGroup() const
{
    return m_group.lock().get();
}

// Changes the reference alone. The icon and the running animation keep the former mood until
// showMoodEffect() and a replay.
void Customer::setGroup(GuestGroup* group)
{
    m_group.reset(group);
}

// The two positions keep their former values when desc is no table or lacks the entry.
void Customer::setup(const LuaVar& desc)
{
    CuvCharacter::setup(desc);
    getDefaultAnimation().setName("idle");
    replayAnimation();
    if (desc.isTable()) {
        const LuaVar standing = LuaTableRef(desc, "moodPos").toLuaVar();
        if (standing.isTable())
            Ovra::pointFromLua(standing, m_moodPos);
        const LuaVar seated = LuaTableRef(desc, "moodPosSit").toLuaVar();
        if (seated.isTable())
            Ovra::pointFromLua(seated, m_moodPosSit);
    }
    m_moodIcon->setLocation(m_moodPos.x, m_moodPos.y);
    m_moodIcon->setAnchorAlignment(Ovra::Anchor::Center);
    m_moodIcon->setTag(-1);
    // A seated customer is clipped at the table top; its icon is not.
    m_moodIcon->setFlag(Ovra::GraphicsSettings::IgnoreClip, true);
    Ovra::GameNode::linkAsLastChild(m_moodIcon.get(), this);
    // Comes last because it reads both positions. Without a level it returns at once, and the
    // location set above stays.
    showMoodEffect();
}

// ----- What the group hears of ---------------------------------------------------------------

void Customer::onWorkFinish(WorkTask* task)
{
    CuvCharacter::onWorkFinish(task);
    // The strong pointer keeps the group alive until the call returns.
    if (const SmartPtr<GuestGroup> group = m_group.lock())
        group->receiveDelivery();
}

void Customer::occupyQueueSpot()
{
    CuvCharacter::occupyQueueSpot();
    if (const SmartPtr<GuestGroup> group = m_group.lock())
        group->onCustomerInQueue(this);
}

void Customer::onWalkFinished(const Target& target)
{
    if (const SmartPtr<GuestGroup> group = m_group.lock())
        group->onCustomerWalkFinished(this, target);
}

// ----- Look --------------------------------------------------------------------------------------

void Customer::tick(int elapsedMs)
{
    CuvCharacter::tick(elapsedMs);
    if (m_moodIcon && currentLevel)
        m_moodIcon->setAlpha(currentLevel->getActiveStoryFadeAlpha());
}

Ovra::PointF Customer::getFloaterWorldPosition() const
{
    if (const Station* station = getStation())
        return station->getFloaterWorldPosition();
    return CuvCharacter::getFloaterWorldPosition();
}

// Without a group no mood part is added; with one, the part is added even if no text was found,
// and then its name is empty.
void Customer::collectAnimationFrames(const utf8string& name, AnimationPartList& parts)
{
    CuvCharacter::collectAnimationFrames(name, parts);
    if (const GuestGroup* group = getGroup()) {
        utf8string mood;
        if (Ovra::LuaState* state = getLuaObject().getState()) {
            // Lua lists count from 1 and moods from 0, so mood 0 reads entry 1 and mood 4 reads
            // entry 5.
            const LuaVar text =
                LuaTableRef(state->getGlobal("moodStrings").toLuaVar(), group->getMood() + 1).toLuaVar();
            if (!text.isNil())
                mood = text.toString();
        }
        parts.parts.pushBack(AnimationPart{mood, MoodWorth});
    }
    if (isSelected())
        parts.parts.pushBack(AnimationPart{"selected", SelectedWorth});
}

void Customer::setSelectedState(bool selected)
{
    // An unchanged selection must not restart the animation.
    if (selected == isSelected())
        return;
    // The new selection has to be stored before the replay, since collectAnimationFrames() asks
    // isSelected().
    CuvCharacter::setSelectedState(selected);
    const Animation& current = getCurrentAnimation();
    playNamedAnimation(utf8string(current.getName()), current.getCycles(), Animation::Stay,
                       Animation::noFrameTime, false);
}

utf8string Customer::getWalkDistanceKey()
{
    return utf8string();
}

// The base call goes first: showMoodEffect() asks getTableCopy() to choose between the seated and
// the standing position.
void Customer::sitDown(Seat* seat)
{
    CuvCharacter::sitDown(seat);
    showMoodEffect();
}

void Customer::moveToGameLayer()
{
    CuvCharacter::moveToGameLayer();
    showMoodEffect();
}

// ----- Lua ---------------------------------------------------------------------------------------

void Customer::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to exist in this Lua state before "Customer" can name it as its base.
    if (!Ovra::hasLuaClass("CuvCharacter", state))
        CuvCharacter::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Customer", state, "CuvCharacter");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "group", &Customer::getGroup);
    Ovra::bindSelfGetter(cls, "hasSpecialTreat", &Customer::hasSpecialTreat);
}

} // namespace Cuv
