// Tests of the object's highlight target where the hero comes in: story mode, selection and
// hover against the hero's pending work at the object, another's work, work elsewhere and work
// already started.
#include "objects/Object.h"

#include "actors/Character.h"
#include "modifiers/ModifierBlink.h"
#include "objects/ObjectController.h"
#include "player/Hints.h"
#include "scene/SceneHost.h"
#include "testing/FakeGameWindow.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "testing/TaskTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

class ObjectHighlightTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        Hints::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        // The scene fixture's TearDown clears the hook again.
        Ovra::sceneHost().window = [this]() -> Ovra::GameWindow* { return &window; };
    }
    void TearDown() override
    {
        // Objects still asking for a cursor give it back to the window as they go.
        run("o = nil; elsewhere = nil");
        for (const SmartPtr<Object>& object : objects)
            object->setObsolete(true);
        objects.clear();
        SpriteExtChildrenFixture::TearDown();
    }

    // An object in the game layer at ground (300, 400), kept by the test and known to Lua by
    // name.
    Object* addObject(const char* name = "o")
    {
        SmartPtr<Object> object(new Object());
        object->setName(name);
        object->setXYZ(300.0f, 400.0f, 0.0f);
        gameLayer->adoptChild(object.get());
        m_state->getGlobal(name) = object->getLuaObject();
        objects.push_back(object);
        return object.get();
    }

    Ovra::FakeGameWindow window{nullptr, false};
    std::vector<SmartPtr<Object>> objects;
};

// The blink's value 150 ms into its rise.
constexpr float HalfBlink = 0.6862745f / 2.0f;

TEST_F(ObjectHighlightTest, HighlightTargetFollowsStorySelectionHoverAndTheHerosWork)
{
    Character::registerLuaClass(m_state.get());
    struct Case
    {
        const char* what;
        bool story;
        bool selected;
        int state;
        // 0 none, 1 the hero's pending work here, 2 another's pending work here, 3 the hero's
        // pending work elsewhere, 4 the hero's work here already started
        int work;
        bool noLevel;
        float target;
    };
    const Case cases[] = {
        {"nothing", false, false, 0, 0, false, 0.0f},
        {"hovered", false, false, 1, 0, false, 0.3f},
        {"pressed", false, false, 2, 0, false, 0.3f},
        {"selected", false, true, 0, 0, false, HalfBlink},
        {"selected beats hovered", false, true, 1, 0, false, HalfBlink},
        {"story beats all", true, true, 1, 1, false, 0.0f},
        {"hero's pending work", false, false, 0, 1, false, HalfBlink},
        {"hovered beats the hero's work", false, false, 1, 1, false, 0.3f},
        {"another's pending work", false, false, 0, 2, false, 0.0f},
        {"hero's work elsewhere", false, false, 0, 3, false, 0.0f},
        {"hero's started work", false, false, 0, 4, false, 0.0f},
        {"selected without a level", false, true, 0, 0, true, 0.0f},
        {"hovered without a level", false, false, 1, 0, true, 0.3f},
    };
    for (const Case& c : cases) {
        freshLevel();
        auto taskSystem = SmartPtr<Testing::FakeTaskSystem>(new Testing::FakeTaskSystem());
        level->setTaskSystem(taskSystem);
        const SmartPtr<Character> hero(new Character());
        const SmartPtr<Character> other(new Character());
        level->setHero(hero);
        level->tick(150);
        ASSERT_NEAR(level->getHighlightBlink()->getCurrentAlpha(), HalfBlink, 1e-6f);

        Object* object = addObject();
        Object* elsewhere = addObject("elsewhere");
        if (c.work) {
            auto task = std::make_shared<Testing::ScriptedWorkTask>();
            task->setActor(c.work == 2 ? other.get() : hero.get());
            task->setWorkObject(c.work == 3 ? elsewhere : object);
            if (c.work == 4)
                taskSystem->addRunning(task);
            else
                taskSystem->addTask(task);
        }
        level->setStoryCounter(c.story ? 1 : 0);
        object->getController()->setSelectedState(c.selected);
        object->getController()->setHighlightState(c.state);
        if (c.noLevel)
            currentLevel = nullptr;
        object->tick(0);
        EXPECT_NEAR(object->getHighlightTargetAlpha(), c.target, 1e-6f) << c.what;
        level->setTaskSystem(nullptr);
        level->setHero(nullptr);
    }
}

} // namespace
} // namespace Cuv
