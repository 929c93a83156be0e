// The timed modifier base: its cycles, its fraction and its Lua class.
#include "modifiers/ModifierFraction.h"

#include "core/Formatting.h"
#include "lua/LuaClass.h"
#include "lua/LuaStackGuard.h"

namespace Ovra {

namespace {

// Read by setup with its own type; the class library's copy would set it through the
// property even when it is not a function.
const char* const FractionPropertyKeys[] = {"calcFraction"};

} // namespace

ModifierFraction::ModifierFraction()
{
    setLuaClass("ModifierFraction");
}

ModifierFraction::ModifierFraction(int durationMs, int repeatCount, const EasingStyle& easing)
    : ModifierFraction()
{
    m_duration = durationMs;
    m_repeatCount = repeatCount;
    setEasing(easing);
}

int ModifierFraction::update(int dt)
{
    return advance(dt);
}

int ModifierFraction::cycleStep(int dt)
{
    if (m_duration < 1) {
        onCycleEnd(true);
        finish();
        return dt;
    }
    int result = -1;
    m_elapsed += dt;
    while (m_elapsed >= m_duration && !isFinished()) {
        // At or past the last cycle: a repeat count lowered below the cycles already run
        // ends at the next cycle end rather than never.
        if (m_repeatCount > 0 && m_repeatIndex >= m_repeatCount - 1) {
            result = m_elapsed - m_duration;
            onCycleEnd(true);
            finish();
            break;
        }
        m_elapsed -= m_duration;
        ++m_repeatIndex;
        onCycleEnd(false);
    }
    if (!isFinished())
        computeFraction();
    return result;
}

void ModifierFraction::start()
{
    Modifier::start();
    if (!hasFlag(StartFromClient))
        return;
    if (hasFlag(SyncToClient))
        syncProgressToClient();
    else
        captureStartValue();
}

void ModifierFraction::finish()
{
    Modifier::finish();
    m_repeatIndex = 0;
    m_elapsed = m_duration;
    m_fraction = m_pingPong && m_repeatCount % 2 == 0 ? 0.0f : 1.0f;
}

void ModifierFraction::setup(const LuaVar& desc)
{
    {
        const OwnSetupKeys own(*this, FractionPropertyKeys);
        Modifier::setup(desc);
    }
    if (!desc.isTable())
        return;
    desc.readInt("duration", m_duration);
    const LuaVar calcFraction = desc.rawGet("calcFraction");
    if (calcFraction.isNil() || calcFraction.isFunction())
        setCalcFraction(calcFraction);
    desc.readInt("repeatCount", m_repeatCount);
}

utf8string ModifierFraction::toString() const
{
    return Modifier::toString() + "in " + intToString(m_duration) +
           "ms, progress = " + intToString(m_elapsed) + ". ";
}

void ModifierFraction::onCycleEnd(bool)
{}

void ModifierFraction::captureStartValue()
{}

void ModifierFraction::syncProgressToClient()
{}

void ModifierFraction::setCalcFraction(const LuaVar& function)
{
    m_probeCalcFraction = !function.isNil();
    LuaVar& table = getLuaObject();
    if (table.isTable())
        table.rawSet("calcFraction", function);
}

bool ModifierFraction::fractionFromScript(float raw)
{
    const LuaVar& table = getLuaObject();
    if (table.isTable()) {
        LuaStackGuard guard(table.luaStateOf());
        const LuaVar calcFraction = LuaTableRef(table, "calcFraction").toLuaVar();
        if (!calcFraction.isNil()) {
            // A failing call is reported by the bridge and reads as nil; whatever is not a
            // number (or a text Lua reads as one) reads as 0.
            m_fraction = static_cast<float>(calcFraction.call(table, static_cast<double>(raw)).toNumber());
            return true;
        }
    }
    m_probeCalcFraction = false;
    return false;
}

void ModifierFraction::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Modifier", state))
        Modifier::registerLuaClass(state);
    LuaVar cls = createLuaClass("ModifierFraction", state, "Modifier");
    if (cls.isNil())
        return;
    bindGetter(cls, "fraction", "getFraction", &ModifierFraction::getFraction);
    bindReadOnly(cls, "fraction");
    bindSetter(cls, "calcFraction", "setCalcFraction", &ModifierFraction::setCalcFraction);
    bindToString(cls);
}

} // namespace Ovra
