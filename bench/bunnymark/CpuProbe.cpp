// The main thread's CPU counter and its split into the phases of a frame.
#include "CpuProbe.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace Bunnymark {

ThreadCpuCounter::ThreadCpuCounter()
{
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_CPU_CYCLES;
    // The kernel's share (the X server's socket, the driver's futexes) is the frame's too; a
    // machine that allows user space only is still counted.
    for (int excludeKernel = 0; excludeKernel <= 1 && m_fd < 0; ++excludeKernel) {
        attr.exclude_kernel = excludeKernel;
        attr.exclude_hv = 1;
        m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
}

ThreadCpuCounter::~ThreadCpuCounter()
{
    if (m_fd >= 0)
        close(m_fd);
}

uint64_t ThreadCpuCounter::read() const
{
    if (m_fd >= 0) {
        uint64_t value = 0;
        if (::read(m_fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            return value;
    }
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

const char* CpuPhases::name(Phase phase)
{
    static const char* const names[PhaseCount] = {"input", "update", "script", "render", "purge", "loop"};
    return phase >= 0 && phase < PhaseCount ? names[phase] : "?";
}

void CpuPhases::start(Phase current)
{
    m_spent.fill(0);
    m_frames = 0;
    m_current = current;
    m_since = m_counter.read();
}

void CpuPhases::enter(Phase phase)
{
    swap(phase);
}

CpuPhases::Phase CpuPhases::swap(Phase phase)
{
    const uint64_t now = m_counter.read();
    m_spent[m_current] += now - m_since;
    m_since = now;
    const Phase left = m_current;
    m_current = phase;
    return left;
}

std::string CpuPhases::summary(int sprites)
{
    // What ran up to this call belongs to the open phase.
    swap(m_current);
    const double perFrame = m_frames > 0 ? 1.0 / m_frames : 0.0;
    const double perSprite = sprites > 0 ? perFrame / sprites : 0.0;
    uint64_t total = 0;
    for (uint64_t spent : m_spent)
        total += spent;
    const uint64_t engine = total - m_spent[Script];
    // A frame in ms of thread time (or millions of cycles), a sprite in ns (or cycles).
    char line[512];
    int used = std::snprintf(line, sizeof line, "%-6s N=%6d  %7.2f %s/frame  %7.1f %s/sprite: script %.1f  engine %.1f (",
                             "cpu", sprites, static_cast<double>(total) * perFrame * 1e-6,
                             m_counter.countsCycles() ? "Mcycles" : "ms", static_cast<double>(total) * perSprite,
                             m_counter.unit(), static_cast<double>(m_spent[Script]) * perSprite,
                             static_cast<double>(engine) * perSprite);
    for (int phase = 0; phase < PhaseCount && used > 0 && used < static_cast<int>(sizeof line); ++phase) {
        if (phase == Script)
            continue;
        used += std::snprintf(line + used, sizeof line - used, "%s%s %.1f", phase == Input ? "" : ", ",
                              name(static_cast<Phase>(phase)), static_cast<double>(m_spent[phase]) * perSprite);
    }
    if (used > 0 && used < static_cast<int>(sizeof line))
        std::snprintf(line + used, sizeof line - used, ")");
    return line;
}

PhaseProbe::PhaseProbe(CpuPhases& phases, CpuPhases::Phase phase, bool endsFrame)
    : iTask(Ovra::utf8string("BunnymarkProbe")), m_phases(phases), m_phase(phase), m_endsFrame(endsFrame)
{}

void PhaseProbe::run(int /*elapsedMs*/)
{
    m_phases.enter(m_phase);
    if (m_endsFrame)
        m_phases.countFrame();
}

} // namespace Bunnymark
