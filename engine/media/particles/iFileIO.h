// iFileIO: how the particle kit reads a particle file. The engine implements it over an
// archive file; MemoryFileIO serves bytes already in memory (tests, tools).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Ovra::Particles {

class iFileIO
{
public:
    virtual ~iFileIO() = default;

    // Up to size bytes from the position into buffer; the count read, 0 at the end of the file
    // (a negative count is taken as a failed read).
    virtual int read(void* buffer, int size) = 0;
    // origin 0 counts from the start, 1 from the position, 2 backwards from the end; the
    // position is clamped to the file. Answers the new position.
    virtual int seek(int offset, int origin) = 0;
    virtual int tell() = 0;
};

// A file whose bytes are held in memory (a copy of them).
class MemoryFileIO : public iFileIO
{
public:
    explicit MemoryFileIO(std::string_view bytes) : m_bytes(bytes) {}

    int read(void* buffer, int size) override;
    int seek(int offset, int origin) override;
    int tell() override { return static_cast<int>(m_position); }

private:
    std::string m_bytes;
    std::size_t m_position = 0;
};

} // namespace Ovra::Particles
