// ParticleLibrary: loading a particle file.
#include "media/ParticleLibrary.h"

#include "media/ParticleManager.h"

namespace Ovra {

int ParticleLibrary::load(const utf8string& file)
{
    if (m_hasData)
        return -1;
    if (!m_manager)
        return -2;
    if (!m_manager->loadFile(file))
        return -3;
    m_hasData = true;
    return 0;
}

} // namespace Ovra
