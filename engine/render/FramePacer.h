// FramePacer: keeps the frames the device has been handed but not finished to a bound, so
// that what the player does shows on screen within that many frames. A fence marks each
// presented frame; presenting one more than the bound waits for the oldest.
#pragma once

#include <cstdint>
#include <deque>

namespace Ovra {

// The device's fences: a mark put into its command stream after a frame.
class iFrameFences
{
public:
    virtual ~iFrameFences() = default;
    // 0 when no fence could be made.
    virtual uint64_t insertFence() = 0;
    // Whether the device has passed the fence, without waiting.
    virtual bool hasPassed(uint64_t fence) = 0;
    // Waits until the device has passed the fence.
    virtual void waitFor(uint64_t fence) = 0;
    virtual void deleteFence(uint64_t fence) = 0;
};

class FramePacer
{
public:
    static constexpr int DefaultFramesInFlight = 2;

    explicit FramePacer(iFrameFences& fences, int maxFramesInFlight = DefaultFramesInFlight)
        : m_fences(fences), m_maxFramesInFlight(maxFramesInFlight)
    {}
    ~FramePacer() { clear(); }
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // After a present: fences the frame, retires the frames the device finished and waits
    // for the oldest while more than the bound are still in flight.
    void framePresented();
    // Forgets every fence (the device is going away).
    void clear();
    int getFramesInFlight() const { return static_cast<int>(m_inFlight.size()); }

private:
    iFrameFences& m_fences;
    int m_maxFramesInFlight;
    std::deque<uint64_t> m_inFlight;
};

} // namespace Ovra
