// View: the level's camera. It draws nothing; it moves the level's world layers together so
// that a chosen point stands in the middle of its viewport, without showing anything beyond
// the level's extent when the level is larger than the viewport.
#pragma once

#include "core/OvVector.h"
#include "core/Point.h"
#include "core/Rectangle.h"
#include "core/WeakRef.h"
#include "scene/GameNode.h"
#include "world/Layer.h"

namespace Cuv {

class View : public Ovra::GameNode
{
public:
    using _Factory = Ovra::NodeFactory<View>;

    View();
    ~View() override;

    // The node's keys, then "viewport" (a rectangle; what it does not give keeps its value),
    // "border" (a point), "zoom", "minZoom" and "maxZoom" (numbers). A "start" table puts the
    // node itself at (the table as a number, that is 0, 0); the camera does not use it.
    void setup(const Ovra::LuaVar& desc) override;

    // Stores the point as the centre (clamped) and moves every layer so that the point stands
    // in the viewport's middle, held so that the level's extent covers the viewport; a level
    // smaller than the viewport lies against one of its edges. The first live layer's scale
    // is the view's; on an axis whose scale is 0 the centre is stored as given. Without a
    // live layer only the centre is stored. Single-precision floats throughout.
    void centerOn(float x, float y);
    // Holds the stored centre so that half the viewport (in level units) fits on each side
    // inside the extent; the lower bound is tested first.
    void clampCenter();
    // Every live layer of the list goes to (x, y), in list order.
    void setLayersLocation(float x, float y);

    // The layers the view moves, in the order the game level appends them; the level owns
    // them, and one that is gone is passed over.
    Ovra::OvVector<Ovra::WeakRef<Layer>>& getLayers() { return m_layers; }
    void addLayer(Layer* layer) { m_layers.pushBack(Ovra::WeakRef<Layer>(layer)); }

    const Ovra::RectF& getViewport() const { return m_viewport; }
    void setViewport(const Ovra::RectF& viewport) { m_viewport = viewport; }
    const Ovra::PointF& getBorder() const { return m_border; }
    const Ovra::PointF& getViewCenter() const { return m_center; }
    float getZoom() const { return m_zoom; }
    float getMinZoom() const { return m_minZoom; }
    float getMaxZoom() const { return m_maxZoom; }

    // "View" on "GameNode", with no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The first layer of the list that still lives; null when none does.
    Layer* firstLayer() const;

    Ovra::OvVector<Ovra::WeakRef<Layer>> m_layers;
    Ovra::RectF m_viewport{0, 0, 0, 0};
    Ovra::PointF m_border{0, 0};
    Ovra::PointF m_center{0, 0};
    float m_zoom = 1.0f;
    float m_minZoom = 0.1f;
    float m_maxZoom = 10.0f;
};

} // namespace Cuv
