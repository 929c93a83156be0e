// Zip files of any bytes: opening, indexing and reading every entry by name.
#include "FuzzSupport.h"
#include "files/Archive.h"
#include "files/ArchiveFile.h"

#include <string>
#include <unzip.h>
#include <vector>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OvraFuzz::InputFile input;
    const std::string& path = input.write(data, size);

    std::vector<std::string> names;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return 0;
    // The directory is walked through the raw handle before the archive owns it. The walk ends at
    // the first status other than UNZ_OK or at 256 names, so a damaged directory still yields the
    // names before the damage.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK && names.size() < 256;
         status = unzGoToNextFile(zip)) {
        char name[512];
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.emplace_back(name);
    }
    // The archive takes the zip handle over.
    Archive archive(utf8string(path), "fuzz", Archive::Zip, false, zip);
    archive.ensureOpen();
    // A name the file most likely lacks, so that a lookup that finds nothing is tried too.
    names.emplace_back("missing.txt");
    char buffer[256];
    for (const std::string& name : names) {
        std::shared_ptr<ArchiveFile> file = archive.openFile(utf8string(name));
        if (!file)
            continue;
        (void)file->getSize();
        while (file->read(buffer, sizeof buffer) > 0) {
        }
        // Moves back from the end to the second byte, so loading is asked for from a position that
        // is neither start nor end.
        file->seek(1, SEEK_SET);
        (void)file->loadIntoMemory();
    }
    return 0;
}
