// iRenderTarget: the graphics maker every target's createGraphics goes through.
#include "render/iRenderTarget.h"

namespace Ovra {

namespace {
GraphicsMaker& graphicsMaker()
{
    static GraphicsMaker maker;
    return maker;
}
} // namespace

void iRenderTarget::setGraphicsMaker(GraphicsMaker maker)
{
    graphicsMaker() = std::move(maker);
}

std::shared_ptr<Graphics> iRenderTarget::makeGraphics(const std::shared_ptr<iRenderTarget>& target,
                                                      Renderer* renderer)
{
    const GraphicsMaker& maker = graphicsMaker();
    if (!maker || !target)
        return nullptr;
    return maker(target, renderer);
}

} // namespace Ovra
