// Package files of any bytes: the directory reader and reading every entry it finds.
#include "FuzzSupport.h"
#include "files/Archive.h"
#include "files/ArchiveFile.h"
#include "files/PackageFormat.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Ovra;

namespace {

// Walks the tree depth first and turns it into full entry names, a node's own files before its
// children's. A file "b" in child "a" of the root becomes "a/b".
void collect(const PackageNode& node, const std::string& prefix, std::vector<std::string>& paths, int depth)
{
    // Both limits are tested only on entry to a node, so depths 0 to 32 are visited, and one node
    // with many files can still take the list past 256.
    if (depth > 32 || paths.size() > 256)
        return;
    for (const auto& file : node.files)
        paths.push_back(prefix + file.first);
    for (const auto& child : node.children)
        collect(*child.second, prefix + child.first + "/", paths, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OvraFuzz::InputFile input;
    const std::string& path = input.write(data, size);

    // The root stays empty if the stream cannot be opened, and then no entry is read below.
    PackageNode root;
    if (FILE* stream = std::fopen(path.c_str(), "rb")) {
        readPackageTree(stream, root);
        std::fclose(stream);
    }
    std::vector<std::string> paths;
    collect(root, "", paths, 0);

    Archive archive(utf8string(path), "fuzz", Archive::Package, false);
    archive.ensureOpen();
    char buffer[256];
    for (const std::string& name : paths) {
        std::shared_ptr<ArchiveFile> file = archive.openFile(utf8string(name));
        if (!file)
            continue;
        (void)file->getSize();
        while (file->read(buffer, sizeof buffer) > 0) {
        }
        // For an entry of one or two bytes this asks for a position before its start.
        file->seek(-3, SEEK_END);
        (void)file->loadIntoMemory();
    }
    return 0;
}
