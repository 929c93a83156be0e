// SoundStream: a piece of music played from an open data file as it is read.
#pragma once

#include "core/Interface.h"
#include "files/ArchiveFile.h"

#include <memory>

namespace Ovra {

class SoundStream : public BaseObject
{
public:
    SoundStream() = default;
    ~SoundStream() override = default;

    // The stream holds the file and reads from it while it plays.
    void setFile(std::shared_ptr<ArchiveFile> file) { m_file = std::move(file); }
    const std::shared_ptr<ArchiveFile>& getFile() const { return m_file; }

    void setVolume(float volume) { m_volume = volume; }
    void setPanning(float panning) { m_panning = panning; }
    float getVolume() const { return m_volume; }
    float getPanning() const { return m_panning; }

private:
    std::shared_ptr<ArchiveFile> m_file;
    float m_volume = 1.0f;
    float m_panning = 0.0f;
};

} // namespace Ovra
