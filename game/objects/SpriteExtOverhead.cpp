// SpriteExt: the overhead, a sprite of its own shown above this one. Its offsets, parent,
// floor and frame time are kept; creating, placing, popping and retiring overheads is not
// built yet, so a request leaves the sprite without a new overhead.
#include "objects/SpriteExt.h"

namespace Cuv {

using Ovra::utf8string;

void SpriteExt::setOverheadPositionX(float x)
{
    m_overheadX = x;
}

void SpriteExt::setOverheadPositionY(float y)
{
    m_overheadY = y;
    m_placementFlags |= ExplicitOverheadY;
}

void SpriteExt::setOverheadParent(SpriteExt* parent)
{
    m_overheadParent = parent;
}

void SpriteExt::setOverheadFrameTime(int frameTime)
{
    m_overheadFrameTime = frameTime;
}

void SpriteExt::setOverheadFloor(float floor)
{
    m_overheadFloor = floor;
    updateOverheadPosition();
}

void SpriteExt::createOverhead(const utf8string& /*id*/, Ovra::GameNode* /*parent*/,
                               const utf8string& /*soundId*/, int /*doPop*/)
{}

void SpriteExt::createOverheadFromImage(std::shared_ptr<Ovra::Image> /*image*/, Ovra::GameNode* /*parent*/,
                                        const utf8string& /*soundId*/, int /*doPop*/)
{}

void SpriteExt::setOverhead(const Ovra::SmartPtr<SpriteExt>& /*overhead*/, Ovra::GameNode* /*parent*/,
                            const utf8string& /*soundId*/, int /*doPop*/)
{}

void SpriteExt::removeOverhead(bool /*popOut*/)
{}

void SpriteExt::updateOverheadPosition()
{}

} // namespace Cuv
