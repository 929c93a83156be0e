// Scrambling a file on disk, atomically.
#include "files/ScrambleFile.h"

#include "core/Scrambler.h"
#include "files/FileSystem.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {

bool scrambleFileInPlace(const utf8string& path)
{
    FILE* in = fopenUtf8("rb", path);
    if (in == nullptr)
        return false;
    std::string bytes;
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
        bytes.append(block, got);
    const bool readFailed = std::ferror(in) != 0;
    struct stat info;
    const bool haveMode = ::fstat(fileno(in), &info) == 0;
    std::fclose(in);
    if (readFailed)
        return false;

    descrambleBuffer(bytes.data(), bytes.size());

    const utf8string temporary = path + ".scramble.tmp";
    FILE* out = fopenUtf8("wb", temporary);
    if (out == nullptr)
        return false;
    if (haveMode)
        ::fchmod(fileno(out), info.st_mode & 07777);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fflush(out) == 0 && ok;
    ok = ::fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    else
        grantEveryoneFullAccess(path);
    return ok;
}

} // namespace Ovra
