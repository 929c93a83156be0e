// MemoryFileIO: reading and seeking in bytes held in memory.
#include "media/particles/iFileIO.h"

#include <algorithm>
#include <cstring>

namespace Ovra::Particles {

int MemoryFileIO::read(void* buffer, int size)
{
    if (size <= 0 || !buffer)
        return 0;
    // The position stays between 0 and the size, because seek clamps it and read adds no more than
    // is left, so this subtraction cannot wrap. At the end it gives 0.
    const std::size_t count = std::min(static_cast<std::size_t>(size), m_bytes.size() - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    return static_cast<int>(count);
}

int MemoryFileIO::seek(int offset, int origin)
{
    // Signed 64-bit arithmetic lets a target fall below zero before the clamp.
    const int64_t size = static_cast<int64_t>(m_bytes.size());
    int64_t target = 0;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(m_position) + offset;
        break;
    case 2:
        // With 10 bytes, an offset of 3 gives position 7.
        target = size - offset;
        break;
    default:
        return tell();
    }
    m_position = static_cast<std::size_t>(std::clamp<int64_t>(target, 0, size));
    return tell();
}

} // namespace Ovra::Particles
