// iRenderTarget: the graphics context every target's createGraphics makes.
#include "render/iRenderTarget.h"

#include "render/Graphics.h"

namespace Ovra {

std::shared_ptr<Graphics> iRenderTarget::makeGraphics(const std::shared_ptr<iRenderTarget>& target,
                                                      Renderer* renderer)
{
    if (!target)
        return nullptr;
    return std::make_shared<Graphics>(target, renderer);
}

} // namespace Ovra
