// The number spinner: its counting modes, its number formats and its sounds.
#include "widgets/ModifierNumberSpinner.h"

#include "core/Formatting.h"
#include "lua/LuaIndexing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Ovra {

namespace {

// Beyond any distance between two ints: the digit steps never grow past it.
constexpr double kLargestDigitStep = 1e10;

} // namespace

ModifierNumberSpinner::ModifierNumberSpinner(int startValue, int targetValue)
    : ModifierFraction(2600, 1, EasingStyle()), m_startValue(startValue), m_targetValue(targetValue),
      m_currentValue(startValue)
{}

ModifierNumberSpinner::ModifierNumberSpinner(int targetValue) : ModifierNumberSpinner(0, targetValue)
{
    // Runs after the delegated constructor, so this duration replaces the 2600 ms set there, and
    // the start value of 0 holds only until start() reads the label.
    m_duration = 1000;
    setFlag(StartFromClient, true);
}

int ModifierNumberSpinner::update(int dt)
{
    // Goes first because it moves m_fraction and, at the end of the time, calls finish(). By
    // fraction finish() sets the value to the target, so the block below is skipped in that
    // update.
    const int result = ModifierFraction::update(dt);
    if (m_currentValue != m_targetValue) {
        m_tickElapsed += dt;
        // A tick time of 0 would divide by zero.
        const int tickTime = std::max(m_tickTime, 1);
        const int ticks = m_tickElapsed / tickTime;
        if (ticks > 0) {
            // The remainder carries over: with a tick time of 100 and 250 ms elapsed, two ticks
            // count now and 50 ms stay for the next update.
            m_tickElapsed %= tickTime;
            const bool counting = m_spinMode == ByStep || m_spinMode == ByDigits;
            const int value =
                counting ? countedValue(ticks)
                         : LuaIndexing::truncateToInt(
                               m_startValue + std::trunc((static_cast<double>(m_targetValue) - m_startValue) *
                                                         static_cast<double>(m_fraction)));
            // An unchanged value leaves the label alone, but the tick sound below still plays.
            if (value != m_currentValue) {
                m_currentValue = value;
                updateText();
            }
            playSound(m_tickSound);
            if (counting && m_currentValue == m_targetValue)
                playSound(m_endSound);
        }
    }
    // Also reached when start and target are equal from the beginning. The call names the base
    // class because this class's finish() returns early in the counting modes and would play the
    // end sound again by fraction.
    if (m_currentValue == m_targetValue) {
        playSound(m_tickSound);
        ModifierFraction::finish();
    }
    return result;
}

int ModifierNumberSpinner::countedValue(int ticks) const
{
    // The sums are made in 64 bits, so a large step or many ticks can pass the int range before
    // the value is cut back to the target.
    const std::int64_t target = m_targetValue;
    const std::int64_t direction = target > m_currentValue ? 1 : -1;
    std::int64_t value = m_currentValue;
    if (m_spinMode == ByStep) {
        value += direction * ticks * std::llabs(m_step);
    } else {
        // The digit step is worked out anew for each tick. With base 10 and 1234 to go, power
        // stops at 1000; with 234 left it is 100, with 34 left 10, then 1.
        for (int i = 0; i < ticks && (target - value) * direction > 0; ++i) {
            const double distance = static_cast<double>(std::llabs(value - target));
            double power = 1.0;
            while (power < kLargestDigitStep && m_digitBase * power <= distance)
                power *= 10.0;
            value +=
                direction * std::max(static_cast<std::int64_t>(power), static_cast<std::int64_t>(m_step));
        }
    }
    // Stops an overshoot in either direction, and keeps the result between two ints so that the
    // cast below fits.
    if ((value - target) * direction > 0)
        value = target;
    return static_cast<int>(value);
}

void ModifierNumberSpinner::setClient(const SmartPtr<GameNode>& node)
{
    m_label = dynamic_cast<Label*>(node.get());
    Modifier::setClient(m_label ? node : SmartPtr<GameNode>());
}

void ModifierNumberSpinner::start()
{
    ModifierFraction::start();
    if (hasFlag(StartFromClient) && m_label) {
        m_startValue = stringToInt(m_label->getText());
        m_currentValue = m_startValue;
    }
}

void ModifierNumberSpinner::finish()
{
    if (m_spinMode == ByStep || m_spinMode == ByDigits)
        return;
    // The base finish() is not called here: update() ends the spinner once it sees the value at
    // the target.
    playSound(m_endSound);
    if (m_currentValue != m_targetValue) {
        m_currentValue = m_targetValue;
        updateText();
    }
}

void ModifierNumberSpinner::onNodeRemoved(GameNode* node)
{
    // Checked before the base class handles the removal, while the done flag still tells whether
    // the spinner was running.
    if (!getDoneFlag() && node && m_label.get() == node)
        m_label.reset();
    ModifierFraction::onNodeRemoved(node);
}

void ModifierNumberSpinner::setNumberFormat(int format)
{
    m_numberFormat = format;
    updateText();
}

void ModifierNumberSpinner::updateText()
{
    // Without a label the value still counts; just the writing is skipped.
    if (!m_label)
        return;
    utf8string number;
    if (m_numberFormat == Plain) {
        number = intToString(m_currentValue);
    } else if (m_numberFormat == Duration) {
        number = formatDuration(m_currentValue);
    } else {
        // Digits are grouped unsigned: a value below 0 is its sign and its grouped magnitude.
        const std::uint32_t magnitude =
            static_cast<std::uint32_t>(std::llabs(static_cast<std::int64_t>(m_currentValue)));
        // The magnitude is taken in 64 bits because -2147483648 has no positive int.
        number = groupDigits(magnitude, getNumberSymbol("CTEXT_DIGIT_GROUPING_SYMBOL"));
        if (m_currentValue < 0)
            number = utf8string("-") + number;
    }
    m_label->setText(m_prefix + number + m_suffix);
}

void ModifierNumberSpinner::playSound(const std::shared_ptr<iSoundEffect>& sound)
{
    if (sound)
        sound->play(1.0f, 0.0f, 1.0f, false);
}

} // namespace Ovra
