// Room: the Lua class "Room" on "Area".
#include "world/Room.h"

#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaValueTypes.h"

namespace Cuv {

namespace {

// The first point as a new table, {x = 0, y = 0} without one.
Ovra::LuaVar firstPointTable(const Ovra::OvVector<Ovra::PointF>& points)
{
    return Ovra::pointToLuaTable(points.empty() ? Ovra::PointF{0, 0} : points[0]);
}

// A new array of one {x, y} table per point, in order.
Ovra::LuaVar pointsTable(const Ovra::OvVector<Ovra::PointF>& points)
{
    Ovra::LuaVar list = Ovra::LuaVar::newTable(Ovra::luaHost().luaState);
    for (const Ovra::PointF& point : points)
        list.pushBack(Ovra::pointToLuaTable(point));
    return list;
}

} // namespace

void Room::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Area", state))
        Area::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Room", state, "Area");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "visibility", &Room::getVisibility);
    Ovra::bindReadOnly(cls, "visibility");
    Ovra::bindSelfGetter(cls, "queueIn", &Room::queueInObject);
    Ovra::bindSelfSetter(cls, "queueIn", &Room::setQueueIn);
    Ovra::bindSelfGetter(cls, "queueOut", &Room::queueOutObject);
    Ovra::bindSelfSetter(cls, "queueOut", &Room::setQueueOut);
    // Written by descriptions and scripts; nothing reads it back.
    Ovra::bindSelfSetter(cls, "roomHeight", &Room::setRoomHeight);
    Ovra::bindSelfGetter(cls, "entrance", Ovra::withSelf<Room, Ovra::LuaVar>([](Room& room) {
                             return firstPointTable(room.getEntrances());
                         }));
    Ovra::bindReadOnly(cls, "entrance");
    Ovra::bindSelfGetter(cls, "exit", Ovra::withSelf<Room, Ovra::LuaVar>([](Room& room) {
                             return firstPointTable(room.getExits());
                         }));
    Ovra::bindReadOnly(cls, "exit");
    Ovra::bindSelfGetter(cls, "entrances", Ovra::withSelf<Room, Ovra::LuaVar>([](Room& room) {
                             return pointsTable(room.getEntrances());
                         }));
    Ovra::bindReadOnly(cls, "entrances");
    Ovra::bindSelfGetter(cls, "exits", Ovra::withSelf<Room, Ovra::LuaVar>([](Room& room) {
                             return pointsTable(room.getExits());
                         }));
    Ovra::bindReadOnly(cls, "exits");
    // A getter cannot take the desk's name, so scripts call room:queue(name).
    Ovra::bindSelfMethod(
        cls, "queue",
        Ovra::withSelf<Room, Ovra::LuaObject*, Ovra::utf8string>([](Room&, const Ovra::utf8string& deskName) {
            return Room::queueObject(Room::queue(deskName));
        }));
}

} // namespace Cuv
