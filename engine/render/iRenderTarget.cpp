// iRenderTarget: the graphics maker every target's createGraphics goes through; by default
// it makes the engine's Graphics.
#include "render/iRenderTarget.h"

#include "render/Graphics.h"

namespace Ovra {

namespace {
// The engine's own context unless something else was installed.
GraphicsMaker& graphicsMaker()
{
    static GraphicsMaker maker = [](const std::shared_ptr<iRenderTarget>& target, Renderer* renderer) {
        return std::make_shared<Graphics>(target, renderer);
    };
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
