// The one place that chooses the audio back end.
#pragma once

#include <memory>

namespace Ovra {

class iAudioKit;

// The kit the sound manager starts; this build has no sound output, so it is the silent one.
std::shared_ptr<iAudioKit> createAudioKit();

} // namespace Ovra
