// CPU time of the main thread split by what spent it: the script's move loop and each engine
// task of a frame. Probes between the tasks close one phase and open the next; the bunnymark's
// --cpu mode prints the split per sprite.
#pragma once

#include "loop/iTask.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Bunnymark {

// The calling thread's CPU counter: the hardware cycle counter through perf_event when the
// machine lends it (virtual machines often do not), otherwise the thread's CPU clock in ns.
class ThreadCpuCounter
{
public:
    ThreadCpuCounter();
    ~ThreadCpuCounter();
    ThreadCpuCounter(const ThreadCpuCounter&) = delete;
    ThreadCpuCounter& operator=(const ThreadCpuCounter&) = delete;

    uint64_t read() const;
    bool countsCycles() const { return m_fd >= 0; }
    const char* unit() const { return countsCycles() ? "cycles" : "ns"; }

private:
    int m_fd = -1;
};

class CpuPhases
{
public:
    enum Phase
    {
        // The script's move: its own Lua, then the position writes through the bridge.
        ScriptLua,
        ScriptWrites,
        Input,
        // The update walk and the call of the script's onTick, without the script's sections.
        Update,
        // The render walk, the graphics context's batching and the present.
        Render,
        // The batch's GL calls (buffer upload, draws): llvmpipe runs its vertex stage in them.
        Gl,
        Purge,
        // The main loop around the tasks: the frame stamp and the window's event pump.
        Loop,
        PhaseCount
    };
    static const char* name(Phase phase);

    // Starts a new count; the time from here on belongs to the given phase.
    void start(Phase current);
    // What ran since the last switch belongs to the phase that was current; phase runs now.
    void enter(Phase phase);
    // Switches into phase and answers the phase it left.
    Phase swap(Phase phase);
    Phase current() const { return m_current; }

    // "cpu    N=...": per frame and per sprite, the script and the engine with their phases, over
    // the frames counted since start; then the quads the last frame drew.
    std::string summary(int sprites);
    // The frames whose boundary was passed since start.
    void countFrame()
    {
        ++m_frames;
        m_quadsLastFrame = m_quads;
        m_quads = 0;
    }
    // Quads the batch's indexed draws drew: sprites the batch had no room for are not among them
    // (nor those the graphics context skipped as wholly outside the window).
    void countQuads(int quads) { m_quads += quads; }
    int frames() const { return m_frames; }
    const ThreadCpuCounter& counter() const { return m_counter; }

private:
    ThreadCpuCounter m_counter;
    std::array<uint64_t, PhaseCount> m_spent{};
    Phase m_current = Loop;
    uint64_t m_since = 0;
    int m_frames = 0;
    int m_quads = 0;
    int m_quadsLastFrame = 0;
};

// Under callgrind (bench/bunnymark/callgrind): the counts start afresh where the counted frames
// start, and what they counted is dumped, named by the sprites and frames, where they end.
// Nothing happens outside valgrind.
void startInstructionCount();
void dumpInstructionCount(int sprites, int frames);

// Routes the batch's GL entry points (uploads and draws) through the phases, so their time counts
// as "gl". Installed once the renderer has called them (the loader resolves an entry point on its
// first call and would overwrite an earlier replacement).
void probeGlCalls(CpuPhases& phases);

// A task that opens a phase when it runs; placed before the task whose cost it is to count.
class PhaseProbe : public Ovra::iTask
{
public:
    PhaseProbe(CpuPhases& phases, CpuPhases::Phase phase, bool endsFrame = false);
    void run(int elapsedMs) override;

private:
    CpuPhases& m_phases;
    CpuPhases::Phase m_phase;
    bool m_endsFrame;
};

} // namespace Bunnymark
