// Scrambling a file on disk, atomically.
#include "files/ScrambleFile.h"

#include "core/Scrambler.h"
#include "files/FileSystem.h"
#include "platform/AtomicFile.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace Ovra {

// Holds the whole file in memory and writes only after a complete read, so a failed open or read
// returns false with the file untouched.
bool scrambleFileInPlace(const utf8string& path)
{
    FILE* in = fopenUtf8("rb", path);
    if (in == nullptr)
        return false;
    std::string bytes;
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
        bytes.append(block, got);
    // fread gives 0 both at the end of the file and on an error; only the stream can tell which,
    // so it is asked before fclose.
    const bool readFailed = std::ferror(in) != 0;
    struct stat info;
    // Should this fail, the file is written as 0600, for its owner only.
    const bool haveMode = ::fstat(fileno(in), &info) == 0;
    std::fclose(in);
    if (readFailed)
        return false;

    descrambleBuffer(bytes.data(), bytes.size());

    // The scrambled file keeps the permissions the plain one had.
    if (!writeFileAtomically(path, bytes, haveMode ? info.st_mode & 0777 : 0600))
        return false;
    grantEveryoneFullAccess(path);
    return true;
}

} // namespace Ovra
