// SpriteExt: the place on the ground plane (x, ground y, height z, floor offset), the node
// position derived from it, the world coordinates, the depth key (the world floor) and the
// game layer's children kept in the order of their depth keys.
#include "sprites/SpriteExt.h"

#include "render/Image.h"
#include "render/ImageFrame.h"
#include "sprites/SpriteWorld.h"

#include <cstdio>

namespace Cuv {

using Ovra::GameNode;
using Ovra::PointF;
using Ovra::utf8string;

namespace {

// The enclosing extended sprite whose world coordinates add to the sprite's; none at the
// current level's game layer.
const SpriteExt* worldParentOf(const SpriteExt& sprite)
{
    const auto* parent = dynamic_cast<const SpriteExt*>(sprite.getParent());
    if (!parent || (currentSpriteLevel() && currentSpriteLevel()->getGameLayer().get() == parent))
        return nullptr;
    return parent;
}

bool isCurrentGameLayer(const GameNode* node)
{
    return node && currentSpriteLevel() && currentSpriteLevel()->getGameLayer().get() == node;
}

// Nodes that are not extended sprites stand at floor 0.
float worldFloorOf(const GameNode* node)
{
    const auto* sprite = dynamic_cast<const SpriteExt*>(node);
    return sprite ? sprite->getWorldFloor() : 0.0f;
}

// Walks from start towards the node; the first sibling that stops the walk gets the node
// just before it, and a walk that runs off the end puts the node last.
template <typename Stops> void placeBy(GameNode* start, SpriteExt* node, Stops stops)
{
    if (!start || node->isObsolete())
        return;
    for (GameNode* sibling = start; sibling != node; sibling = sibling->getSibling()) {
        if (!sibling) {
            GameNode::linkAsLastChild(node, node->getParent());
            return;
        }
        if (!sibling->isObsolete() && stops(worldFloorOf(sibling))) {
            GameNode::moveBehind(node, sibling);
            return;
        }
    }
}

bool sameFullSize(const std::shared_ptr<Ovra::Image>& a, const std::shared_ptr<Ovra::Image>& b)
{
    const std::shared_ptr<Ovra::ImageFrame> first = a->getFrame(0);
    const std::shared_ptr<Ovra::ImageFrame> second = b->getFrame(0);
    return first && second && first->getFullSize() == second->getFullSize();
}

} // namespace

utf8string SpriteExt::toString() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ", getWorldFloor());
    return Sprite::toString() + text;
}

// ----- Position --------------------------------------------------------------------------------

void SpriteExt::setX(float x)
{
    m_x = x;
    updateScreenPosition();
    onPositionChanged();
}

void SpriteExt::setY(float y)
{
    const float change = y - GameNode::getY();
    m_groundY = y + m_z;
    resortByFloorChange(this, change);
    updateScreenPosition();
    onPositionChanged();
}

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
{
    const float x = m_x;
    const float y = m_groundY - m_z;
    if (x == GameNode::getX() && y == GameNode::getY())
        return;
    // Written past the virtual setters, which would take the picture's y for a ground point.
    GameNode::setX(x);
    GameNode::setY(y);
    setMatrixDirty();
    updateChildPositions();
}

void SpriteExt::updateChildPositions()
{
    if (m_shadow) {
        m_shadow->setX(getWorldX());
        m_shadow->setY(getWorldY() - getWorldZ());
    }
    updateOverheadPosition();
}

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

void SpriteExt::setLocationByTarget(const Ovra::LuaVar& target)
{
    if (!spriteWorld().placeOf)
        return;
    const PointF at = spriteWorld().placeOf(target);
    setLocation(at.x, at.y);
}

// ----- Depth key and order ---------------------------------------------------------------------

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

void SpriteExt::resortByFloorChange(SpriteExt* sprite, float change)
{
    if (!sprite || change == 0.0f)
        return;
    GameNode* parent = sprite->getParent();
    if (!isCurrentGameLayer(parent))
        return;
    const float key = sprite->getWorldFloor();
    placeBeforeHigherFloor(change > 0.0f ? sprite->getSibling() : parent->getFirstChild(), sprite, key);
}

void SpriteExt::placeBeforeHigherFloor(GameNode* start, SpriteExt* node, float key)
{
    placeBy(start, node, [key](float floor) { return !(floor < key); });
}

void SpriteExt::placeAfterEqualFloor(GameNode* start, SpriteExt* node, float key)
{
    placeBy(start, node, [key](float floor) { return floor > key; });
}

GameNode* SpriteExt::adoptChild(GameNode* child)
{
    GameNode* linked = Sprite::adoptChild(child);
    if (!linked || !isCurrentGameLayer(this))
        return linked;
    if (auto* sprite = dynamic_cast<SpriteExt*>(linked))
        placeAfterEqualFloor(getFirstChild(), sprite, sprite->getWorldFloor());
    return linked;
}

void SpriteExt::setImage(std::shared_ptr<Ovra::Image> image)
{
    const std::shared_ptr<Ovra::Image> old = getImage();
    if (old && image && sameFullSize(old, image)) {
        Sprite::setImage(std::move(image));
        return;
    }
    const float before = getWorldFloor();
    Sprite::setImage(std::move(image));
    resortByFloorChange(this, getWorldFloor() - before);
}

// ----- Anchor ----------------------------------------------------------------------------------

// What follows a change of the anchor: the depth order, the shadow's anchor (through its own
// override, as it stands in the game layer too) and the overhead.
template <typename Own, typename Shadow> void SpriteExt::changeAnchor(Own own, Shadow shadow)
{
    const float before = getWorldFloor();
    own();
    const float moved = getWorldFloor() - before;
    if (moved != 0.0f)
        resortByFloorChange(this, moved);
    if (m_shadow)
        shadow(*m_shadow);
    updateOverheadPosition();
    onPositionChanged();
}

void SpriteExt::setAnchorAlignment(int type)
{
    changeAnchor([&] { Sprite::setAnchorAlignment(type); },
                 [&](SpriteExt& shadow) { shadow.setAnchorAlignment(type); });
}

void SpriteExt::setAnchor(const Ovra::Anchor& anchor)
{
    changeAnchor([&] { Sprite::setAnchor(anchor); }, [&](SpriteExt& shadow) { shadow.setAnchor(anchor); });
}

void SpriteExt::setAnchorPoint(float x, float y)
{
    changeAnchor([&] { Sprite::setAnchorPoint(x, y); },
                 [&](SpriteExt& shadow) { shadow.setAnchorPoint(x, y); });
}

} // namespace Cuv
