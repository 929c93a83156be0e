// iRenderTarget: something the renderer can draw into (the back buffer, render-target
// image data), with the size and origin the projection uses.
#pragma once

#include <functional>
#include <memory>

namespace Ovra {

class Graphics;
class Renderer;
class iRenderTarget;

// Makes the graphics context that draws into a target; the graphics layer installs it.
using GraphicsMaker =
    std::function<std::shared_ptr<Graphics>(const std::shared_ptr<iRenderTarget>&, Renderer*)>;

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
    // A graphics context drawing into this target, empty until the graphics layer installed
    // its maker or when the target is not owned by a shared pointer.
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

    static void setGraphicsMaker(GraphicsMaker maker);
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
