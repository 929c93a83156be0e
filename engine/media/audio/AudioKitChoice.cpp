// The one place that chooses the audio back end.
#include "media/audio/AudioKitChoice.h"

#include "media/audio/null/SilentAudioKit.h"

namespace Ovra {

std::shared_ptr<iAudioKit> createAudioKit()
{
    return std::make_shared<SilentAudioKit>();
}

} // namespace Ovra
