// SpriteExt: playing named animations. The player itself (resolving a record to its image,
// stepping frames and cycles in the tick, drawing overlays) is not built yet: until it is, a
// request is accepted and shows nothing new.
#include "objects/SpriteExt.h"

#include "render/Image.h"

namespace Cuv {

using Ovra::utf8string;

void SpriteExt::playNamedAnimation(const utf8string& name, int cycles, int whenFinished, int frameTime,
                                   bool reversed)
{
    const Animation record(name, cycles, frameTime, whenFinished, reversed);
    playAnimation(record);
}

void SpriteExt::playAnimation(const Animation& /*record*/)
{}

void SpriteExt::replayAnimation()
{
    // A copy: playing replaces the current record.
    const Animation record(m_current);
    playAnimation(record);
}

void SpriteExt::applyAnimation(const Animation& /*record*/, AnimationPartList& /*parts*/)
{}

int SpriteExt::getFrameTimeForAnimation(const utf8string& /*name*/)
{
    return m_defaultRecord.getFrameTime();
}

void SpriteExt::finishCycleAnimation()
{}

bool SpriteExt::isInfiniteAnimation() const
{
    const std::shared_ptr<Ovra::Image> image = getImage();
    return m_current.getCycles() < 0 && image && getFrameCount() > 1;
}

void SpriteExt::matchFrameTime(int /*duration*/)
{}

} // namespace Cuv
