// Tests of the tray's ingredient stack: the projection over the level's queued work, the
// validity questions, giving up a compound, clearing, and the script interface.
#include "kitchen/Tray.h"

#include "scene/Sprite.h"
#include "sprites/SpriteExt.h"
#include "testing/TrayTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

using Testing::joined;
using TrayTest = Testing::TrayFixture;

TEST_F(TrayTest, ProjectionCutsWhereAnIngredientCannotContinue)
{
    struct Case
    {
        std::vector<const char*> queued;
        std::vector<std::string> stacks;
    };
    const Case cases[] = {
        // ab is a product, so it stays when the second a cannot follow it.
        {{"#a", "#b", "#a"}, {"#a#b", "#a"}},
        // a is a start; ad is nothing and d is no start, so [d] is dropped; the last stays.
        {{"#a", "#d", "#b"}, {"#a", "#b"}},
        {{"#a", "#b", "#c"}, {"#a#b#c"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        restart();
        for (const char* ingredient : c.queued)
            queue(ingredient);
        EXPECT_EQ(project(), c.stacks) << c.queued.size();
    }
}

TEST_F(TrayTest, ProjectionStartsWithTheStackAndVisitsRunningBeforePending)
{
    tray->pushIngredient({"#a", nullptr});
    queue("#c");
    tasks->addRunning(workAt(source("'#b'"), hero.get()));
    EXPECT_EQ(project(), (std::vector<std::string>{"#a#b#c"}));
}

TEST_F(TrayTest, ProjectionKeepsACutStackItsLastSourceVouchesFor)
{
    queue("#a");
    Object* d = source("'#d'");
    m_state->getGlobal("d") = d->getLuaObject();
    run("d.isValidProductForCommit = function(self, name) seen = name return true end");
    tasks->addTask(workAt(d, hero.get()));
    queue("#b");
    EXPECT_EQ(project(), (std::vector<std::string>{"#a", "#d", "#b"}));
    EXPECT_EQ(m_state->getGlobal("seen").toString(), "#d");
    run("d, seen = nil, nil");
}

TEST_F(TrayTest, ProjectionSkipsTasksThatAddNothing)
{
    queue("#a");
    // Without an actor, failing, answering nil or "", without a callback, or no work task.
    tasks->addTask(workAt(source("'#b'"), nullptr));
    tasks->addTask(workAt(source("error('broken')"), hero.get()));
    tasks->addTask(workAt(source("nil"), hero.get()));
    tasks->addTask(workAt(source("''"), hero.get()));
    SmartPtr<Object> silent(new Object());
    tasks->addTask(workAt(silent.get(), hero.get()));
    tasks->addTask(std::make_shared<Task>());
    queue("#b");
    EXPECT_EQ(project(), (std::vector<std::string>{"#a#b"}));
}

TEST_F(TrayTest, AGoneActorLeavesItsTaskOut)
{
    queue("#a");
    SmartPtr<Object> walker(new Object());
    tasks->addTask(workAt(source("'#b'"), walker.get()));
    walker = nullptr;
    EXPECT_EQ(project(), (std::vector<std::string>{"#a"}));
}

TEST_F(TrayTest, NextIngredientValidity)
{
    // Nothing on the tray and nothing queued: only a start or product on its own counts.
    EXPECT_TRUE(tray->isValidNextIngredient("#a"));
    EXPECT_FALSE(tray->isValidNextIngredient("#b"));
    queue("#a");
    EXPECT_TRUE(tray->isValidNextIngredient("#b"));
    EXPECT_FALSE(tray->isValidNextIngredient("#c"));

    tray->setMaxSize(0);
    EXPECT_TRUE(tray->isFull());
    EXPECT_TRUE(tray->isValidNextIngredient("#a"));
    EXPECT_FALSE(tray->isValidNextIngredient("#b"));
}

TEST_F(TrayTest, MakesValidProductAsksWithTheCurrentStack)
{
    tray->pushIngredient({"#a", nullptr});
    EXPECT_TRUE(tray->makesValidProduct("#b"));
    EXPECT_TRUE(tray->makesValidProductOrStart("#b"));
    EXPECT_FALSE(tray->makesValidProduct("#c"));
    tray->clearCurrentIngredients();
    tray->pushIngredient({"#x", nullptr});
    // A product the tray may not hold is no product here, and no start either.
    EXPECT_FALSE(tray->makesValidProduct("#y"));
    EXPECT_FALSE(tray->makesValidProductOrStart("#y"));
}

TEST_F(TrayTest, AStuckCompoundIsGivenUpAndCounted)
{
    tray->pushIngredient({"#a", nullptr});
    tray->pushIngredient({"#d", nullptr});
    tray->checkCompoundIngredients();
    EXPECT_EQ(level->getCompoundQuitCount(), 1);
    EXPECT_TRUE(tray->getCurrentIngredients().empty());
}

TEST_F(TrayTest, ACompoundThatIsAProductIsKept)
{
    // #x#y may not be held on the tray, but it is a product all the same.
    tray->pushIngredient({"#x", nullptr});
    tray->pushIngredient({"#y", nullptr});
    tray->checkCompoundIngredients();
    // A stack that queued work continues is kept too.
    SmartPtr<Tray> other(new Tray());
    other->pushIngredient({"#a", nullptr});
    queue("#b");
    other->checkCompoundIngredients();
    EXPECT_EQ(level->getCompoundQuitCount(), 0);
    EXPECT_EQ(tray->getCurrentIngredients().size(), 2);
    EXPECT_EQ(other->getCurrentIngredients().size(), 1);
}

TEST_F(TrayTest, ACompoundIsGivenUpWhenTheNextStackCannotBelong)
{
    struct Case
    {
        const char* next;
        int quits;
    };
    // Next stack begins with something no product starts with: quit. With a start that the
    // products hold after their first component (#b in #a#b): kept.
    const Case cases[] = {{"#d", 1}, {"#b", 0}};
    level->setProducts({{"#a#b", true}, {"#a#q#z", true}, {"#b", true}});
    int quits = 0;
    for (const Case& c : cases) {
        restart();
        tray->pushIngredient({"#a", nullptr});
        tray->pushIngredient({"#q", nullptr});
        queue(c.next);
        queue(c.next);
        tray->checkCompoundIngredients();
        quits += c.quits;
        EXPECT_EQ(level->getCompoundQuitCount(), quits) << c.next;
        EXPECT_EQ(tray->getCurrentIngredients().empty(), c.quits == 1) << c.next;
    }
}

TEST_F(TrayTest, ClearingTakesTheHintArrowsOffOnce)
{
    HintManager* hints = hintManager();
    std::vector<SmartPtr<SpriteExt>> arrows;
    for (const char* id : {"Stack_next", "Plate_next", "Other"}) {
        arrows.emplace_back(hints->addArrow(id, nullptr, 1, 1, HintManager::ArrowDown, true));
        ASSERT_TRUE(arrows.back()) << id;
    }
    tray->pushIngredient({"#a", nullptr});
    run("tray:addHintArrowToRemove('Stack') tray:addHintArrowToRemove('Plate_next')");
    tray->clearCurrentIngredients();
    tray->clearCurrentIngredients();
    EXPECT_FALSE(hints->hasArrow("Stack_next"));
    EXPECT_FALSE(hints->hasArrow("Plate_next"));
    EXPECT_TRUE(hints->hasArrow("Other"));
    for (const auto& arrow : arrows)
        EXPECT_FALSE(arrow->isObsolete()) << "the removed ones shrink away first: " << arrow->getName().bytes();
    EXPECT_TRUE(tray->getHintArrowIds().empty());
    EXPECT_TRUE(tray->getCurrentIngredients().empty());
}

TEST_F(TrayTest, ScriptsReadTheStack)
{
    SmartPtr<Object> cup(new Object());
    tray->pushIngredient({"#cup", cup});
    tray->pushIngredient({"#dough", nullptr});
    m_state->getGlobal("cup") = cup->getLuaObject();
    run("assert(tray:getCurrentIngredients() == '#cup#dough')"
        "assert(tray:getCurrentIngredientCount() == 2)"
        "assert(tray:getLastIngredient() == '#dough')"
        "assert(tray:getIngredientSource(1) == cup)"
        "assert(tray:getIngredientSource(2) == nil)"
        "assert(tray:getIngredientSource(0) == nil and tray:getIngredientSource(3) == nil)"
        "assert(tray.maxSize == 3 and tray.full == false)"
        "assert(#tray.products == 0)"
        "assert(tray:commitIngredient({x = 0, y = 0}, nil) == false)"
        "tray:clearCurrentIngredients()"
        "assert(tray:getLastIngredient() == '')"
        "cup = nil");
}

TEST_F(TrayTest, DeliveryTakesOnlyTheSpritesOfTheTable)
{
    SmartPtr<Ovra::Sprite> first(new Ovra::Sprite());
    SmartPtr<Ovra::Sprite> second(new Ovra::Sprite());
    tray->addProductContainer(first);
    tray->addProductContainer(second);
    m_state->getGlobal("second") = second->getLuaObject();
    run("assert(#tray.products == 2 and tray.products[2] == second)"
        "tray:removeProductsToTarget({1, 'x', second, {}}, nil)"
        "assert(#tray.products == 1)"
        "second = nil");
    EXPECT_EQ(second->getTag(), Tray::TagLeaving);
    EXPECT_TRUE(second->isObsolete());
    EXPECT_EQ(tray->getProducts().front(), first);
}

TEST_F(TrayTest, WithoutALevelOnlyTheStackIsProjected)
{
    queue("#a");
    tray->pushIngredient({"#a", nullptr});
    currentLevel = nullptr;
    EXPECT_EQ(project(), (std::vector<std::string>{"#a"}));
    EXPECT_FALSE(tray->isValidNextIngredient("#a"));
    EXPECT_FALSE(tray->makesValidProductOrStart("#b"));
    tray->checkCompoundIngredients();
    EXPECT_TRUE(tray->getCurrentIngredients().empty());
}

} // namespace
} // namespace Cuv
