// Helpers for pixel tests of the render task under the offscreen driver: a node that fills
// the target with one colour before the rest of the tree draws, and task services that read
// chosen pixels of the finished frame just before it is presented.
#pragma once

#include "core/Color.h"
#include "render/Graphics.h"
#include "scene/GameNode.h"
#include "scene/RendererTaskServices.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <utility>

namespace Ovra::Testing {

class ClearingBackdrop : public GameNode
{
public:
    explicit ClearingBackdrop(const Color& color = Color::Black) : m_color(color) {}
    void draw(Graphics* g) override
    {
        g->reset();
        g->setColor32(m_color);
        g->clear();
    }

private:
    Color m_color;
};

class ReadingServices : public RendererTaskServices
{
public:
    // height: the target's height in pixels, to read rows from the top.
    ReadingServices(Renderer* renderer, int height) : RendererTaskServices(renderer), m_height(height) {}
    void present() override
    {
        for (auto& [point, value] : pixels)
            glReadPixels(point.first, m_height - 1 - point.second, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         &value);
        ++presents;
        RendererTaskServices::present();
    }
    // The points to read, (x, y) from the top-left, and what was read there.
    std::map<std::pair<int, int>, uint32_t> pixels;
    int presents = 0;

private:
    int m_height;
};

} // namespace Ovra::Testing
