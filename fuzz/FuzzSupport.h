// Helpers shared by the fuzz targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

// Tracebacks go to standard output on every script error; kept out of the fuzzer's way unless
// OVRA_FUZZ_VERBOSE is set (to read them while replaying one input).
class QuietOutput
{
public:
    QuietOutput() : m_saved(std::getenv("OVRA_FUZZ_VERBOSE") ? -1 : dup(STDOUT_FILENO))
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietOutput()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int m_saved;
};

// Reads a fuzz input front to back; past its end every read answers 0.
class InputReader
{
public:
    InputReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    unsigned word() { return byte() | (static_cast<unsigned>(byte()) << 8); }
    // A number in [0, count), 0 for a count of 0.
    unsigned pick(unsigned count) { return count ? word() % count : 0; }
    std::string text(size_t maxLength)
    {
        const size_t length = std::min<size_t>(byte() % (maxLength + 1), m_size - std::min(m_at, m_size));
        std::string out(reinterpret_cast<const char*>(m_data) + std::min(m_at, m_size), length);
        m_at += length;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace OvraFuzz
