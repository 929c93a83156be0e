// qvpkg: builds a "QVPKG" package from a folder; the files keep their paths relative to it.
#include "files/PackageFormat.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvpkg <folder> <package>\n");
        return 2;
    }
    Ovra::PackageBuilder builder;
    if (!builder.addFolder(argv[1])) {
        std::fprintf(stderr, "qvpkg: cannot read the folder %s\n", argv[1]);
        return 1;
    }
    if (!builder.writeTo(argv[2])) {
        std::fprintf(stderr,
                     "qvpkg: cannot write %s (names over 65535 bytes, empty path parts and "
                     "packages over 4 GiB do not fit)\n",
                     argv[2]);
        return 1;
    }
    std::printf("%s: %d files\n", argv[2], builder.fileCount());
    return 0;
}
