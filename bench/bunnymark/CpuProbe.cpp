// The main thread's CPU counter and its split into the phases of a frame.
#include "CpuProbe.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <epoxy/gl.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
// Without the header the request does nothing, but the cast still uses the argument, so the label
// built in dumpInstructionCount() does not become an unused variable.
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace Bunnymark {

// Opens a hardware cycle counter for the calling thread on any CPU (pid 0, cpu -1), so the object
// must be constructed on the thread it is to measure.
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
        // The first pass counts the kernel too; the second, tried only if the first was refused,
        // leaves it out. If both fail, m_fd stays negative and read() uses the thread's CPU clock.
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

// Gives a running total, in cycles from the perf counter or in nanoseconds from the thread clock,
// so a single value means nothing and callers subtract two of them.
uint64_t ThreadCpuCounter::read() const
{
    if (m_fd >= 0) {
        uint64_t value = 0;
        // The :: is required: a plain read would find this method instead of the system call.
        if (::read(m_fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            return value;
    }
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// The names are listed in the order of the enum and must be kept in step with it; a phase added
// without a name would leave a null pointer here.
const char* CpuPhases::name(Phase phase)
{
    static const char* const names[PhaseCount] = {"lua",    "writes", "input", "update",
                                                  "render", "gl",     "purge", "loop"};
    return phase >= 0 && phase < PhaseCount ? names[phase] : "?";
}

// Clears the totals and takes a fresh reading, so nothing that ran before this call is charged to
// the phase now opened.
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

// Charges the time since the last switch to the phase being left and returns that phase, so a
// caller can restore it. If Update opened at 100, swap(Gl) at 140 adds 40 to Update, and
// enter(Update) at 170 adds 30 to Gl. One reading both closes and opens, so no time falls between
// phases.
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
    // This is per sprite and per frame: 300,000,000 ns over 100 frames of 1000 sprites print as
    // 3.00 ms/frame and 3000.0 ns/sprite. Zero frames or sprites give 0 instead of a division by
    // zero.
    const double perSprite = sprites > 0 ? perFrame / sprites : 0.0;
    const auto sum = [this](int first, int end) {
        uint64_t total = 0;
        for (int phase = first; phase < end; ++phase)
            total += m_spent[phase];
        return static_cast<double>(total);
    };
    // The split relies on the enum's order: phases before Input are the script's, those from Input
    // on are the engine's.
    const double script = sum(ScriptLua, Input);
    const double engine = sum(Input, PhaseCount);
    std::string line;
    char part[160];
    // A frame in ms of thread time (or millions of cycles), a sprite in ns (or cycles).
    std::snprintf(part, sizeof part, "%-6s N=%6d  %7.2f %s/frame  %7.1f %s/sprite: script %.1f (", "cpu",
                  sprites, (script + engine) * perFrame * 1e-6, m_counter.countsCycles() ? "Mcycles" : "ms",
                  (script + engine) * perSprite, m_counter.unit(), script * perSprite);
    line += part;
    for (int phase = 0; phase < PhaseCount; ++phase) {
        // Reaching Input closes the script's bracket and opens the engine's; the first entry of
        // each bracket goes without a comma.
        if (phase == Input) {
            std::snprintf(part, sizeof part, ")  engine %.1f (", engine * perSprite);
            line += part;
        }
        std::snprintf(part, sizeof part, "%s%s %.1f", phase == ScriptLua || phase == Input ? "" : ", ",
                      name(static_cast<Phase>(phase)), static_cast<double>(m_spent[phase]) * perSprite);
        line += part;
    }
    std::snprintf(part, sizeof part, ")  quads/frame=%d", m_quadsLastFrame);
    return line + part;
}

void startInstructionCount()
{
    CALLGRIND_ZERO_STATS;
}

void dumpInstructionCount(int sprites, int frames)
{
    char name[64];
    // The label carries the sprite and frame counts, so a dump's totals can be divided per sprite
    // and per frame.
    std::snprintf(name, sizeof name, "bunnymark N=%d frames=%d", sprites, frames);
    CALLGRIND_DUMP_STATS_AT(name);
}

namespace {

// GL entry points have no room for a user argument, so the probes find their phases here. A
// non-null value also marks the probes as installed.
CpuPhases* g_glPhases = nullptr;
PFNGLBUFFERDATAPROC g_bufferData = nullptr;
PFNGLBUFFERSUBDATAPROC g_bufferSubData = nullptr;
PFNGLMAPBUFFERRANGEPROC g_mapBufferRange = nullptr;
PFNGLUNMAPBUFFERPROC g_unmapBuffer = nullptr;
PFNGLDRAWELEMENTSPROC g_drawElements = nullptr;
PFNGLDRAWARRAYSPROC g_drawArrays = nullptr;
PFNGLDRAWRANGEELEMENTSBASEVERTEXPROC g_drawRangeElementsBaseVertex = nullptr;
PFNGLCLIENTWAITSYNCPROC g_clientWaitSync = nullptr;

// Runs one GL call as the phase "gl" and returns to the phase it interrupted.
template <typename Call> auto asGlPhase(Call call)
{
    // The interrupted phase is kept in this call, so GL work returns to whichever phase issued it,
    // update or render alike.
    const CpuPhases::Phase left = g_glPhases->swap(CpuPhases::Gl);
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        g_glPhases->enter(left);
    } else {
        // The result is held until the old phase is restored; a void call has none to hold, hence
        // the separate branch.
        auto result = call();
        g_glPhases->enter(left);
        return result;
    }
}

void GLAPIENTRY bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // The call must go through the saved pointer: the epoxy entry now leads back to this function
    // and would recurse without end.
    asGlPhase([&] { g_bufferData(target, size, data, usage); });
}
void GLAPIENTRY bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    asGlPhase([&] { g_bufferSubData(target, offset, size, data); });
}
void* GLAPIENTRY mapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    return asGlPhase([&] { return g_mapBufferRange(target, offset, length, access); });
}
GLboolean GLAPIENTRY unmapBuffer(GLenum target)
{
    return asGlPhase([&] { return g_unmapBuffer(target); });
}
void GLAPIENTRY drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    // Two triangles of three indices make a quad, so 600 indices count as 100 quads. Other modes
    // are timed but not counted.
    if (mode == GL_TRIANGLES)
        g_glPhases->countQuads(count / 6);
    asGlPhase([&] { g_drawElements(mode, count, type, indices); });
}
void GLAPIENTRY drawArrays(GLenum mode, GLint first, GLsizei count)
{
    asGlPhase([&] { g_drawArrays(mode, first, count); });
}
// The renderer draws each batch from its place in the vertex ring.
void GLAPIENTRY drawRangeElementsBaseVertex(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                            const void* indices, GLint baseVertex)
{
    if (mode == GL_TRIANGLES)
        g_glPhases->countQuads(count / 6);
    asGlPhase([&] { g_drawRangeElementsBaseVertex(mode, start, end, count, type, indices, baseVertex); });
}
// Waiting for the driver to finish a frame is GL time too.
GLenum GLAPIENTRY clientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    return asGlPhase([&] { return g_clientWaitSync(sync, flags, timeout); });
}

