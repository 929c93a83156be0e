// ArchiveFile: reading one entry through a stream or from memory.
#include "files/ArchiveFile.h"

#include "core/Scrambler.h"
#include "files/Archive.h"
#include "files/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Ovra {

// Gives one opened file a size, a position and reads, whether its bytes come from a stream or from
// a buffer. While a stream is open, it is kept at m_start plus m_position, and methods that move
// one must move the other. A folder file starts with an unknown size, which findStreamSize
// measures on demand; package and zip entries get theirs from the archive. loadIntoMemory turns a
// stream into a buffer for good, and descramble builds on it. The archive is a plain back pointer,
// cleared by detach when the archive goes first.
ArchiveFile::ArchiveFile(Archive* archive, const utf8string& path, int state)
    : m_archive(archive), m_path(path), m_state(state)
{}

ArchiveFile::~ArchiveFile()
{
    close();
    if (m_archive != nullptr)
        m_archive->forget(this);
}

std::shared_ptr<ArchiveFile> ArchiveFile::openPlain(const utf8string& path)
{
    FILE* stream = fopenUtf8("rb", path);
    if (stream == nullptr)
        return {};
    auto file = std::make_shared<ArchiveFile>(nullptr, path, FolderStream);
    file->m_stream = stream;
    return file;
}

void ArchiveFile::open()
{
    if (hasContent() || m_archive == nullptr)
        return;
    // Only these two states can be reopened. A package stream, or a file already loaded into
    // memory, stays closed after close().
    if (m_state == ZipEntry) {
        m_archive->readZipEntry(*this);
    } else if (m_state == FolderStream) {
        utf8string fullPath;
        if (!m_archive->folderPath(m_path, fullPath))
            return;
        m_stream = fopenUtf8("rb", fullPath);
        m_position = 0;
        // The old size is dropped so that it is measured again on the new stream.
        m_sizeKnown = false;
        m_size = 0;
        if (m_stream != nullptr && m_archive->isEnc())
            descramble();
    }
}

void ArchiveFile::close()
{
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    m_buffer.reset();
}

void ArchiveFile::detach()
{
    close();
    m_archive = nullptr;
}

utf8string ArchiveFile::getFullPath() const
{
    if (m_archive == nullptr)
        return m_path;
    return m_archive->getLocation() + m_path;
}

void ArchiveFile::findStreamSize()
{
    if (m_state != FolderStream || m_sizeKnown || m_stream == nullptr)
        return;
    if (std::fseek(m_stream, 0, SEEK_END) != 0)
        return;
    const long end = std::ftell(m_stream);
    if (end < 0)
        return;
    // Sizes are held in 32 bits, so a longer file is reported as the largest value that fits.
    m_size = static_cast<uint32_t>(std::min<long long>(end, std::numeric_limits<uint32_t>::max()));
    m_position = m_size;
    m_sizeKnown = true;
}

uint32_t ArchiveFile::getSize()
{
    findStreamSize();
    return m_size;
}

void ArchiveFile::syncStream()
{
    // For a package entry that starts at 500, position 20 lies at byte 520 of the package. Content
    // in a buffer needs no move.
    if (m_stream != nullptr)
        std::fseek(m_stream, static_cast<long>(m_start) + static_cast<long>(m_position), SEEK_SET);
}

uint32_t ArchiveFile::read(void* destination, uint32_t length)
{
    if (destination == nullptr || length == 0)
        return 0;
    // A folder file whose size was never asked for reads until its stream ends.
    const bool bounded = m_state != FolderStream || m_sizeKnown;
    if (bounded) {
        if (m_position >= m_size)
            return 0;
        // With size 10 and position 7, a request for 5 bytes becomes 3, which keeps a package
        // entry from running into the bytes after it. The check above keeps this subtraction from
        // wrapping.
        length = std::min(length, m_size - m_position);
    }
    uint32_t count = 0;
    if (m_stream != nullptr) {
        count = static_cast<uint32_t>(std::fread(destination, 1, length, m_stream));
    } else if (m_buffer != nullptr && bounded) {
        std::memcpy(destination, m_buffer.get() + m_position, length);
        count = length;
    }
    m_position += count;
    return count;
}

uint32_t ArchiveFile::seek(int64_t offset, int origin)
{
    if (m_state == FolderStream && !m_sizeKnown && m_stream != nullptr) {
        // Learning the size must not move a relative seek's starting point to the end.
        const uint32_t position = m_position;
        findStreamSize();
        m_position = position;
        syncStream();
    }
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(m_position) + offset;
        break;
    case 2:
        // The offset counts backwards, unlike SEEK_END in stdio: with size 10, an offset of 4
        // leads to 6, and a negative one is clamped to 10.
        target = static_cast<int64_t>(m_size) - offset;
        break;
    default:
        return m_position;
    }
    target = std::clamp<int64_t>(target, 0, m_size);
    if (static_cast<uint32_t>(target) != m_position) {
        m_position = static_cast<uint32_t>(target);
        syncStream();
    }
    return m_position;
}

uint8_t* ArchiveFile::loadIntoMemory()
{
    if (m_buffer != nullptr)
        return m_buffer.get();
    if (m_stream == nullptr || (m_state != FolderStream && m_state != PackageStream))
        return nullptr;
    // Learning a folder file's size moves its position to the end; the caller's position stays.
    const uint32_t position = m_position;
    // If 4 of 10 bytes were read before the size was known, measuring moves m_position to 10 and
    // it is put back to 4 below. With a known size nothing moves.
    const bool sizeWasKnown = m_state != FolderStream || m_sizeKnown;
    findStreamSize();
    if (!sizeWasKnown)
        m_position = position;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<std::size_t>(m_size) + 2]);
    if (buffer == nullptr)
        return nullptr;
    std::fseek(m_stream, static_cast<long>(m_start), SEEK_SET);
    const std::size_t got = std::fread(buffer.get(), 1, m_size, m_stream);
    // A file cut short keeps what was there.
    m_size = static_cast<uint32_t>(got);
    buffer[m_size] = 0;
    buffer[m_size + 1] = 0;
    std::fclose(m_stream);
    m_stream = nullptr;
    m_buffer = std::move(buffer);
    m_position = std::min(m_position, m_size);
    // From here reads are bounded and come from the buffer. The returned pointer belongs to this
    // file and is valid until close() or destruction.
    m_state = InMemory;
    m_sizeKnown = true;
    return m_buffer.get();
}

bool ArchiveFile::descramble()
{
    if (!m_scramblePending)
        return false;
    uint8_t* content = loadIntoMemory();
    if (content == nullptr)
        return false;
    descrambleBuffer(content, m_size);
    // Cleared only after success, so a failed load can be retried, while a second call cannot run
    // over content that is already readable.
    m_scramblePending = false;
    return true;
}

} // namespace Ovra
