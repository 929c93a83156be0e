// PyroFileFile: the particle kit's file access over an archive file, so particle files come
// from the game's archives like every other resource.
#pragma once

#include "media/particles/iFileIO.h"

namespace Ovra {

class ArchiveFile;

class PyroFileFile : public Particles::iFileIO
{
public:
    // The file is not owned: the caller keeps it alive while the kit reads.
    explicit PyroFileFile(ArchiveFile& file) : m_file(file) {}

    int read(void* buffer, int size) override;
    int seek(int offset, int origin) override;
    int tell() override;

private:
    ArchiveFile& m_file;
};

} // namespace Ovra
