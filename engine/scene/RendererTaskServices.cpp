// RendererTaskServices: forwards to the renderer.
#include "scene/RendererTaskServices.h"

#include "render/Graphics.h"
#include "render/Renderer.h"

namespace Ovra {

// Passes the tasks' calls to a renderer that must not be null, since it is used unchecked. Drawing
// goes through m_screen, which getScreenContext points at the renderer's current screen graphics
// on each successful call, so tasks should ask again rather than keep the answer.
bool RendererTaskServices::isDeviceLost()
{
    return m_renderer->isDeviceLost();
}

int RendererTaskServices::restoreDevice()
{
    return m_renderer->restoreDevice();
}

iDrawContext* RendererTaskServices::getScreenContext()
{
    const std::shared_ptr<Graphics>& graphics = m_renderer->getScreenGraphics();
    if (!graphics)
        return nullptr;
    m_screen.setGraphics(graphics);
    // The answer points into this object, so it must not be used after this object is gone.
    return &m_screen;
}

Color RendererTaskServices::getClearColor() const
{
    return m_renderer->getClearColor();
}

void RendererTaskServices::present()
{
    m_renderer->present();
}

void RendererTaskServices::purgeImageData(uint64_t nowMs)
{
    m_renderer->purgeImageData(static_cast<int64_t>(nowMs));
}

} // namespace Ovra
