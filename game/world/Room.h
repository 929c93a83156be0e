// Room: an area that stands for one room of the restaurant: the desks whose queues its
// customers join, its entrances and exits, the height of its walls, and the black blackouts
// that dim it while it is not being played.
#pragma once

#include "core/OvVector.h"
#include "core/Point.h"
#include "core/Rectangle.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "scene/iVisibilityValue.h"
#include "world/Area.h"

namespace Ovra {
class LuaObject;
} // namespace Ovra

namespace Cuv {

class Queue;

class Room : public Area, public Ovra::iVisibilityValue
{
public:
    using _Factory = Ovra::NodeFactory<Room>;

    // Height 0, visibility 1, no blackouts, entrances, exits or desk names.
    Room();
    // Takes the blackouts out of the tree first.
    ~Room() override;

    // The area's keys, then "blackouts" (a list of rectangles; an empty list means none, and
    // without the key they are computed from the floor), "entranceList" and "exitList" (lists
    // of points). "queueIn", "queueOut" and "roomHeight" arrive as properties through the
    // class library's copy of the description, before these are read.
    void setup(const Ovra::LuaVar& desc) override;
    // The area's centre raised by half the wall height.
    Ovra::PointF getCenter() const override;
    // Initialises the queue-in and then the queue-out desk's queue, when there is one.
    void onLevelInitialized() override;

    // The queue of the current level's desk of that name; null without such a desk. It does
    // not depend on the room.
    static Queue* queue(const Ovra::utf8string& deskName);
    // What a room asks of the desks its queues belong to. Desks and queues sit above the level
    // core, so the kitchen fills these in when it makes a desk: until then there is no desk to
    // find, and every queue is none.
    struct DeskQueues
    {
        // The queue of the current level's desk of that name; null without such a desk.
        Queue* (*find)(const Ovra::utf8string& deskName) = nullptr;
        // Readies the queue for the level.
        void (*init)(Queue& queue) = nullptr;
        // The queue as scripts see it.
        Ovra::LuaObject* (*luaObject)(Queue* queue) = nullptr;
    };
    static DeskQueues& deskQueues();
    // A queue as scripts see it (null for none): the Lua members "queueIn", "queueOut" and
    // "queue".
    static Ovra::LuaObject* queueObject(Queue* queue);
    Ovra::LuaObject* queueInObject() const { return queueObject(queueIn()); }
    Ovra::LuaObject* queueOutObject() const { return queueObject(queueOut()); }
    Queue* queueIn() const { return queue(m_queueIn); }
    Queue* queueOut() const { return queue(m_queueOut); }
    const Ovra::utf8string& getQueueInName() const { return m_queueIn; }
    const Ovra::utf8string& getQueueOutName() const { return m_queueOut; }
    void setQueueIn(const Ovra::utf8string& deskName) { m_queueIn = deskName; }
    void setQueueOut(const Ovra::utf8string& deskName) { m_queueOut = deskName; }
    float getRoomHeight() const { return m_roomHeight; }
    void setRoomHeight(float height) { m_roomHeight = height; }
    const Ovra::OvVector<Ovra::PointF>& getEntrances() const { return m_entrances; }
    const Ovra::OvVector<Ovra::PointF>& getExits() const { return m_exits; }
    // The first exit; (0, 0) without one.
    Ovra::PointF getFirstExit() const;

    // The floor rectangles raised by the wall height and grown by half a cell of the current
    // grid on every side, made non-overlapping (separateBlackouts).
    void computeBlackouts();
    // Removes the overlaps of the rectangles pass by pass (the first rule that applies to the
    // first pair, new pieces appended), then merges exact neighbours; the order of what is
    // kept stays. Rectangles without area go when there is another one to compare with.
    static void separateBlackouts(Ovra::OvVector<Ovra::RectF>& rects);
    const Ovra::OvVector<Ovra::RectF>& getBlackoutRects() const { return m_blackoutRects; }
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getBlackouts() const { return m_blackouts; }
    // New solid black sprites named "BLACKOUT_" + the room's name, one per rectangle, adopted
    // by the parent in front of its children (none without a parent); the old ones go. They
    // take the room's visibility at the next setVisibility.
    void createBlackouts(Ovra::GameNode* parent);
    // Marks the blackout sprites obsolete and lets them go; the rectangles stay.
    void removeBlackouts();

    // 1 shows the room; below 1 its blackouts show at alpha 1 - visibility.
    float getVisibility() const override { return m_visibility; }
    void setVisibility(float visibility) override;
    // Visibility 1 when shown, 0.2 when dimmed.
    void setRoomVisible(bool shown);

    // "Room" on "Area" (registering "Area" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    float m_roomHeight = 0;
    Ovra::OvVector<Ovra::RectF> m_blackoutRects;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_blackouts;
    float m_visibility = 1.0f;
    Ovra::OvVector<Ovra::PointF> m_entrances;
    Ovra::OvVector<Ovra::PointF> m_exits;
    Ovra::utf8string m_queueIn;
    Ovra::utf8string m_queueOut;
};

} // namespace Cuv
