// The one place that chooses the audio back end.
#pragma once

#include <memory>

namespace Ovra {

class iAudioKit;

// The kit the sound manager starts: OpenAL on the system's default output. Where that does not
// open, the kit does not start and the game runs silent.
std::shared_ptr<iAudioKit> createAudioKit();

} // namespace Ovra
