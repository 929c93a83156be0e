// DisplayedCounter: an amount and the amount shown to the player, which lags behind while
// changes wait to be shown, optionally held to bounds. An object's stock is one.
#pragma once

#include "core/OvVector.h"

#include <climits>

namespace Cuv {

struct DisplayedCounter
{
    int value = 0;
    int displayed = 0;
    // Amounts added to value that the display has not caught up with, oldest first.
    Ovra::OvVector<int> pending;
    // One above the smallest int, so negating the bound cannot overflow.
    int minimum = -INT_MAX;
    int maximum = INT_MAX;
    bool bounded = false;

    // The amount held to [minimum, maximum] when bounded; as it is otherwise.
    int clamp(long long amount) const;
    // Adds to value (held to the bounds) and remembers the amount asked for, not the change
    // made, as waiting to be shown.
    void add(int amount);
    // Adds to displayed (held to the bounds) and forgets the oldest waiting amount equal to
    // delta; other waiting amounts stay.
    void addDisplayed(int delta);
    // value and displayed both become the amount, held to the bounds; nothing waits.
    void set(int amount);
};

} // namespace Cuv
