// The visibility fade of rooms.
#include "modifiers/ModifierVisibility.h"

#include "core/Formatting.h"
#include "scene/GameNode.h"

namespace Ovra {

// Moves a room's visibility in a straight line over the fraction that the base class advances. The
// interface pointer is cast once here and reached only through liveTarget(), which checks the weak
// reference first, so it is not used after the room has gone. start() takes the start value,
// update() and finish() write.
ModifierVisibility::ModifierVisibility(int durationMs, const SmartPtr<GameNode>& room, float endVisibility)
    : m_room(room), m_target(dynamic_cast<iVisibilityValue*>(room.get())), m_endVisibility(endVisibility)
{
    m_duration = durationMs;
    setFlag(StartFromClient, true);
}

int ModifierVisibility::update(int dt)
{
    const int result = advance(dt);
    // The completed value is left to finish().
    if (!isComplete())
        writeVisibility();
    return result;
}

void ModifierVisibility::start()
{
    ModifierFraction::start();
    if (!hasFlag(StartFromClient))
        return;
    if (iVisibilityValue* target = liveTarget())
        m_startVisibility = target->getVisibility();
}

void ModifierVisibility::finish()
{
    ModifierFraction::finish();
    writeVisibility();
}

void ModifierVisibility::onNodeRemoved(GameNode* node)
{
    // The reference and the raw pointer are cleared together, as the pointer is valid only while
    // the room lives.
    if (node && m_room.refersTo(node)) {
        m_room.reset();
        m_target = nullptr;
    }
    ModifierFraction::onNodeRemoved(node);
}

void ModifierVisibility::setup(const LuaVar& desc)
{
    ModifierFraction::setup(desc);
    if (!desc.isTable() || !desc.readFloat("endVisibility|visibility", m_endVisibility))
        return;
    if (!desc.readFloat("startVisibility", m_startVisibility))
        setFlag(StartFromClient, true);
}

utf8string ModifierVisibility::toString() const
{
    return ModifierFraction::toString() + "[" + doubleToString(false, m_startVisibility, 2) + " -> " +
           doubleToString(false, getFinalVisibility(), 2) + "] ";
}

float ModifierVisibility::getFinalVisibility() const
{
    // Relative, a start of 0.25 and an end of 0.5 give 0.75.
    return hasFlag(RelativeEnd) ? m_startVisibility + m_endVisibility : m_endVisibility;
}

void ModifierVisibility::writeVisibility()
{
    // From 0.6 to 0.2 at fraction 0.5 this writes 0.4.
    if (iVisibilityValue* target = liveTarget())
        target->setVisibility(m_startVisibility + (getFinalVisibility() - m_startVisibility) * m_fraction);
}

} // namespace Ovra
