// GameStatistics: the game-wide counters a player profile keeps; so far the fields and the
// reset a new shift makes. Saving, loading and merging come with the profile's records.
#pragma once

namespace Cuv {

struct GameStatistics
{
    // Saved with the profile.
    float pixelsTraveled = 0.0f;
    int timesRegisterUsed = 0;
    int levelsCleanBeforeEnd = 0;
    int targetScoreChain = 0;
    int cheeseProductsServed = 0;
    int numTimesQuickBonus = 0;
    // Kept for the run only.
    int comboCheckoutChain = 0;
    int nrProductsBurned = 0;

    // A new shift: the per-shift counts go back to 0. The saved totals stay, and so does the
    // combo chain, which runs across shifts.
    void resetShiftCounters() { nrProductsBurned = 0; }
};

} // namespace Cuv
