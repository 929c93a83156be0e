// BackBuffer: the window's back buffer as a render target of its own size. It is always
// there, so it has nothing to release or restore; every renderer shows its frames through one.
#pragma once

#include "render/iRenderTarget.h"

#include <memory>

namespace Ovra {

class Renderer;

class BackBuffer : public iRenderTarget, public std::enable_shared_from_this<BackBuffer>
{
public:
    BackBuffer(int width, int height, Renderer* renderer) : m_renderer(renderer) { setTargetSize(width, height); }
    void releaseSurface() override {}
    void restoreSurface() override {}
    bool hasSurface() override { return true; }
    std::shared_ptr<Graphics> createGraphics() override { return makeGraphics(shared_from_this(), m_renderer); }

private:
    Renderer* m_renderer;
};

} // namespace Ovra
