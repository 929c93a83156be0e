// Tests of the character an object is worked by: the current level's hero, seen from native
// code and from scripts, and none without a level.
#include "objects/Object.h"

#include "actors/Character.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Makes one level the current one and gives Lua the names level and o, so the same answer can be
// checked from C++ and from a script.
class ObjectWorkHeroTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
        m_state->getGlobal("level") = level->getLuaObject();
        object = SmartPtr<Object>(new Object());
        m_state->getGlobal("o") = object->getLuaObject();
    }
    void TearDown() override
    {
        // Both objects have tables in the Lua state of the base fixture, so they are let go before
        // its teardown.
        object = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<Object> object;
};

TEST_F(ObjectWorkHeroTest, WorkCharacterIsTheLevelsHero)
{
    EXPECT_TRUE(eval("o:cpp_getWorkCharacter() == nil").toBool());
    const SmartPtr<Character> hero(new Character());
    level->setHero(hero);
    EXPECT_EQ(object->cpp_getWorkCharacter(), hero.get());
    // The second half is needed because two nils compare equal and would pass the first half
    // alone.
    EXPECT_TRUE(eval("o:cpp_getWorkCharacter() == hero and hero ~= nil").toBool());
    level->setHero(nullptr);
    EXPECT_TRUE(eval("hero == nil").toBool());
    // The member still holds the level. Clearing just the global shows that the answer depends on
    // currentLevel.
    currentLevel = nullptr;
    EXPECT_EQ(object->cpp_getWorkCharacter(), nullptr);
}

} // namespace
} // namespace Cuv
