// ShiftStatistics: what the profile remembers of one shift: the mouse, the best won score, how
// often it was won and the best result. Saving, loading and the Lua class come later.
#pragma once

namespace Cuv {

struct ShiftStatistics
{
    bool foundMouse = false;
    // -1 until the shift is first won.
    int highestScore = -1;
    int numTimesShiftFinished = 0;
    // 0 never won, 1 target reached, 2 expert reached; only rises.
    int completedLevel = 0;
};

} // namespace Cuv
