// RendererTaskServices: the renderer as the render and purge tasks drive it, with its
// screen graphics context as the draw walk's context.
#pragma once

#include "scene/GraphicsDrawContext.h"
#include "scene/TaskServices.h"

namespace Ovra {

class Renderer;

class RendererTaskServices : public iTaskRenderer
{
public:
    // The renderer is not owned and outlives this.
    explicit RendererTaskServices(Renderer* renderer) : m_renderer(renderer) {}

    bool isDeviceLost() override;
    int restoreDevice() override;
    // Follows the renderer's current screen context, which a new back buffer replaces.
    iDrawContext* getScreenContext() override;
    Color getClearColor() const override;
    void present() override;
    void purgeImageData(uint64_t nowMs) override;

private:
    Renderer* m_renderer;
    GraphicsDrawContext m_screen;
};

} // namespace Ovra
