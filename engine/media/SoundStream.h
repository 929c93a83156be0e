// SoundStream: one piece of music, played from its open archive file as it is decoded, with
// its own volume and the fade the sound manager moves it along.
#pragma once

#include "core/Interface.h"
#include "files/ArchiveFile.h"
#include "media/audio/iAudioKit.h"

#include <memory>

namespace Ovra {

class SoundStream : public BaseObject
{
public:
    SoundStream() = default;
    // Closes the kit stream while the kit that opened it still runs.
    ~SoundStream() override;
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // The stream holds the file and the kit reads from it while it plays.
    void setFile(std::shared_ptr<ArchiveFile> file) { m_file = std::move(file); }
    const std::shared_ptr<ArchiveFile>& getFile() const { return m_file; }
    // Both streams have a file, and it is the same entry of the same archive (or the same
    // plain file). Entries of two archives never match, even under the same path.
    bool playsSameFileAs(const SoundStream& other) const;

    void setVolume(float volume) { m_volume = volume; }
    void setPanning(float panning) { m_panning = panning; }
    float getVolume() const { return m_volume; }
    // Kept, not used by the manager.
    float getPanning() const { return m_panning; }

    // The level starts at from and moves toward to by |to - from| / ms each millisecond (ms of
    // 0 or less counts as 1). The target is held to 0..1, where levels live, so a fade always
    // arrives. Nothing without sound.
    void setFade(float from, float to, int ms);
    float getFadeLevel() const { return m_fadeLevel; }
    void setFadeLevel(float level) { m_fadeLevel = level; }
    float getFadeTarget() const { return m_fadeTarget; }
    float getFadeStep() const { return m_fadeStep; }

    // The kit's channel: 0 at first, -1 after a stop.
    int getChannel() const { return m_channel; }
    void setChannel(int channel) { m_channel = channel; }
    // Where a paused stream resumes, ms; 0 for none.
    int getSavedPosition() const { return m_savedPosition; }
    void setSavedPosition(int ms) { m_savedPosition = ms; }

    // The open kit stream, kept with the kit that opened it; a kit that is gone took its
    // streams with it. Forgetting it leaves closing it to the caller.
    bool hasKitStream() const { return m_kitStream != 0 && !m_kit.expired(); }
    iAudioKit::Stream getKitStream() const { return m_kitStream; }
    void setKitStream(const std::shared_ptr<iAudioKit>& kit, iAudioKit::Stream stream);
    void forgetKitStream();

private:
    std::shared_ptr<ArchiveFile> m_file;
    iAudioKit::Stream m_kitStream = 0;
    std::weak_ptr<iAudioKit> m_kit;
    int m_channel = 0;
    float m_volume = 1.0f;
    float m_panning = 0.0f;
    float m_fadeLevel = 1.0f;
    float m_fadeTarget = 1.0f;
    float m_fadeStep = 0.0f;
    int m_savedPosition = 0;
};

} // namespace Ovra
