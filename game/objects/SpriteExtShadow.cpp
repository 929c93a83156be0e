// SpriteExt: the shadow and the hit test. The sprite answers hit tests with the frame it
// shows; following the animation with a shadow sprite and a "_mask" hit mask is not built yet.
#include "objects/SpriteExt.h"

#include "render/ImageFrame.h"

namespace Cuv {

using Ovra::utf8string;

std::shared_ptr<Ovra::ImageFrame> SpriteExt::getHitMaskFrame()
{
    return getImageFrame();
}

void SpriteExt::setShadowResource(const utf8string& name)
{
    m_shadowResource = name;
    updateShadow();
}

bool SpriteExt::def_isInside(float x, float y)
{
    return Sprite::isInside(x, y);
}

void SpriteExt::updateHitMask()
{}

void SpriteExt::updateShadow()
{}

bool SpriteExt::isShadowShown() const
{
    return m_shadowVisible && isVisible();
}

void SpriteExt::setShadowVisible(bool visible)
{
    m_shadowVisible = visible;
    if (m_shadow)
        m_shadow->setVisible(isShadowShown());
}

void SpriteExt::setShadowFloorOffset(float offset)
{
    if (offset == m_shadowFloorOffset)
        return;
    m_shadowFloorOffset = offset;
    if (m_shadow)
        m_shadow->setFloor(offset - m_shadow->getHeight());
}

} // namespace Cuv
