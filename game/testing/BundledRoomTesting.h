// Test support for tests that build the bundled first room: the classes every such test needs,
// registered in the factory and the factory's Lua state. A test adds what only it needs.
#pragma once

#include "actors/Customer.h"
#include "actors/LuaTask.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "actors/WalkToTask.h"
#include "customers/CustomerGroup.h"
#include "kitchen/Chair.h"
#include "kitchen/Counter.h"
#include "kitchen/Desk.h"
#include "kitchen/Hero.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/Event.h"
#include "level/events/TriggerSystem.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "objects/WorkTask.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <memory>

namespace Cuv::Testing {

// Fills the factory with a creator for each class name and then registers Lua classes in the
// state. Two local helpers do the first part, one for each of the factory's registration calls,
// and a loop over function pointers does the second. The state has to be the one the factory works
// with, as nothing here checks that they match.
inline void registerBundledRoomClasses(Ovra::ObjectFactory& factory, Ovra::LuaState* state)
{
    // The pointer argument only carries the type T for deduction; it is null and is never
    // dereferenced. Each class passed needs a nested _Factory that can be made without arguments.
    auto node = [&factory]<typename T>(const char* name, T*) {
        factory.registerFactory(name, std::make_shared<typename T::_Factory>());
    };
    auto shared = [&factory]<typename T>(const char* name, T*) {
        factory.registerSharedFactory(name, std::make_shared<typename T::_Factory>());
    };
    // The name and the type are written separately, and the compiler does not compare them, so a
    // renamed or copied line needs both changed.
    node("CuvLevel", static_cast<CuvLevel*>(nullptr));
    node("Grid", static_cast<Grid*>(nullptr));
    node("Area", static_cast<Area*>(nullptr));
    node("Room", static_cast<Room*>(nullptr));
    node("View", static_cast<View*>(nullptr));
    node("TriggerSystem", static_cast<TriggerSystem*>(nullptr));
    node("TaskSystem", static_cast<TaskSystem*>(nullptr));
    node("Object", static_cast<Object*>(nullptr));
    node("Tray", static_cast<Tray*>(nullptr));
    node("Desk", static_cast<Desk*>(nullptr));
    node("Counter", static_cast<Counter*>(nullptr));
    node("Table", static_cast<Table*>(nullptr));
    node("Chair", static_cast<Chair*>(nullptr));
    node("Hero", static_cast<Hero*>(nullptr));
    node("Customer", static_cast<Customer*>(nullptr));
    node("CustomerGroup", static_cast<CustomerGroup*>(nullptr));
    shared("Event", static_cast<Event*>(nullptr));
    shared("Queue", static_cast<Queue*>(nullptr));
    shared("WorkTask", static_cast<WorkTask*>(nullptr));
    shared("WalkToTask", static_cast<WalkToTask*>(nullptr));
    shared("LuaTask", static_cast<LuaTask*>(nullptr));
    shared("TasksAnimation", static_cast<TasksAnimation*>(nullptr));
    // The braced list compiles only while all its functions have the same signature. QueueSpot and
    // QueuePosition appear here alone: they get a Lua class but no factory entry from this
    // function.
    for (auto registerClass :
         {&CuvLevel::registerLuaClass, &Counter::registerLuaClass, &Table::registerLuaClass,
          &Chair::registerLuaClass, &Tray::registerLuaClass, &TaskSystem::registerLuaClass,
          &QueueSpot::registerLuaClass, &QueuePosition::registerLuaClass})
        registerClass(state);
}

} // namespace Cuv::Testing
