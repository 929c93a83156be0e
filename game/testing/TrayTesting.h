// Test support for the tray: a current level with a product list of its own and a task
// system whose started list a test fills, a hero, a tray, and ingredient sources whose
// script callbacks answer what the test says.
#pragma once

#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "objects/HintManager.h"
#include "objects/WorkTask.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/TaskTesting.h"

#include <string>
#include <vector>

namespace Cuv::Testing {

using Ovra::SmartPtr;
using Ovra::utf8string;


// A level with a product list of its own and a task system whose started list a test fills.
struct ProductLevel : CuvLevel
{
    void setProducts(std::vector<std::pair<const char*, bool>> products)
    {
        Ovra::OvVector<ProductName> entries;
        for (const auto& [name, forTray] : products)
            entries.pushBack({utf8string(name), forTray});
        m_productNames = ProductList(entries);
    }
    // The restaurant's tray, as the HUD would give it.
    void setTray(const Ovra::SmartPtr<Tray>& tray) { m_tray = tray; }
    using Level::addToResourceIndex;
    using Level::setTaskSystem;
};

inline std::vector<std::string> joined(const Ovra::OvVector<IngredientStack>& stacks)
{
    std::vector<std::string> names;
    for (const IngredientStack& stack : stacks)
        names.push_back(Tray::joinNames(stack).bytes());
    return names;
}

// On the class bridge fixture, or on a fixture built on it (the sound fixture, say).
template <typename Base> class TrayFixtureOn : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        CuvLevel::registerLuaClass(this->m_state.get());
        TaskSystem::registerLuaClass(this->m_state.get());
        WorkTask::registerLuaClass(this->m_state.get());
        Tray::registerLuaClass(this->m_state.get());
        level = SmartPtr<ProductLevel>(new ProductLevel());
        level->setProducts({{"#a#b", true}, {"#a#b#c", true}, {"#x#y", false}});
        currentLevel = level;
        tasks = SmartPtr<FakeTaskSystem>(new FakeTaskSystem());
        level->setTaskSystem(tasks);
        hero = SmartPtr<Object>(new Object());
        level->addChild(hero);
        tray = SmartPtr<Tray>(new Tray());
        this->m_state->getGlobal("tray") = tray->getLuaObject();
        createHintManager();
    }
    void TearDown() override
    {
        resetHintManager();
        this->m_state->getGlobal("tray") = Ovra::LuaVar();
        sources.clear();
        tray = nullptr;
        hero = nullptr;
        tasks = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        Base::TearDown();
    }

    // A new task system and an empty tray.
    void restart()
    {
        tasks = SmartPtr<FakeTaskSystem>(new FakeTaskSystem());
        level->setTaskSystem(tasks);
        tray = SmartPtr<Tray>(new Tray());
    }
    // An ingredient source whose logic and icon callbacks answer the given Lua expression.
    Object* source(const std::string& answer)
    {
        SmartPtr<Object> object(new Object());
        this->m_state->getGlobal("src") = object->getLuaObject();
        this->run(("src.getIngredientNameForLogic = function(self) return " + answer +
                   " end "
                   "src.getIngredientNameForTrayIcon = src.getIngredientNameForLogic")
                      .c_str());
        this->m_state->getGlobal("src") = Ovra::LuaVar();
        sources.push_back(object);
        return object.get();
    }
    std::shared_ptr<WorkTask> workAt(Object* object, Actor* actor)
    {
        auto task = std::make_shared<WorkTask>();
        task->setWorkObject(object);
        task->setActor(actor);
        return task;
    }
    // A pending work task of the hero at a new source giving the ingredient.
    void queue(const char* ingredient)
    {
        tasks->addTask(workAt(source(std::string("'") + ingredient + "'"), hero.get()));
    }
    std::vector<std::string> project(const char* callback = "getIngredientNameForLogic")
    {
        return joined(tray->projectStacks(callback));
    }

    SmartPtr<ProductLevel> level;
    SmartPtr<FakeTaskSystem> tasks;
    SmartPtr<Object> hero;
    SmartPtr<Tray> tray;
    std::vector<SmartPtr<Object>> sources;
};

using TrayFixture = TrayFixtureOn<Ovra::Testing::ClassBridgeFixture>;

} // namespace Cuv::Testing
