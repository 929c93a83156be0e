// The alpha modifier, its makers and its Lua class.
#include "modifiers/ModifierAlpha.h"

#include "core/Formatting.h"
#include "lua/LuaClass.h"

#include <algorithm>

namespace Ovra {

namespace {

// Read by setup with their own types and rules; the class library's copy would set them
// through the properties ("startAlpha" even without an end).
const char* const AlphaPropertyKeys[] = {"startAlpha", "endAlpha"};

// A double holds 2^30 exactly and it is about half of what a 32-bit int holds, so a time clamped
// to it casts to int without overflow.
constexpr double kElapsedLimit = 1 << 30;

} // namespace

ModifierAlpha::ModifierAlpha()
{
    // The other constructors delegate down to this one, so the Lua class name is set however the
    // modifier is made.
    setLuaClass("ModifierAlpha");
}

ModifierAlpha::ModifierAlpha(int durationMs, float startAlpha, float endAlpha) : ModifierAlpha()
{
    m_duration = durationMs;
    m_startAlpha = startAlpha;
    m_endAlpha = endAlpha;
}

// The start of 1 is a placeholder: the flag has it replaced by the client's alpha through
// captureStartValue().
ModifierAlpha::ModifierAlpha(int durationMs, float endAlpha) : ModifierAlpha(durationMs, 1.0f, endAlpha)
{
    setFlag(StartFromClient, true);
}

int ModifierAlpha::update(int dt)
{
    const int result = advance(dt);
    // advance() has to run first, since writeAlpha() reads the fraction it moves. Once the cycles
    // are complete the alpha is left alone, so the value written by finish() stands.
    if (!isComplete())
        writeAlpha();
    return result;
}

void ModifierAlpha::finish()
{
    // The base settles the closing fraction that writeAlpha() then reads: 1 gives the end alpha, 0
    // the start.
    ModifierFraction::finish();
    writeAlpha();
}

void ModifierAlpha::setup(const LuaVar& desc)
{
    {
        // The guard covers the base call alone, hence the block; the two keys are read below,
        // after it is gone.
        const OwnSetupKeys own(*this, AlphaPropertyKeys);
        ModifierFraction::setup(desc);
    }
    if (!desc.isTable() || !desc.readFloat("endAlpha|alpha", m_endAlpha))
        return;
    // A start that is missing or not a number leaves m_startAlpha as it was and marks it for
    // capture.
    if (!desc.readFloat("startAlpha", m_startAlpha))
        setFlag(StartFromClient, true);
}

utf8string ModifierAlpha::toString() const
{
    return ModifierFraction::toString() + "[" + doubleToString(false, m_startAlpha, 2) + " -> " +
           doubleToString(false, getFinalAlpha(), 2) + "] ";
}

void ModifierAlpha::captureStartValue()
{
    if (GraphicsSettings* target = liveTarget())
        m_startAlpha = target->getAlpha();
}

void ModifierAlpha::syncProgressToClient()
{
    GraphicsSettings* target = liveTarget();
    if (!target)
        return;
    const float range = m_endAlpha - m_startAlpha;
    // From 0.25 to 0.75 with the client at 0.5 the ratio is 0.5, so 500 of 1000 ms have passed. A
    // client outside the range gives a negative time or one beyond the duration.
    const float ratio = range == 0.0f ? 1.0f : (target->getAlpha() - m_startAlpha) / range;
    // A range close to 0 can make the ratio huge: kept where an int holds it.
    const double elapsed = static_cast<double>(m_duration) * ratio;
    m_elapsed = static_cast<int>(std::clamp(elapsed, -kElapsedLimit, kElapsedLimit));
}

float ModifierAlpha::getFinalAlpha() const
{
    return hasFlag(RelativeEnd) ? m_startAlpha + m_endAlpha : m_endAlpha;
}

void ModifierAlpha::writeAlpha()
{
    if (GraphicsSettings* target = liveTarget())
        target->setAlpha(m_startAlpha + (getFinalAlpha() - m_startAlpha) * m_fraction);
}

void ModifierAlpha::registerLuaClass(LuaState* state)
{
    // The parent class has to exist before the class that names it as its base.
    if (!hasLuaClass("ModifierFraction", state))
        ModifierFraction::registerLuaClass(state);
    LuaVar cls = createLuaClass("ModifierAlpha", state, "ModifierFraction");
    if (cls.isNil())
        return;
    bindGetter(cls, "startAlpha", "getStartAlpha", &ModifierAlpha::getStartAlpha);
    bindSetter(cls, "startAlpha", "setStartAlpha", &ModifierAlpha::setStartAlpha);
    bindGetter(cls, "endAlpha", "getEndAlpha", &ModifierAlpha::getEndAlpha);
    bindSetter(cls, "endAlpha", "setEndAlpha", &ModifierAlpha::setEndAlpha);
    bindToString(cls);
}

std::shared_ptr<ModifierAlpha> makeModifierAlpha(const SmartPtr<GameNode>& client, float target, int ms)
{
    auto modifier = std::make_shared<ModifierAlpha>(ms, target);
    modifier->setClient(client);
    return modifier;
}

std::shared_ptr<ModifierAlpha> makeModifierAlpha(const SmartPtr<GameNode>& client, float start, float end,
                                                 int ms)
{
    auto modifier = std::make_shared<ModifierAlpha>(ms, start, end);
    modifier->setClient(client);
    return modifier;
}

} // namespace Ovra
