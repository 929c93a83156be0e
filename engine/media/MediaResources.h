// The resource types of sounds, music streams and particle files: their factories, and the
// resource manager's getters for them.
#pragma once

namespace Ovra {

class ObjectFactory;

// "Sound", "Stream" and "Pyro".
void registerMediaResourceFactories(ObjectFactory& factory);

} // namespace Ovra
