// FramePacer: the bound on frames in flight.
#include "render/FramePacer.h"

namespace Ovra {

void FramePacer::framePresented()
{
    // A frame without a fence is not queued, so the bound does not count it.
    if (const uint64_t fence = m_fences.insertFence())
        m_inFlight.push_back(fence);
    while (!m_inFlight.empty()) {
        const uint64_t oldest = m_inFlight.front();
        // With a bound of 2 and fences 1 to 3 queued, this waits for 1, then only polls 2.
        if (static_cast<int>(m_inFlight.size()) > m_maxFramesInFlight)
            m_fences.waitFor(oldest);
        else if (!m_fences.hasPassed(oldest))
            break;
        m_fences.deleteFence(oldest);
        m_inFlight.pop_front();
    }
}

void FramePacer::clear()
{
    // Fences still pending are deleted without waiting.
    for (const uint64_t fence : m_inFlight)
        m_fences.deleteFence(fence);
    m_inFlight.clear();
}

} // namespace Ovra
