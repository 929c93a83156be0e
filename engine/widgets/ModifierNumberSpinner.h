// ModifierNumberSpinner: counts the number a label shows from a start value to a target value
// (the game's money and score counters): by the fraction of its time, by a fixed step per
// tick, or by digits, biggest first; with tick and end sounds and a text around the number.
#pragma once

#include "modifiers/ModifierFraction.h"
#include "resources/iSoundEffect.h"
#include "widgets/Label.h"

#include <memory>

namespace Ovra {

class ModifierNumberSpinner : public ModifierFraction
{
public:
    enum SpinMode
    {
        ByStep = 0,
        ByDigits = 1,
        ByFraction = 2,
    };
    enum NumberFormat
    {
        Plain = 0,
        Grouped = 1,
        Duration = 2,
    };

    // From start to target in 2600 ms.
    ModifierNumberSpinner(int startValue, int targetValue);
    // From the number the label shows when the spinner starts to target in 1000 ms.
    explicit ModifierNumberSpinner(int targetValue);

    // Counts on. By fraction the value follows the time; by step and by digits it moves
    // once per tick of tickTime and keeps counting past the end of the time until it
    // reaches the target. Reaching the target plays the tick sound and ends the spinner.
    int update(int dt) override;
    // Only a label is taken, as label and client both; any other node leaves neither.
    void setClient(const SmartPtr<GameNode>& node) override;
    // With StartFromClient the start value is the number the label shows.
    void start() override;
    // The end of the time: by fraction it plays the end sound and shows the target; the
    // counting modes ignore it and count on.
    void finish() override;
    // The label going leaves the spinner without label while it runs.
    void onNodeRemoved(GameNode* node) override;

    const SmartPtr<Label>& getLabel() const { return m_label; }
    int getStartValue() const { return m_startValue; }
    int getTargetValue() const { return m_targetValue; }
    int getCurrentValue() const { return m_currentValue; }
    int getSpinMode() const { return m_spinMode; }
    void setSpinMode(int mode) { m_spinMode = mode; }
    int getNumberFormat() const { return m_numberFormat; }
    // Writes the text at once in the new format.
    void setNumberFormat(int format);
    // The smallest change per tick in the counting modes.
    void setStep(int step) { m_step = step; }
    // Below 1 ms counts as 1 ms.
    void setTickTime(int ms) { m_tickTime = ms; }
    void setDigitBase(float base) { m_digitBase = base; }
    void setTickSound(std::shared_ptr<iSoundEffect> sound) { m_tickSound = std::move(sound); }
    void setEndSound(std::shared_ptr<iSoundEffect> sound) { m_endSound = std::move(sound); }
    void setPrefix(const utf8string& prefix) { m_prefix = prefix; }
    void setSuffix(const utf8string& suffix) { m_suffix = suffix; }

    // The label's text: prefix, the current value in the number format, suffix.
    void updateText();

private:
    // The value after this update's ticks in the counting modes.
    int countedValue(int ticks) const;
    static void playSound(const std::shared_ptr<iSoundEffect>& sound);

    SmartPtr<Label> m_label;
    int m_startValue;
    int m_targetValue;
    int m_currentValue;
    int m_step = 1;
    int m_tickTime = 1;
    int m_tickElapsed = 0;
    float m_digitBase = 10.0f;
    std::shared_ptr<iSoundEffect> m_tickSound;
    std::shared_ptr<iSoundEffect> m_endSound;
    int m_spinMode = ByFraction;
    int m_numberFormat = Grouped;
    utf8string m_prefix;
    utf8string m_suffix;
};

} // namespace Ovra
