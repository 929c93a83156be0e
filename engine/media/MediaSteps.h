// The media layer's part of animation steps: the sound and particle modifiers that the step
// keys "play" and "particle" make, handed to the modifier host, which lies below this layer.
#pragma once

namespace Ovra {

// Fills in the modifier host's makers of sound and particle modifiers; the application does
// at start-up.
void connectMediaSteps();
// Empties them again.
void disconnectMediaSteps();

} // namespace Ovra
