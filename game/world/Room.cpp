// Room: its description, the blackout rectangles and sprites, its visibility and its queues.
#include "world/Room.h"

#include "lua/LuaValueTypes.h"
#include "render/GraphicsSettings.h"
#include "world/Grid.h"
#include "world/GridNodeLock.h"
#include "world/Level.h"

namespace Cuv {

using Ovra::RectF;

namespace {

// Appends a point per value of the list: x ("x" or [1]) and y ("y" or [2]) from (0, 0).
void readPoints(const Ovra::LuaVar& list, Ovra::OvVector<Ovra::PointF>& points)
{
    if (!list.isTable())
        return;
    points.reserve(points.size() + list.countEntries());
    for (const Ovra::LuaVarIterator& entry : list) {
        // An entry that is no point still adds (0, 0), so indexes match the list. { x = 5, 6 }
        // gives (5, 0): the 6 sits at [1], which "x" overrides, and y is missing.
        Ovra::PointF point{0, 0};
        Ovra::pointFromLua(entry.value(), point);
        points.pushBack(point);
    }
}

bool hasNoArea(const RectF& r)
{
    return r.width <= 0 || r.height <= 0;
}

// Cuts the overlap of a and b into a new piece, taking it from a or b; false when none of
// the cases fits (which intersecting rectangles always do).
bool splitOverlap(RectF& a, RectF& b, RectF& piece)
{
    // The piece is the whole strip cut off, so it may still overlap the other rectangle; later
    // passes settle that. With a {0, 0, 100, 100} and b {50, 50, 100, 100}, t is 50, a shrinks to
    // {0, 0, 50, 100} and the piece is {50, 0, 50, 100}, whose lower half is then cut away against
    // b.
    if (b.x > a.x) {
        const float t = a.x + a.width - b.x;
        a.width -= t;
        piece = {b.x, a.y, t, a.height};
    } else if (b.y > a.y) {
        const float t = a.y + a.height - b.y;
        a.height -= t;
        piece = {a.x, b.y, a.width, t};
    } else if (a.x > b.x) {
        const float t = b.x + b.width - a.x;
        b.width -= t;
        piece = {a.x, b.y, t, b.height};
    } else if (a.y > b.y) {
        const float t = b.y + b.height - a.y;
        b.height -= t;
        piece = {b.x, a.y, b.width, t};
    } else if (b.width > a.width) {
        // Same top-left corner: the piece keeps the values this case leaves alone.
        piece = {a.x, b.y, a.width, b.height};
        // Only b.height and a.width are read here, and neither changes. With a {0, 0, 50, 100} and
        // b {0, 0, 100, 50}, the piece is {0, 0, 50, 50}, a becomes {0, 50, 50, 50} and b {50, 0,
        // 50, 50}.
        a.y += b.height;
        a.height -= b.height;
        b.x += a.width;
        b.width -= a.width;
    } else if (a.width > b.width) {
        piece = {b.x, a.y, b.width, a.height};
        a.x += b.width;
        a.width -= b.width;
        b.y += a.height;
        b.height -= a.height;
    } else {
        // Same corner and same width: one rectangle contains the other, and removeOneOverlap drops
        // such a pair before it asks for a split.
        return false;
    }
    return true;
}

// One change to the first pair it applies to; false when no pair needs one.
bool removeOneOverlap(Ovra::OvVector<RectF>& rects)
{
    for (int i = 0; i < rects.size(); ++i) {
        for (int j = i + 1; j < rects.size(); ++j) {
            RectF& a = rects[i];
            RectF& b = rects[j];
            // b is tested first, so of two equal rectangles the earlier stays. Each change returns
            // at once, because the references and indexes do not outlast an edit of the vector;
            // the caller scans again from the start.
            if (hasNoArea(b) || a.containsRect(b)) {
                rects.eraseAt(j);
                return true;
            }
            if (hasNoArea(a) || b.containsRect(a)) {
                rects.eraseAt(i);
                return true;
            }
            if (!a.intersects(b))
                continue;
            RectF piece;
            if (!splitOverlap(a, b, piece))
                continue;
            rects.pushBack(piece);
            return true;
        }
    }
    return false;
}

// Joins the first pair sharing a whole edge; false when none does. Exact comparisons.
bool mergeOneNeighbour(Ovra::OvVector<RectF>& rects)
{
    for (int i = 0; i < rects.size(); ++i) {
        for (int j = i + 1; j < rects.size(); ++j) {
            RectF& a = rects[i];
            RectF& b = rects[j];
            if (a.x == b.x && a.width == b.width) {
                if (a.y + a.height == b.y) {
                    a.height += b.height;
                    rects.eraseAt(j);
                    return true;
                }
                // The rectangle with the smaller y survives, since its origin is already right and
                // only its height has to grow; it keeps its own place in the list.
                if (b.y + b.height == a.y) {
                    b.height += a.height;
                    rects.eraseAt(i);
                    return true;
                }
            } else if (a.y == b.y && a.height == b.height) {
                if (a.x + a.width == b.x) {
                    a.width += b.width;
                    rects.eraseAt(j);
                    return true;
                }
                if (b.x + b.width == a.x) {
                    b.width += a.width;
                    rects.eraseAt(i);
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

Room::Room()
{
    setLuaClass("Room");
}

Room::~Room()
{
    removeBlackouts();
}

void Room::setup(const Ovra::LuaVar& desc)
{
    // The area part comes first because computeBlackouts starts from m_rectangles. Without a table
    // setup ends here, and no blackouts are computed.
    Area::setup(desc);
    if (!desc.isTable())
        return;
    const Ovra::LuaVar blackouts = desc.getFirstOf("blackouts");
    if (blackouts.isTable()) {
        for (const Ovra::LuaVarIterator& entry : blackouts) {
            RectF rect{0, 0, 0, 0};
            Ovra::rectFromLua(entry.value(), rect);
            m_blackoutRects.pushBack(rect);
        }
    } else {
        computeBlackouts();
    }
    readPoints(desc.getFirstOf("entranceList"), m_entrances);
    readPoints(desc.getFirstOf("exitList"), m_exits);
}

Ovra::PointF Room::getCenter() const
{
    return {m_center.x, m_center.y - m_roomHeight / 2.0f};
}

void Room::computeBlackouts()
{
    m_blackoutRects = m_rectangles;
    // Without a grid the floor is not grown.
    const Grid* grid = currentGrid();
    const float halfCellWidth = grid ? static_cast<float>(grid->getCellWidth()) / 2.0f : 0.0f;
    const float halfCellHeight = grid ? static_cast<float>(grid->getCellHeight()) / 2.0f : 0.0f;
    for (RectF& rect : m_blackoutRects) {
        // Moving y up and adding the same amount to the height keeps the bottom edge where it was.
        rect.y -= m_roomHeight;
        rect.height += m_roomHeight;
        rect.inflate(halfCellWidth, halfCellHeight);
    }
    separateBlackouts(m_blackoutRects);
}

void Room::separateBlackouts(Ovra::OvVector<RectF>& rects)
{
    // Blackouts can be partly transparent, so an overlap would darken twice: at alpha 0.8 it would
    // let 0.04 of the picture through instead of 0.2. Merging rectangles that only touch covers
    // the same area, so it brings no overlap back.
    while (removeOneOverlap(rects)) {
    }
    while (mergeOneNeighbour(rects)) {
    }
}

void Room::createBlackouts(Ovra::GameNode* parent)
{
    // Done before the parent check, so a null parent still takes the old sprites away.
    removeBlackouts();
    if (!parent)
        return;
    const Ovra::utf8string name = "BLACKOUT_" + getName();
    for (const RectF& rect : m_blackoutRects) {
        Ovra::SmartPtr<Ovra::Sprite> blackout(new Ovra::Sprite(rect.x, rect.y, rect.width, rect.height));
        blackout->setDrawStyle(Ovra::GraphicsSettings::DrawColor);
        blackout->setColor32(Ovra::Color::Black);
        blackout->setName(name);
        m_blackouts.pushBack(blackout);
        parent->adoptChild(blackout.get());
    }
}

void Room::removeBlackouts()
{
    // Clearing the list only drops the room's own references, so the sprites have to be flagged
    // while the room can still reach them.
    for (const Ovra::SmartPtr<Ovra::Sprite>& blackout : m_blackouts)
        blackout->setObsolete(true);
    m_blackouts.clear();
}

void Room::setVisibility(float visibility)
{
    m_visibility = visibility;
    for (const Ovra::SmartPtr<Ovra::Sprite>& blackout : m_blackouts) {
        // Visibility 0.2 gives alpha 0.8; from 1 on the sprites are hidden altogether. The value
        // is not clamped here.
        blackout->setAlpha(1.0f - visibility);
        blackout->setVisible(visibility < 1.0f);
    }
}

void Room::setRoomVisible(bool shown)
{
    setVisibility(shown ? 1.0f : 0.2f);
}

Room::DeskQueues& Room::deskQueues()
{
    // One table shared by all rooms, made on the first call.
    static DeskQueues queues;
    return queues;
}

Queue* Room::queue(const Ovra::utf8string& deskName)
{
    const DeskQueues& queues = deskQueues();
    return queues.find ? queues.find(deskName) : nullptr;
}

Ovra::LuaObject* Room::queueObject(Queue* queue)
{
    return queue ? deskQueues().luaObject(queue) : nullptr;
}

Ovra::PointF Room::getFirstExit() const
{
    return m_exits.empty() ? Ovra::PointF{0, 0} : m_exits[0];
}

void Room::onLevelInitialized()
{
    // Only a desk, made by the kitchen, gives a queue; the kitchen then filled in init too.
    if (Queue* in = queueIn())
        deskQueues().init(*in);
    if (Queue* out = queueOut())
        deskQueues().init(*out);
}

} // namespace Cuv
