// PyroFileFile: reads, seeks and positions of the archive file.
#include "media/PyroFileFile.h"

#include "files/ArchiveFile.h"

#include <algorithm>
#include <climits>

namespace Ovra {

namespace {

// Archive positions are unsigned 32-bit; the kit's are ints.
int toKitCount(uint32_t value)
{
    return static_cast<int>(std::min<uint32_t>(value, INT_MAX));
}

} // namespace

int PyroFileFile::read(void* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    return toKitCount(m_file.read(buffer, static_cast<uint32_t>(size)));
}

int PyroFileFile::seek(int offset, int origin)
{
    return toKitCount(m_file.seek(offset, origin));
}

int PyroFileFile::tell()
{
    return toKitCount(m_file.getPosition());
}

} // namespace Ovra
