// qvscramble: scrambles files in place with the program's content scrambler; run again on the
// same file it restores it.
#include "core/Scrambler.h"
#include "files/ScrambleFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Applies an optional leading key before touching any file, then scrambles the remaining arguments
// in turn, exiting with 2 for bad arguments and 1 if a file failed.
int main(int argc, char** argv)
{
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--key") == 0) {
        char* end = nullptr;
        errno = 0;
        // Base 0 reads the prefix: 0x10 is 16, 010 is 8.
        const unsigned long long key = std::strtoull(argv[2], &end, 0);
        if (errno != 0 || end == argv[2] || *end != '\0') {
            std::fprintf(stderr, "qvscramble: the key must be a number\n");
            return 2;
        }
        Ovra::setScrambleKey(key);
        first = 3;
    }
    // With "--key 5" alone, first and argc are both 3, so this stops it.
    if (first >= argc) {
        std::fprintf(stderr, "usage: qvscramble [--key number] <file>...\n");
        return 2;
    }
    int failures = 0;
    for (int i = first; i < argc; ++i) {
        // A failure does not stop the loop; repeat only the failed files, as a second pass would
        // restore the others.
        if (!Ovra::scrambleFileInPlace(argv[i])) {
            std::fprintf(stderr, "qvscramble: cannot scramble %s\n", argv[i]);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
