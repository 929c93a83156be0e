// ParticleManager: loading particle files.
#include "media/ParticleManager.h"

namespace Ovra {

bool ParticleManager::loadFile(const utf8string& /*file*/)
{
    return false;
}

} // namespace Ovra