template <typename Pointer> void reroute(Pointer& entry, Pointer& saved, Pointer probe)
{
    // The real entry is saved before it is overwritten, or it would be lost. The shared Pointer
    // type makes a probe with the wrong signature fail to compile.
    saved = entry;
    entry = probe;
}

} // namespace

void probeGlCalls(CpuPhases& phases)
{
    // Later calls must do nothing: rerouting twice would save the probe as the real function, and
    // it would then call itself forever. The phases given first stay in use and must outlive the
    // GL calls that follow.
    if (g_glPhases)
        return;
    g_glPhases = &phases;
    reroute(epoxy_glBufferData, g_bufferData, bufferData);
    reroute(epoxy_glBufferSubData, g_bufferSubData, bufferSubData);
    reroute(epoxy_glMapBufferRange, g_mapBufferRange, mapBufferRange);
    reroute(epoxy_glUnmapBuffer, g_unmapBuffer, unmapBuffer);
    reroute(epoxy_glDrawElements, g_drawElements, drawElements);
    reroute(epoxy_glDrawArrays, g_drawArrays, drawArrays);
    reroute(epoxy_glDrawRangeElementsBaseVertex, g_drawRangeElementsBaseVertex, drawRangeElementsBaseVertex);
    reroute(epoxy_glClientWaitSync, g_clientWaitSync, clientWaitSync);
}

PhaseProbe::PhaseProbe(CpuPhases& phases, CpuPhases::Phase phase, bool endsFrame)
    : iTask(Ovra::utf8string("BunnymarkProbe")), m_phases(phases), m_phase(phase), m_endsFrame(endsFrame)
{}

// Placed ahead of a task, the probe opens that task's phase, which then collects all the time up
// to the next switch. A probe that ends the frame also counts it, which gives summary() its
// divisor.
void PhaseProbe::run(int /*elapsedMs*/)
{
    m_phases.enter(m_phase);
    if (m_endsFrame)
        m_phases.countFrame();
}

} // namespace Bunnymark
