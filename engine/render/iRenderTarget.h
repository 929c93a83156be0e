// iRenderTarget: something the renderer can draw into (the back buffer, render-target
// image data), with the size and origin the projection uses.
#pragma once

#include <memory>

namespace Ovra {

class Graphics;
class Renderer;
class iRenderTarget;

class iRenderTarget
{
public:
    virtual ~iRenderTarget() = default;

    virtual void onBeginDraw() {}
    virtual void onEndDraw() {}
    virtual void releaseSurface() = 0;
    virtual void restoreSurface() = 0;
    // Restores a missing surface first; true when one is held.
    virtual bool hasSurface() = 0;
    // A graphics context drawing into this target, empty when the target is not owned by a
    // shared pointer.
    virtual std::shared_ptr<Graphics> createGraphics() = 0;

    int getTargetWidth() const { return m_width; }
    int getTargetHeight() const { return m_height; }
    int getOriginX() const { return m_originX; }
    int getOriginY() const { return m_originY; }
    void setOrigin(int x, int y)
    {
        m_originX = x;
        m_originY = y;
    }

    // The engine's Graphics drawing into target; empty without a target.
    static std::shared_ptr<Graphics> makeGraphics(const std::shared_ptr<iRenderTarget>& target,
                                                  Renderer* renderer);

protected:
    void setTargetSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

private:
    int m_width = 0;
    int m_height = 0;
    int m_originX = 0;
    int m_originY = 0;
};

} // namespace Ovra
