// DisplayedCounter: adding to the amount and to what is shown, within the bounds.
#include "sprites/DisplayedCounter.h"

namespace Cuv {

namespace {
// Sums in 64 bits, held to what an int holds: unbounded counters saturate instead of
// overflowing.
int saturated(long long amount)
{
    if (amount > INT_MAX)
        return INT_MAX;
    if (amount < INT_MIN)
        return INT_MIN;
    return static_cast<int>(amount);
}
} // namespace

int DisplayedCounter::clamp(long long amount) const
{
    if (!bounded)
        return saturated(amount);
    if (amount <= minimum)
        return minimum;
    return amount < maximum ? static_cast<int>(amount) : maximum;
}

void DisplayedCounter::add(int amount)
{
    value = clamp(static_cast<long long>(value) + amount);
    pending.pushBack(amount);
}

void DisplayedCounter::addDisplayed(int delta)
{
    displayed = clamp(static_cast<long long>(displayed) + delta);
    pending.remove(delta);
}

void DisplayedCounter::set(int amount)
{
    value = clamp(amount);
    displayed = value;
    pending.clear();
}

} // namespace Cuv
