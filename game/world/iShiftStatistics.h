// iShiftStatistics: the day's counters the end-of-shift analytics report. The customer groups,
// tables and the tray count what they see through the current level (Level::getShiftStatistics);
// a plain level keeps none.
#pragma once

namespace Cuv {

class iShiftStatistics
{
public:
    virtual ~iShiftStatistics() = default;

    virtual void incAngryLeaveCount() = 0;
    virtual void incTableWaitLeaveCount() = 0;
    virtual void incEntertainCount() = 0;
    // A group paid in that mood: 4 ecstatic, 3 happy, 2 neutral, 1 annoyed, 0 angry; any
    // other mood counts nowhere.
    virtual void incCheckoutCount(int mood) = 0;
    virtual void incFullOrderAtOnceCount() = 0;
    virtual void incCustomerChainCount() = 0;
    virtual void incMoodNeverDroppedCount() = 0;
    virtual void incCompoundQuitCount() = 0;
};

} // namespace Cuv
