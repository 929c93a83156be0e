// A fixture for the staff and the small tasks: a real game level made from a description (an
// 800 x 600 grid, one room over all of it with the exits a test chooses), its task system,
// characters of any game class placed in its game layer, and work tasks that last a time.
#pragma once

#include "actors/Customer.h"
#include "actors/ExitAllCharactersTask.h"
#include "actors/ExitTask.h"
#include "actors/FollowCharacter.h"
#include "actors/StationaryCharacter.h"
#include "actors/WaitTask.h"
#include "actors/WalkToTask.h"
#include "app/EngineFactories.h"
#include "customers/CustomerGroup.h"
#include "kitchen/EntertainTask.h"
#include "kitchen/Table.h"
#include "level/CuvLevel.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierHost.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/PlayerTesting.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/Target.h"
#include "world/View.h"

#include <memory>
#include <string>
#include <vector>

namespace Cuv::Testing {

// Work that needs no object: it starts, lasts its duration and ends.
class TimedWork : public WorkTask
{
public:
    explicit TimedWork(int duration) { setDuration(duration); }
    bool taskStart() override { return true; }
    bool taskUpdate(int dt) override { return updateTimer(dt); }
};

class StaffFixture : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        players = std::make_unique<ScopedPlayerApp>();
        factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        Ovra::registerEngineFactories(*factory, m_state.get());
        registerNode<CuvLevel>("CuvLevel");
        registerNode<Grid>("Grid");
        registerNode<Area>("Area");
        registerNode<Room>("Room");
        registerNode<View>("View");
        registerNode<Object>("Object");
        registerNode<Table>("Table");
        registerNode<Customer>("Customer");
        registerNode<StationaryCharacter>("StationaryCharacter");
        registerNode<FollowCharacter>("FollowCharacter");
        TaskSystem::registerLuaClass(m_state.get());
        registerShared<WorkTask>("WorkTask");
        registerShared<WalkToTask>("WalkToTask");
        registerShared<ExitTask>("ExitTask");
        registerShared<EntertainTask>("EntertainTask");
        registerShared<ExitAllCharactersTask>("ExitAllCharactersTask");
        registerShared<WaitTask>("WaitTask");
        Ovra::sceneHost().objectFactory = [this] { return factory.get(); };
        Ovra::modifierHost().objectFactory = factory.get();
        run("local c = getClass('CuvLevel'); c.onLevelInitialized = function() end;"
            "c.onProductsInitialized = function() end;"
            "c.getDifficultyValue = function(self, value) return value end;"
            // The staff's idle play belongs to scripts these tests do not load.
            "getClass('CuvCharacter').playIdleAnimation = function() end");
    }
    void TearDown() override
    {
        run("getClass('CuvCharacter').playIdleAnimation = nil");
        Level::unloadCurrentLevel();
        level = nullptr;
        Ovra::sceneHost().objectFactory = nullptr;
        Ovra::modifierHost().objectFactory = nullptr;
        players.reset();
        factory.reset();
        ClassBridgeFixture::TearDown();
    }

    template <typename T> void registerNode(const char* name)
    {
        factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }
    template <typename T> void registerShared(const char* name)
    {
        factory->registerSharedFactory(name, std::make_shared<typename T::_Factory>());
    }
    // A task made by class name from the description, as scripts make them.
    template <typename T> std::shared_ptr<T> makeTask(const char* desc)
    {
        const Ovra::LuaVar table = eval(desc);
        std::shared_ptr<T> made = std::dynamic_pointer_cast<T>(factory->createShared(table));
        return made;
    }

    // The current level with one room whose exits are the Lua list given; the task system's
    // callbacks are there, so none is reported missing.
    void build(const std::string& exits = "{ { 780, 300 } }")
    {
        const std::string desc =
            "{ class = 'CuvLevel',"
            "  grid = { class = 'Grid', gridWidth = 40, gridHeight = 30, cellWidth = 20, cellHeight = 20 },"
            "  areas = { { class = 'Room', name = 'dining', areaId = 2, exitList = " +
            exits +
            ",             areas = { { x = 0, y = 0, width = 800, height = 600 } } } },"
            "  view = { class = 'View' }, areaId = 2 }";
        level = factory->createAs<CuvLevel>(eval(desc.c_str()));
        ASSERT_TRUE(level);
        run("function taskSystem:onTaskStart() end function taskSystem:onTaskFinish() end "
            "function taskSystem:onTaskCancel() end");
        tasks = level->getTaskSystem();
        ASSERT_NE(tasks, nullptr);
    }

    // A character of the class the description names, made by the factory and placed in the
    // game layer; it walks 200 pixels a second.
    template <typename T> T* make(const std::string& desc)
    {
        const Ovra::SmartPtr<T> made = factory->createAs<T>(eval(("{ walkSpeed = 200, " + desc + " }").c_str()));
        if (!made)
            return nullptr;
        level->addToGameLayer(Ovra::SmartPtr<SpriteExt>(made.get()));
        return made.get();
    }

    // Frames of dt: the level, then each character below the game layer.
    void frames(int count, int dt)
    {
        for (int i = 0; i < count; ++i) {
            level->tick(dt);
            Ovra::OvVector<Character*> characters;
            Level::collectOfClass(level->getGameLayer().get(), characters);
            for (Character* character : characters)
                character->tick(dt);
        }
    }

    // A walk to the point, given to the character through the task system.
    std::shared_ptr<WalkToTask> walkTo(Character* who, Ovra::PointF to)
    {
        auto walk = std::make_shared<WalkToTask>(Target::atPoint(to));
        who->addTask(walk);
        return walk;
    }
    std::shared_ptr<TimedWork> work(Character* who, int duration)
    {
        auto task = std::make_shared<TimedWork>(duration);
        who->addTask(task);
        return task;
    }
    // Whether the task is still queued or started.
    bool listed(const std::shared_ptr<Task>& task) const
    {
        for (const std::shared_ptr<Task>& entry : tasks->getPendingTasks())
            if (entry == task)
                return true;
        for (const std::shared_ptr<Task>& entry : tasks->getRunningTasks())
            if (entry == task)
                return true;
        return false;
    }

    std::unique_ptr<ScopedPlayerApp> players;
    std::unique_ptr<Ovra::ObjectFactory> factory;
    Ovra::SmartPtr<CuvLevel> level;
    TaskSystem* tasks = nullptr;
};

} // namespace Cuv::Testing
