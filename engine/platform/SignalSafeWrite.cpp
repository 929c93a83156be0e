// Standard error with write() alone.
#include "platform/SignalSafeWrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Ovra {

// Writes the text to standard error in as many calls as it takes; the shorter form measures a
// null-terminated string first.
void writeToStandardError(const char* text, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, size);
        if (written < 0 && errno == EINTR)
            continue;
        // Any other error, or no progress, drops the rest silently.
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeToStandardError(const char* text)
{
    writeToStandardError(text, std::strlen(text));
}

} // namespace Ovra
