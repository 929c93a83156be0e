// SoundStream: its fade, its file and its kit stream.
#include "media/SoundStream.h"

#include "media/SoundManager.h"
#include "media/SoundUnits.h"

#include <cmath>

namespace Ovra {

// Ties a kit stream to the kit that opened it and prepares the values of a fade. The kit is held
// weakly, so the destructor closes the stream only while that same kit is the running one.
// setKitStream stores both and forgetKitStream drops both, after which nothing is closed here.
SoundStream::~SoundStream()
{
    if (m_kitStream == 0)
        return;
    // A kit that is gone took its streams with it.
    const std::shared_ptr<iAudioKit> kit = m_kit.lock();
    if (kit && soundAvailable() && kit == SoundManager::runningKit())
        kit->closeStream(m_kitStream);
}

bool SoundStream::playsSameFileAs(const SoundStream& other) const
{
    if (!m_file || !other.m_file)
        return false;
    return m_file->getArchive() == other.m_file->getArchive() && m_file->getPath() == other.m_file->getPath();
}

void SoundStream::setFade(float from, float to, int ms)
{
    if (!soundAvailable())
        return;
    const float target = clampSoundValue(to, 0.0f, 1.0f);
    m_fadeLevel = from;
    m_fadeTarget = target;
    // From 1 to 0.5 in 250 ms gives 0.002 per ms. The step carries no sign, so the direction has
    // to come from level and target.
    m_fadeStep = std::fabs(target - from) / static_cast<float>(ms > 0 ? ms : 1);
}

void SoundStream::setKitStream(const std::shared_ptr<iAudioKit>& kit, iAudioKit::Stream stream)
{
    m_kitStream = stream;
    m_kit = kit;
}

void SoundStream::forgetKitStream()
{
    m_kitStream = 0;
    m_kit.reset();
}

} // namespace Ovra
