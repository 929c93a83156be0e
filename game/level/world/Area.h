// Area: a region of the level made of rectangles, numbered by its area id, which the walk
// grid's cells carry. So far it holds its id; its shape and its grid cells are still to come.
#pragma once

#include "scene/Sprite.h"

namespace Cuv {

class Area : public Ovra::Sprite
{
public:
    using _Factory = Ovra::NodeFactory<Area>;

    Area();
    ~Area() override;

    int getAreaId() const { return m_areaId; }
    void setAreaId(int areaId) { m_areaId = areaId; }

    // "Area" on "Sprite" (registering "Sprite" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    int m_areaId = 0;
};

} // namespace Cuv
