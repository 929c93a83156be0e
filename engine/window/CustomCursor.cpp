// Frame animation of custom cursors.
#include "window/CustomCursor.h"

namespace Ovra {

// Keeps the time left over between calls, so that uneven steps still advance the frames at the set
// rate, and tells the caller whether the frame changed.
CustomCursor::CustomCursor(std::shared_ptr<const CursorImage> image, PointI hotSpot, int frameTime)
    : m_image(std::move(image)), m_hotSpot(hotSpot), m_frameTime(frameTime)
{}

bool CustomCursor::advance(int ms)
{
    if (m_frameTime < 1)
        return false;
    const int frameCount = m_image ? m_image->getFrameCount() : 0;
    const int before = m_frame;
    m_elapsed += ms;
    if (m_elapsed >= m_frameTime) {
        const int steps = m_elapsed / m_frameTime;
        m_elapsed %= m_frameTime;
        // Added as long long, since index plus steps could overflow an int; without frames the
        // index is 0.
        m_frame =
            frameCount > 0 ? static_cast<int>((static_cast<long long>(m_frame) + steps) % frameCount) : 0;
    }
    return m_frame != before;
}

void CustomCursor::rewind()
{
    m_elapsed = 0;
    m_frame = 0;
}

const CursorFrame* CustomCursor::currentFrame() const
{
    return m_image ? m_image->getFrame(m_frame) : nullptr;
}

} // namespace Ovra
