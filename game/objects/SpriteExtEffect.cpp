// SpriteExt: the one particle effect a sprite carries. Building it from a resource name or
// the effect keys of a description is not built yet; an effect that is attached starts and
// stops on request.
#include "objects/SpriteExt.h"

#include "media/ParticleEffect.h"

namespace Cuv {

void SpriteExt::setEffect(const Ovra::LuaVar& /*value*/)
{}

void SpriteExt::setEffectEnabled(bool /*enabled*/)
{}

void SpriteExt::startEffect()
{
    if (m_effect)
        m_effect->play();
}

void SpriteExt::stopEffect()
{
    if (m_effect)
        m_effect->stop();
}

} // namespace Cuv
