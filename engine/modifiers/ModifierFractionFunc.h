// ModifierFractionFunc: a timed modifier that hands its fraction to a native function, on
// every update or once per fixed interval (the button's flash).
#pragma once

#include "modifiers/ModifierFraction.h"

#include <functional>

namespace Ovra {

class ModifierFractionFunc : public ModifierFraction
{
public:
    using Callback = std::function<void(float fraction)>;

    // One cycle, linear; the creator may change the repeat count and the alternating
    // direction afterwards. An interval below 1 calls on every update.
    ModifierFractionFunc(int durationMs, int intervalMs, Callback callback);

    // The fraction's update, then the calls: one per update, or one per whole interval
    // passed (strictly) since the last call, all with the fraction of this update.
    int update(int dt) override;
    // The interval calls keep their pace across cycles: a new cycle starts the progress
    // again, so the time of the last call moves back by a cycle too.
    void onCycleEnd(bool last) override;

private:
    Callback m_callback;
    int m_interval;
    int m_lastCallTime = 0;
};

} // namespace Ovra
