// GraphicsDrawContext: the draw walk's context over a real graphics context, so the node
// tree draws into the renderer's batch.
#pragma once

#include "scene/iDrawContext.h"

#include <memory>

namespace Ovra {

class GraphicsDrawContext : public iDrawContext
{
public:
    explicit GraphicsDrawContext(std::shared_ptr<Graphics> graphics = nullptr);

    void setGraphics(std::shared_ptr<Graphics> graphics) { m_graphics = std::move(graphics); }
    Graphics* getGraphics() override { return m_graphics.get(); }
    void pushClip(const ClipShape& shape) override;
    void popClip() override;
    void pushTransform(const Matrix3x3& matrix) override;
    void popTransform() override;
    void pushAlpha(float alpha) override;
    void pushRGB(float red, float green, float blue) override;
    void pushColor(const Color& color) override;
    void popColor() override;
    void pushShader(const std::shared_ptr<Shader>& shader) override;
    void popShader() override;
    bool beginFrame() override;
    bool endFrame() override;
    void clear(const Color& color) override;

private:
    std::shared_ptr<Graphics> m_graphics;
};

} // namespace Ovra
