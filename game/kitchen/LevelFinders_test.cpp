// Tests of the level's typed finders with the game's classes: the name lookups, the desk
// serving a character and the collections, and their script methods, which the objects',
// characters' and desks' registrations bind onto "Level".
#include "world/Level.h"

#include "actors/Character.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "kitchen/Desk.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/TaskTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// Holds a test level with an empty game layer, and the Lua classes whose registrations put the
// finders onto "Level". Each test hangs its own nodes below the layer.
class LevelFindersTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Desk::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
        Character::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
    }
    // The current level is unloaded first, while the nodes and the Lua state it may refer to still
    // exist; the base fixture comes last.
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        Ovra::sceneHost().objectFactory = nullptr;
        m_factory.reset();
        level = nullptr;
        tasks = nullptr;
        layer = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // Appends the child after its siblings, so the order of add calls is the tree order that the
    // pre-order lookups depend on. It returns the child under its own type, so callers need no
    // cast.
    template <typename T> T* add(Ovra::GameNode* parent, T* child, const char* name)
    {
        child->setName(name);
        Ovra::GameNode::linkAsLastChild(child, parent);
        return child;
    }

    // A desk whose one-line queue has the character standing on its second position.
    Desk* addDeskServing(Ovra::GameNode* parent, const char* name, Character* character)
    {
        Desk* desk = add(parent, new Desk(), name);
        auto queue = std::make_shared<Queue>();
        auto front = std::make_shared<QueuePosition>(PointF{0, 0}, queue.get());
        auto back = std::make_shared<QueuePosition>(PointF{0, 40}, queue.get());
        queue->addLine({front, back});
        // The character stands behind an empty front position, so a desk is found for someone who
        // is merely waiting and not first in line.
        auto spot = std::make_shared<QueueSpot>(back, character);
        back->setSpot(spot);
        // The position does not keep the spot alive, so the fixture has to. Without this line the
        // spot would end with the function and no desk would be found for the character.
        spots.push_back(spot);
        desk->setQueue(queue);
        return desk;
    }

    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    SmartPtr<Testing::TestLevel> level;
    SmartPtr<Testing::FakeTaskSystem> tasks;
    SmartPtr<SpriteExt> layer;
    std::vector<std::shared_ptr<QueueSpot>> spots;
};

// Two searches of different reach are set against each other: the desk for a character is sought
// among the layer's direct children, a desk by name at any depth.
TEST_F(LevelFindersTest, TheDeskForACharacterIsADirectChildOfTheGameLayer)
{
    SmartPtr<Character> waiting(new Character());
    SmartPtr<Character> other(new Character());
    add(layer.get(), new Desk(), "empty");
    SpriteExt* group = add(layer.get(), new SpriteExt(), "group");
    addDeskServing(group, "nested", waiting.get());
    EXPECT_EQ(level->findDeskFor(waiting.get()), nullptr) << "a nested desk is not looked at";

    Desk* desk = addDeskServing(layer.get(), "desk", waiting.get());
    EXPECT_EQ(level->findDeskFor(waiting.get()), desk);
    EXPECT_EQ(level->findDeskFor(other.get()), nullptr);
    EXPECT_EQ(level->findDeskFor(nullptr), nullptr);
    EXPECT_EQ(level->getDesk("nested"), group->getFirstChild()) << "the name search goes deep";
    EXPECT_EQ(level->getStation("desk"), desk);

    // Releases the last owners of the spots. The desk and its queue remain, but the character no
    // longer stands in it.
    spots.clear();
    EXPECT_EQ(level->findDeskFor(waiting.get()), nullptr) << "a dropped spot leaves the queue";
    level->setGameLayer(nullptr);
    EXPECT_EQ(level->findDeskFor(waiting.get()), nullptr);
}

// A lookup passes over nodes whose class does not fit and goes on searching, so the same name may
// be used by nodes of different classes.
TEST_F(LevelFindersTest, NameLookupsTakeTheFirstNodeInPreOrderOfTheirClass)
{
    // layer: box (Object) { twin (Object) }, twin (Object), desk (Object) { desk (Desk) }
    Object* box = add(layer.get(), new Object(), "box");
    Object* innerTwin = add(box, new Object(), "twin");
    add(layer.get(), new Object(), "twin");
    Object* plain = add(layer.get(), new Object(), "desk");
    Desk* desk = add(plain, new Desk(), "desk");
    Character* walker = add(box, new Character(), "walker");

    EXPECT_EQ(level->getObject("twin"), innerTwin) << "an earlier sibling's subtree first";
    // Both the outer Object and the Desk inside it are called desk. The outer one comes first in
    // pre-order, while the Desk lookup skips it and finds the inner one.
    EXPECT_EQ(level->getObject("desk"), plain);
    EXPECT_EQ(level->getDesk("desk"), desk) << "a node of another class hides nothing";
    EXPECT_EQ(level->getCharacter("walker"), walker);
    EXPECT_EQ(level->findByName("walker"), walker);
    EXPECT_EQ(level->getStation("twin"), nullptr);
    EXPECT_EQ(level->getSpriteExt("box"), box);

    // Script gets the nodes' own Lua objects, so the comparisons below test identity and not just
    // a matching name.
    m_state->getGlobal("innerTwin") = innerTwin->getLuaObject();
    m_state->getGlobal("walker") = walker->getLuaObject();
    EXPECT_TRUE(
        eval("level:getObject('twin') == innerTwin and level:getCharacter('walker') == walker").toBool());
    // The first name exists but belongs to an Object, the second does not exist at all; script
    // gets nil for both.
    EXPECT_TRUE(eval("level:getDesk('box') == nil and level:getStation('nothing') == nil").toBool());
    EXPECT_TRUE(eval("level:getSpriteExt('box') ~= nil and level:getDesk('desk') ~= nil").toBool());
}

TEST_F(LevelFindersTest, CollectionsListEveryNodeOfTheClassBelowTheGameLayer)
{
    Object* box = add(layer.get(), new Object(), "box");
    Character* held = add(box, new Character(), "held");
    Character* walker = add(layer.get(), new Character(), "walker");
    // Starts with an entry on purpose: a collection that merely appended would return three
    // characters, with walker twice.
    Ovra::OvVector<Character*> characters{walker};
    EXPECT_EQ(level->collectCharacters(characters), 2) << "the vector is emptied first";
    EXPECT_EQ(characters[0], held) << "characters inside objects are found too";
    EXPECT_EQ(characters[1], walker);
    Ovra::OvVector<Object*> objects;
    // The box and the two characters: a character is an object too and is counted here as well.
    EXPECT_EQ(level->collectObjects(objects), 3);

    m_state->getGlobal("held") = held->getLuaObject();
    // Lua counts from 1, so its first entry is the one at index 0 above.
    EXPECT_TRUE(eval("#level:getCharacters() == 2 and level:getCharacters()[1] == held").toBool());
    EXPECT_TRUE(eval("#level:getObjects() == 3").toBool());
    level->setGameLayer(nullptr);
    // The vector still holds the three objects from before. Without a game layer it has to be
    // emptied all the same, or callers would go on using old pointers.
    EXPECT_EQ(level->collectObjects(objects), 0);
    EXPECT_TRUE(objects.empty());
    // Script gets an empty table and not nil, so a loop over the result needs no check; next would
    // raise an error on nil.
    EXPECT_TRUE(eval("next(level:getCharacters()) == nil").toBool());
}

} // namespace
} // namespace Cuv
