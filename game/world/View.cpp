// View: its description, the camera arithmetic and the Lua class.
#include "world/View.h"

#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"
#include "world/Level.h"

namespace Cuv {

namespace {

// The level's extent; nothing without a current level.
Ovra::RectF currentExtent()
{
    return currentLevel ? currentLevel->getExtent() : Ovra::RectF{};
}

// The lower bound first: when the bounds cross, everything at or below the lower one takes it.
float clampLowFirst(float value, float low, float high)
{
    if (value <= low)
        return low;
    if (value > high)
        return high;
    return value;
}

} // namespace

View::View()
{
    setLuaClass("View");
}

View::~View() = default;

void View::setup(const Ovra::LuaVar& desc)
{
    GameNode::setup(desc);
    if (!desc.isTable())
        return;
    const Ovra::LuaVar viewport = desc.getFirstOf("viewport");
    if (viewport.isTable())
        Ovra::rectFromLua(viewport, m_viewport);
    const Ovra::LuaVar border = desc.getFirstOf("border");
    if (border.isTable())
        Ovra::pointFromLua(border, m_border);
    desc.readFloat("zoom", m_zoom);
    desc.readFloat("minZoom", m_minZoom);
    desc.readFloat("maxZoom", m_maxZoom);
    const Ovra::LuaVar start = desc.getFirstOf("start");
    if (start.isTable())
        setLocation(static_cast<float>(start.toNumber()), 0.0f);
}

Layer* View::firstLayer() const
{
    for (const Ovra::WeakRef<Layer>& layer : m_layers)
        if (Ovra::SmartPtr<Layer> live = layer.lock())
            return live.get();
    return nullptr;
}

void View::clampCenter()
{
    const Layer* layer = firstLayer();
    if (!layer)
        return;
    const Ovra::RectF extent = currentExtent();
    const float scaleX = layer->getScaleX();
    const float scaleY = layer->getScaleY();
    // A scale of 0 would make the half viewport infinite: that axis is left as given.
    if (scaleX != 0.0f) {
        const float halfWidth = m_viewport.width * 0.5f / scaleX;
        m_center.x = clampLowFirst(m_center.x, extent.x + halfWidth, extent.x + extent.width - halfWidth);
    }
    if (scaleY != 0.0f) {
        const float halfHeight = m_viewport.height * 0.5f / scaleY;
        m_center.y = clampLowFirst(m_center.y, extent.y + halfHeight, extent.y + extent.height - halfHeight);
    }
}

void View::centerOn(float x, float y)
{
    m_center = {x, y};
    const Layer* layer = firstLayer();
    if (!layer)
        return;
    clampCenter();
    const Ovra::RectF extent = currentExtent();
    const Ovra::RectF& port = m_viewport;
    const float scaleX = layer->getScaleX();
    const float scaleY = layer->getScaleY();
    // The offset that puts the unclamped point in the viewport's middle, held between the
    // level's right (bottom) edge on the viewport's right (bottom) edge and its left (top)
    // edge on the viewport's left (top) edge.
    const float wantedX = port.x + port.width * 0.5f - x * scaleX;
    const float wantedY = port.y + port.height * 0.5f - y * scaleY;
    const float lowX = port.x + port.width - scaleX * (extent.x + extent.width);
    const float highX = port.x - scaleX * extent.x;
    const float lowY = port.y + port.height - scaleY * (extent.y + extent.height);
    const float highY = port.y - scaleY * extent.y;
    setLayersLocation(clampLowFirst(wantedX, lowX, highX), clampLowFirst(wantedY, lowY, highY));
}

void View::setLayersLocation(float x, float y)
{
    for (const Ovra::WeakRef<Layer>& layer : m_layers)
        if (Ovra::SmartPtr<Layer> live = layer.lock())
            live->setLocation(x, y);
}

void View::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("GameNode", state))
        GameNode::registerLuaClass(state);
    Ovra::createLuaClass("View", state, "GameNode");
}

} // namespace Cuv
