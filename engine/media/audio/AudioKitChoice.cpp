// The one place that chooses the audio back end.
#include "media/audio/AudioKitChoice.h"

#include "media/audio/openal/OpenAlAudioKit.h"

namespace Ovra {

std::shared_ptr<iAudioKit> createAudioKit()
{
    return std::make_shared<OpenAlAudioKit>();
}

} // namespace Ovra
