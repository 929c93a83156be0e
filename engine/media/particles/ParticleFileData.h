// What a loaded particle file's emitters share with it: the prototypes and the textures
// made for them. Emitters keep it alive, so a file may go before its emitters.
#pragma once

#include "media/particles/FileReader.h"
#include "media/particles/iDevice.h"

#include <memory>
#include <vector>

namespace Ovra::Particles {

struct ParticleFileData
{
    ParticleFileContent content;
    // One per content.textures entry; empty while not created.
    std::vector<std::unique_ptr<iTexture>> textures;
};

} // namespace Ovra::Particles
