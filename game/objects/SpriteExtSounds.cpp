// SpriteExt: blinks and the sprite's sounds. The blink chain and the looped sample are not
// built yet: a blink changes nothing and nothing loops, so there is nothing to stop.
#include "objects/SpriteExt.h"

namespace Cuv {

using Ovra::utf8string;

void SpriteExt::blink(float /*valueA*/, float /*valueB*/, int /*fadeAB*/, int /*fadeBA*/, int /*holdB*/,
                      int /*holdA*/, int /*count*/)
{}

void SpriteExt::blinkValues(float valueA, float valueB, int count)
{
    blink(valueA, valueB, 100, 50, 0, 100, count);
}

void SpriteExt::blinkCount(int count)
{
    blinkValues(1.0f, 0.0f, count);
}

void SpriteExt::blinkDefault()
{
    blinkCount(3);
}

void SpriteExt::loopSample(const utf8string& /*name*/, float /*volume*/, float /*pan*/, float /*pitch*/)
{}

void SpriteExt::stopLoopSample()
{}

} // namespace Cuv
