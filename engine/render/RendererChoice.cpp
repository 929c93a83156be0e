// The one place that chooses the rendering backend.
#include "render/RendererChoice.h"

#include "render/gl/RendererGL.h"

namespace Ovra {

std::shared_ptr<Renderer> createRenderer(iRenderWindow* window, MessageSender* messageSender)
{
    return std::make_shared<RendererGL>(window, messageSender);
}

} // namespace Ovra
