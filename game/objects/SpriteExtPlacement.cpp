// SpriteExt: the place on the ground plane (x, ground y, height z, floor offset), the world
// coordinates and the depth key. Keeping the node position and the game layer's depth order
// in step with the placement is not built yet; the values are kept and read.
#include "objects/SpriteExt.h"

#include "level/Level.h"
#include "lua/LuaValueTypes.h"

#include <cstdio>

namespace Cuv {

using Ovra::PointF;
using Ovra::utf8string;

namespace {

// The enclosing extended sprite whose world coordinates add to the sprite's; none at the
// current level's game layer.
const SpriteExt* worldParentOf(const SpriteExt& sprite)
{
    const auto* parent = dynamic_cast<const SpriteExt*>(sprite.getParent());
    if (!parent || (currentLevel && currentLevel->getGameLayer().get() == parent))
        return nullptr;
    return parent;
}

} // namespace

utf8string SpriteExt::toString() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ", getWorldFloor());
    return Sprite::toString() + text;
}

void SpriteExt::setFloor(float floor)
{
    const float change = floor - m_floor;
    m_floor = floor;
    resortByFloorChange(this, change);
    updateAnchor();
}

float SpriteExt::getWorldFloor() const
{
    return m_floor + (m_groundY - getAnchor().y + getHeight());
}

void SpriteExt::setWorldFloor(float worldFloor)
{
    setFloor(getAnchor().y + (worldFloor - m_groundY) - getHeight());
}

void SpriteExt::setFloaterPositionX(float x)
{
    m_floaterX = x;
}

void SpriteExt::setFloaterPositionY(float y)
{
    m_floaterY = y;
}

PointF SpriteExt::getFloaterWorldPosition() const
{
    const PointF screen = getScreenLocation();
    return {screen.x + m_floaterX, screen.y + m_floaterY};
}

void SpriteExt::updateChildPositions()
{}

void SpriteExt::setZ(float z)
{
    m_z = z;
    updateScreenPosition();
}

void SpriteExt::setXYZ(float x, float y, float z)
{
    setX(x);
    setY(y);
    setZ(z);
}

void SpriteExt::updateScreenPosition()
{}

void SpriteExt::resortByFloorChange(SpriteExt* /*sprite*/, float /*change*/)
{}

float SpriteExt::getWorldX() const
{
    const SpriteExt* parent = worldParentOf(*this);
    return parent ? m_x + parent->getWorldX() : m_x;
}

float SpriteExt::getWorldY() const
{
    const SpriteExt* parent = worldParentOf(*this);
    return parent ? m_groundY + parent->getWorldY() : m_groundY;
}

float SpriteExt::getWorldZ() const
{
    const SpriteExt* parent = worldParentOf(*this);
    return parent ? m_z + parent->getWorldZ() : m_z;
}

void SpriteExt::setLocationByTarget(const Ovra::LuaVar& value)
{
    // Objects and names as targets come with the level's targets; a point is where it says.
    if (!value.isTable())
        return;
    PointF point;
    Ovra::pointFromLua(value, point);
    setLocation(point.x, point.y);
}

} // namespace Cuv
