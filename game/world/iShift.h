// iShift: the day's shift as the characters below the game level see it. The game level runs
// the one shift there is and hands it out through Level::getShift; a plain level has none.
#pragma once

namespace Cuv {

class iShift
{
public:
    virtual ~iShift() = default;

    // The shift is over for the guests: closing, the staff leaving, after the shift or done.
    virtual bool hasShiftFinished() const = 0;
    // The staff's working time is over: from the staff leaving on, they go home no more.
    virtual bool isStaffTimeOver() const = 0;
    // Asks the shift's end to send everyone out once more before it finishes.
    virtual void setExitAllCharactersRequested(bool requested) = 0;
};

} // namespace Cuv
