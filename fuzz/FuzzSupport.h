// Helpers shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace OvraFuzz {

// The input as a file readers can open by path: a memory file, rewritten for every input.
class InputFile
{
public:
    InputFile()
    {
        m_fd = memfd_create("ovra-fuzz-input", 0);
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~InputFile() { close(m_fd); }
    const std::string& write(const uint8_t* data, size_t size)
    {
        if (ftruncate(m_fd, 0) != 0 || lseek(m_fd, 0, SEEK_SET) != 0)
            return m_path;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        return m_path;
    }

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace OvraFuzz
