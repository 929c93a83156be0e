// Area: a numbered region of the level made of rectangles. It writes its id into the walk
// grid's cells it covers, so which area a point lies in is a cell lookup. It draws nothing.
#pragma once

#include "core/OvVector.h"
#include "core/Rectangle.h"
#include "scene/Sprite.h"

namespace Cuv {

class Grid;

class Area : public Ovra::Sprite
{
public:
    using _Factory = Ovra::NodeFactory<Area>;

    // Id 0, centre (-1, -1), no rectangles.
    Area();
    ~Area() override;

    int getAreaId() const { return m_areaId; }
    void setAreaId(int areaId) { m_areaId = areaId; }
    const Ovra::OvVector<Ovra::RectF>& getRectangles() const { return m_rectangles; }

    // Called once the level is complete; nothing to do for a plain area.
    virtual void onLevelInitialized();
    // Writes the id into every cell from the one holding a rectangle's top-left corner to the
    // one holding the point one unit inside its bottom-right corner, held to the grid; a
    // rectangle of negative size counts by its true extent. Areas assigned later overwrite.
    virtual void assignGrid(Grid& grid);
    virtual bool containsPoint(const Ovra::PointF& point) const;
    // Whether a rectangle holds the point: left and top edges in, right and bottom edges out,
    // so a rectangle of negative size holds nothing.
    virtual bool contains(float x, float y) const;
    virtual void setCenter(float x, float y);

    Ovra::PointF getCenter() const override { return m_center; }
    void draw(Ovra::Graphics* graphics) override;
    // The sprite's keys, then "areas" (a list of rectangles, appended to those the area has)
    // and "center" (each coordinate given replaces the centre's; without it the middle of
    // the rectangles' bounding box).
    void setup(const Ovra::LuaVar& desc) override;

    // "Area" on "Sprite" (registering "Sprite" first when it is missing), with "areaId",
    // "name", "center" and "onLevelInitialized".
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    int m_areaId = 0;
    Ovra::PointF m_center{-1.0f, -1.0f};
    Ovra::OvVector<Ovra::RectF> m_rectangles;
};

} // namespace Cuv
