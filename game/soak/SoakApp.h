// SoakApp: the game's own application, played by the monkey. Every frame it hands one waiting
// event to SDL, times the frame, and notes scenes, shifts, script errors, assertions, resource
// failures and resident memory in the run's record. Random is seeded; the clock is the run's.
#pragma once

#include "frontend/CuvApp.h"
#include "soak/FrameWatchdog.h"
#include "soak/Monkey.h"
#include "soak/SoakRecord.h"

#include <deque>
#include <string>

namespace Ovra {
class iClock;
}

namespace Cuv {

class SoakApp : public CuvApp
{
public:
    // Plays until the clock reaches endMs (then isTimeUp), or until the program ends itself.
    SoakApp(Monkey& monkey, SoakRecord& record, uint64_t randomSeed, uint64_t startMs, uint64_t endMs);

    bool isTimeUp() const { return m_timeUp; }
    // Told when each frame starts and ends, to catch one that never ends.
    void setWatchdog(FrameWatchdog* watchdog) { m_watchdog = watchdog; }

    // What the monkey sees now: the window and the visible buttons, customers, tables and
    // products of the node tree, in window pixels.
    MonkeyView look();

protected:
    bool mainLoopStep() override;
    // The last look at the resources, while they still exist.
    void shutdown() override;

private:
    void observe();
    void sampleMemory(uint64_t now);
    // Reads what the start holds at a shift's start or end once its frame has come.
    void readAtShift(uint64_t now);
    void checkResources();
    void holdControl(bool down);
    void traceGesture(const MonkeyView& view) const;

    Monkey& m_monkey;
    SoakRecord& m_record;
    uint64_t m_startMs, m_endMs;
    bool m_timeUp = false;
    std::deque<MonkeyStep> m_queue;
    int m_rest = 60;
    int m_wait = 0;
    bool m_controlHeld = false;
    const void* m_lastScene = nullptr;
    // The frame the current scene was first seen in.
    uint64_t m_sceneShownAt = 0;
    const void* m_lastLevel = nullptr;
    // The frame at which the shift just started, or just ended, is read
    // (SoakRecord::shiftReadings); 0 for none due.
    uint64_t m_readShiftAt = 0;
    SoakRecord::ShiftReading::Place m_readPlace = SoakRecord::ShiftReading::ShiftStart;
    const void* m_lastDayEnd = nullptr;
    bool m_rendererRead = false;
    FrameWatchdog* m_watchdog = nullptr;
    // A day-end screen was shown and no other scene has followed it yet.
    bool m_shopDue = false;
};

} // namespace Cuv
