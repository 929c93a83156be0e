// Tests of the table: the plate state, group and play flag as scripts see them; gathering the
// chairs and decorations, the plates, who works at the table, cleaning and entertaining, the
// hit test over seated guests and the answer of allowWork.
#include "kitchen/Table.h"

#include "actors/Customer.h"
#include "actors/GuestGroup.h"
#include "actors/LuaTask.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "actors/StationaryCharacter.h"
#include "actors/WalkToTask.h"
#include "input/InputMessages.h"
#include "kitchen/Chair.h"
#include "kitchen/Counter.h"
#include "kitchen/Desk.h"
#include "kitchen/Hero.h"
#include "kitchen/Tray.h"
#include "media/MediaResources.h"
#include "media/ParticleEffect.h"
#include "modifiers/ModifierHost.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "objects/WorkTask.h"
#include "render/Quad.h"
#include "resources/ResourceFactories.h"
#include "scene/SceneHost.h"
#include "testing/BundledRoomTesting.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/GameLevelFake.h"
#include "testing/PlayerTesting.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Cuv {
namespace {

// A group that counts what the table tells it.
class CountingGroup : public GuestGroup
{
public:
    // The getters answer with fixed values, and the two queue callbacks do nothing. What a test
    // reads back comes from the three overrides that write the fields below.
    int getMood() const override { return 3; }
    int getGroupKind() const override { return 1; }
    bool isLeaving() const override { return false; }
    Customer* getMain() const override { return nullptr; }
    void onCustomerInQueue(Customer*) override {}
    void onCustomerWalkFinished(Customer*, const Target&) override {}
    // Counts hand-overs from finished work. A held-back cleaning must raise it to 1, while a
    // finished entertainment must leave it at 0.
    void receiveDelivery() override { ++deliveries; }
    // The parameter hides the counter of the same name, so the flag takes the argument. Renaming
    // the parameter away would store the counter's truth value instead.
    void setBeingEntertained(bool entertained) override { beingEntertained = entertained; }
    // Without a parameter in the way, this name is the counter, raised once per finished
    // entertainment.
    void onEntertained() override { ++entertained; }
    const Ovra::OvVector<Ovra::utf8string>* getWantedProducts() const override { return nullptr; }
    bool isBeingEntertained() const { return beingEntertained; }
    bool beingEntertained = false;
    int entertained = 0;
    int deliveries = 0;
};

// Tests that need a table and its Lua object but no level around them. Scripts reach the table as
// the global "t", and the tests compare what a script sees with what the C++ getters return.
class TableTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    // The base must run first because it provides m_state. Registering Table is enough here, since
    // its registration adds the class "Object" itself when that is not there yet.
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Table::registerLuaClass(m_state.get());
        table = Ovra::SmartPtr<Table>(new Table());
        m_state->getGlobal("t") = table->getLuaObject();
    }
    void TearDown() override
    {
        // The table is let go before the base teardown, the reverse of the order in SetUp.
        table = nullptr;
        ClassBridgeFixture::TearDown();
    }

    Ovra::SmartPtr<Table> table;
};

// The setter looks the name up and passes it on only when the lookup gives 0 or more, so an
// unknown name leaves the state as it was.
TEST_F(TableTest, PlateStateByNameOnlyForTheThreeStates)
{
    EXPECT_EQ(eval("t.plateState").toString(), Ovra::utf8string("empty"));
    struct Case
    {
        const char* written;
        int state;
    };
    // The order matters, as the same table runs through the cases. 'full' sets 1, so the refused
    // 'clean' and 2 after it must still read 1, which a fallback to 0 would fail.
    const Case cases[] = {{"'dirty'", 2}, {"'full'", 1}, {"'clean'", 1}, {"2", 1}, {"'empty'", 0}};
    for (const Case& c : cases) {
        run((std::string("t.plateState = ") + c.written).c_str());
        EXPECT_EQ(table->getPlateState(), c.state) << c.written;
    }
    // This call comes from C++ and passes by the name lookup of the Lua setter. The state is still
    // the 0 that the 'empty' case left.
    table->updatePlate(7);
    EXPECT_EQ(table->getPlateState(), 0);
    EXPECT_TRUE(table->isClean());
}

// The table refers to its group without keeping it alive. Once the group dies, the table must
// count as free and give null rather than a stale pointer.
TEST_F(TableTest, TheGroupHoldsTheTableWhileItLives)
{
    EXPECT_FALSE(eval("t.isOccupied").toBool());
    EXPECT_TRUE(eval("t.group == nil").toBool());
    Ovra::SmartPtr<CountingGroup> group(new CountingGroup());
    table->setGroup(group.get());
    EXPECT_TRUE(eval("t.isOccupied").toBool());
    EXPECT_EQ(table->getGroup(), group.get());
    // This was the owning reference, so the group dies here without anybody telling the table
    // through setGroup.
    group = nullptr;
    EXPECT_FALSE(table->isOccupied());
    EXPECT_EQ(table->getGroup(), nullptr);
}

// Both properties have a getter, but numChairs is bound as read-only for scripts. C++ can still
// change it through setNumChairs.
TEST_F(TableTest, PlayFlagIsWritableAndTheChairCountIsNot)
{
    EXPECT_TRUE(eval("t.usedInGameplay").toBool());
    run("t.usedInGameplay = false");
    EXPECT_FALSE(table->getUsedInGameplay());
    table->setNumChairs(4);
    EXPECT_EQ(eval("t.numChairs").toNumber(), 4);
    // The refused write is reported, not raised.
    ::testing::internal::CaptureStdout();
    run("t.numChairs = 2");
    ::testing::internal::GetCapturedStdout();
    // The count of 4 set from C++ has survived the script's attempt to write 2.
    EXPECT_EQ(table->getNumChairs(), 4);
}

// ----- The table in a game level ------------------------------------------------------------

// A game level whose values and staff a test sets and whose resource index it fills.
class TableLevel : public Testing::GameLevelFake
{
public:
    // Looks the key up in the test's map and falls back to the caller's default, so a test states
    // just the values it depends on. The sprite is ignored, which means a value is the same
    // whoever asks.
    float calcValue(const Ovra::utf8string& key, float defaultValue, SpriteExt* /*sprite*/) override
    {
        const auto it = values.find(key.bytes());
        return it == values.end() ? defaultValue : it->second;
    }
    void addResource(const char* section, const char* name) { addToResourceIndex(section, name); }
    std::map<std::string, float> values;
};

// A table "T" inside a running game level with a hero, pictures, sounds and a particle effect.
// Tests add chairs, guests and staff through the helpers, then call the table's work callbacks
// directly or drive it from Lua. The vectors keep what the helpers make alive until TearDown, so
// the raw pointers the helpers return stay valid during a test.
class TableWorkTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Chair::registerLuaClass(m_state.get());
        Customer::registerLuaClass(m_state.get());
        StationaryCharacter::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        // The fixture's plain level gives way to a game level with staff.
        level->setObsolete(true);
        game = Ovra::SmartPtr<TableLevel>(new TableLevel());
        // The layer has to be in place before the hero and the table are made, since both are
        // adopted into it.
        gameLayer = Ovra::SmartPtr<SpriteExt>(new SpriteExt());
        gameLayer->setName("game");
        game->setGameLayer(gameLayer);
        game->adoptChild(gameLayer.get());
        m_runner->root().adoptChild(game.get());
        currentLevel = game;
        // Pictures named without a section are found under this one, as in "plate_right:room".
        game->getLuaObject()["resourceSection"] = "room";

        hero = makeCharacter<CuvCharacter>("hero", 500.0f, 100.0f);
        game->setHero(hero);
        table = Ovra::SmartPtr<Table>(new Table());
        // Chairs are found through this name: the table "T" looks for "T_chair1", "T_chair2" and
        // so on.
        table->setName("T");
        table->setLocation(300.0f, 300.0f);
        gameLayer->adoptChild(table.get());
        m_state->getGlobal("t") = table->getLuaObject();
        // Plate pictures need two frames: frame 0 shows a full plate and frame 1 a dirty one.
        addImage("room", "plate_right", 2);
        addImage("room", "pie_right", 2);
        addImage("chars", "hero_clean_down", 4);
        // The eight frames enter into the frame time that the entertainer's test expects.
        addImage("chars", "ent_entertain_down", 8);
        addSoundIn("sound", "SOUND_CLEANING_LOOP");
        addSound("SOUND_SHOW");
        addParticles("particles", "sparkletable",
                     "{ name = 'sparkle', life = 1, rate = 10, texture = { shape = 'soft_dot', size = 8 } }");
        addImage("chars", "cust1_sit_right", 1);
        // The guests' idle pauses end during the runs; their idle play is the scripts'.
        run("getClass('CuvCharacter').playIdleAnimation = function() end");
    }
    // The script globals go first, while the Lua state still runs, and the idle function put on
    // the class in SetUp is taken off again. The tasks are dropped before the chairs, guests,
    // table and hero, and the level goes last before the base teardown.
    void TearDown() override
    {
        run("t = nil; seen = nil; getClass('CuvCharacter').playIdleAnimation = nil");
        tasks.clear();
        chairs.clear();
        guests.clear();
        table = nullptr;
        hero = nullptr;
        currentLevel = nullptr;
        game = nullptr;
        SpriteExtChildrenFixture::TearDown();
    }

    // A picture has to be known in two places: as a resource of its section and in the level's own
    // resource index.
    void addImage(const char* section, const std::string& name, int frames)
    {
        addLevelImage(section, name, frames);
        game->addResource(section, name.c_str());
    }
    // Puts a sound into a section of choice, so that it can be referred to as "name:section". The
    // file holds just a short marker and the name, which gives each sound its own content.
    void addSoundIn(const char* section, const std::string& name)
    {
        folder.write(name + ".wav", "RIFF" + name);
        auto resource = std::make_shared<Ovra::ResourceSound>();
        resource->setName(name);
        resource->setFile(name + ".wav");
        resources->obtainSection(section)->add(resource);
    }
    // Pictures are looked up by base, animation and direction in the section "chars": base "hero"
    // with the animation "clean" facing down gives "hero_clean_down". The character is both
    // adopted by the layer and returned as an owning pointer.
    template <typename C> Ovra::SmartPtr<C> makeCharacter(const char* base, float x, float y)
    {
        Ovra::SmartPtr<C> made(new C());
        made->setDefaultSection("chars");
        made->setBaseAnimation(base);
        made->setLocation(x, y);
        gameLayer->adoptChild(made.get());
        return made;
    }
    // A chair of the level at ground (x, y), its plate 10 pixels up.
    Chair* addChair(const char* name, float x, float y)
    {
        Ovra::SmartPtr<Chair> chair(new Chair());
        chair->setName(name);
        chair->setLocation(x, y);
        chair->setPlatePosition({0.0f, -10.0f});
        gameLayer->adoptChild(chair.get());
        // Keeps a reference for the test, which also lets tests reach chairs by the order of their
        // creation, whatever order the table sorts them into.
        chairs.push_back(chair);
        return chair.get();
    }
    // T_chair1 and T_chair2 gathered, a customer on each; the first eats pie.
    void seatTwo()
    {
        addChair("T_chair1", 260.0f, 300.0f);
        addChair("T_chair2", 340.0f, 300.0f);
        table->onLevelInitialized();
        for (int i = 0; i < 2; ++i) {
            guests.push_back(makeCharacter<Customer>("cust1", 0.0f, 0.0f));
            table->getChairByIndex(i)->place(guests.back().get());
        }
        // The function is set on this one guest's Lua object and not on the class, so the second
        // guest keeps the plain plate.
        guests[0]->getLuaObject()["getPlateResource"] = eval("function(self) return 'pie' end");
    }
    // A work task of the worker at the table.
    WorkTask* workBy(Character* worker)
    {
        auto task = std::make_shared<WorkTask>();
        task->setActor(worker);
        task->setWorkObject(table.get());
        tasks.push_back(task);
        return task.get();
    }
    // Walks the direct children and adds 1 for each particle effect, as a true comparison counts
    // as 1. Plates and other sprites add 0.
    int effectsOnTable() const
    {
        int count = 0;
        for (Ovra::GameNode* child = table->getFirstChild(); child; child = child->getSibling())
            count += dynamic_cast<Ovra::ParticleEffect*>(child) != nullptr;
        return count;
    }

    Ovra::SmartPtr<TableLevel> game;
    Ovra::SmartPtr<CuvCharacter> hero;
    Ovra::SmartPtr<Table> table;
    std::vector<Ovra::SmartPtr<Chair>> chairs;
    std::vector<Ovra::SmartPtr<Customer>> guests;
    std::vector<std::shared_ptr<WorkTask>> tasks;
};

TEST_F(TableWorkTest, ANewTableIsClickableAndIntroducedAsATable)
{
    EXPECT_TRUE(table->isClickable());
    EXPECT_EQ(table->getIntroductionTextId(), "NEW_TABLE");
    // The plate container is there from the start, before any plate exists.
    EXPECT_EQ(table->getFirstChild(), table->getPlateContainer());
    EXPECT_TRUE(eval("getClass('Table').super == getClass('Object')").toBool());
    EXPECT_TRUE(eval("getClass('LuaObject').super == nil").toBool());
}

// The search counts up from 1 and stops at the first gap. With chairs 1, 2 and 4, it takes two and
// never reaches T_chair4, which therefore has no table.
TEST_F(TableWorkTest, ChairsAreGatheredUpToTheFirstMissingNumber)
{
    addChair("T_chair1", 100.0f, 300.0f);
    addChair("T_chair2", 100.0f, 300.0f);
    addChair("T_chair4", 100.0f, 300.0f);
    // A station that is no chair ends the list as a missing one does.
    Ovra::SmartPtr<Station> stool(new Station());
    // U_chair1 exists by name but is no Chair, so the gathering for "U" stops at once and
    // U_chair2, added below, is not reached.
    stool->setName("U_chair1");
    gameLayer->adoptChild(stool.get());
    table->onLevelInitialized();
    EXPECT_EQ(table->getChairs().size(), 2);
    EXPECT_EQ(eval("t.numChairs").toNumber(), 2);
    // Gathering also links the other way: each chair taken learns its table.
    EXPECT_EQ(chairs[0]->getTable(), table.get());
    EXPECT_EQ(chairs[2]->getTable(), nullptr);

    // Gathering again keeps one entry per chair.
    run("t:onLevelInitialized()");
    EXPECT_EQ(table->getChairs().size(), 2);
    EXPECT_EQ(table->getNumChairs(), 2);

    Ovra::SmartPtr<Table> other(new Table());
    other->setName("U");
    gameLayer->adoptChild(other.get());
    addChair("U_chair2", 0.0f, 0.0f);
    other->onLevelInitialized();
    EXPECT_EQ(other->getChairs().size(), 0);
}

// A smaller y comes first, and chairs on the same line are ordered by name.
TEST_F(TableWorkTest, ChairsAreSortedByFloorThenByName)
{
    for (int i = 1; i <= 10; ++i)
        addChair(("T_chair" + std::to_string(i)).c_str(), 100.0f, 300.0f);
    // One chair further back comes first whatever its name.
    chairs[8]->setLocation(100.0f, 200.0f);
    table->onLevelInitialized();
    std::vector<std::string> order;
    for (const Ovra::SmartPtr<Chair>& chair : table->getChairs())
        order.push_back(chair->getName().bytes());
    // T_chair9 leads because it stands at y 200 while the others stand at 300. The rest compare as
    // text, character by character, so T_chair10 comes before T_chair2.
    const std::vector<std::string> expected = {"T_chair9", "T_chair1", "T_chair10", "T_chair2", "T_chair3",
                                               "T_chair4", "T_chair5", "T_chair6",  "T_chair7", "T_chair8"};
    EXPECT_EQ(order, expected);
}

// Scripts name decorations in the fields decoration1 to decoration10. The table takes the named
// sprites out of the layer and makes them its own children when the level is initialised.
TEST_F(TableWorkTest, DecorationsOneToTenBecomeTheTablesFirstChildren)
{
    for (const char* name : {"lamp", "vase", "rug"}) {
        SpriteExt* sprite = addSprite(400.0f, 420.0f);
        sprite->setName(name);
    }
    // Number 11 lies outside the range, so "rug" must stay in the layer. Number 2 names no sprite
    // and must be passed over without ending the search, because number 10 is still found.
    run("t.decoration1 = 'lamp'; t.decoration10 = 'vase'; t.decoration11 = 'rug'; t.decoration2 = 'nothing';"
        "t.decoration3 = ''");
    Ovra::GameNode* lamp = gameLayer->findChild("lamp", false);
    // Remembered because a child's position is relative to its parent: moving the lamp from the
    // layer to the table must convert it, or the lamp would jump on the screen.
    const Ovra::PointF before = lamp->getScreenLocation();
    table->onLevelInitialized();
    // The higher number ends up further forward in the child list, so decoration10 is drawn
    // before, and thus behind, decoration1.
    EXPECT_EQ(table->getFirstChild()->getName(), "vase");
    EXPECT_EQ(lamp->getParent(), table.get());
    EXPECT_EQ(lamp->getScreenLocation(), before);
    EXPECT_EQ(gameLayer->findChild("rug", false)->getParent(), gameLayer.get());
}

// Setting the state redraws the plates, yet going from full to full or from dirty to full must
// keep the same sprites and change just their frame. Only the empty state throws them away.
TEST_F(TableWorkTest, FullPlatesAreMadeOnceAndReusedAfterDirty)
{
    seatTwo();
    run("t.plateState = 'full'");
    ASSERT_EQ(table->getPlates().size(), 2);
    // The bare addresses are kept to prove identity later: equal pointers mean that the sprites
    // were reused and not made anew.
    const std::vector<Ovra::Sprite*> made = {table->getPlates()[0].get(), table->getPlates()[1].get()};
    run("t.plateState = 'full'");
    ASSERT_EQ(table->getPlates().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(table->getPlates()[i].get(), made[i]);
        EXPECT_EQ(made[i]->getParent(), table->getPlateContainer());
        EXPECT_EQ(made[i]->getCurrentFrame(), 0);
    }
    // The first guest's own plate, at its chair's plate position.
    EXPECT_EQ(made[0]->getImage(), resources->getImage("pie_right:room"));
    EXPECT_EQ(made[1]->getImage(), resources->getImage("plate_right:room"));
    // The second chair stands at (340, 300) and its plate position is (0, -10), which gives (340,
    // 290).
    EXPECT_EQ(made[1]->getScreenLocation(), (Ovra::PointF{340.0f, 290.0f}));

    run("t.plateState = 'dirty'");
    EXPECT_EQ(made[0]->getCurrentFrame(), 1);
    // A dirty table shows an icon above it, and the next change to full must take it away.
    ASSERT_NE(table->getOverhead(), nullptr);
    EXPECT_EQ(table->getOverhead()->getBaseAnimation(), "ICON_EXCLAMATION");
    run("t.plateState = 'full'");
    EXPECT_EQ(table->getOverhead(), nullptr);
    EXPECT_EQ(table->getPlates().size(), 2);
    EXPECT_EQ(table->getPlates()[0].get(), made[0]);
    EXPECT_EQ(made[0]->getCurrentFrame(), 0);

    run("t.plateState = 'empty'");
    EXPECT_EQ(table->getPlates().size(), 0);
    EXPECT_TRUE(made[0]->isObsolete());
}

// Walks through the choice of worker. A selected entertainer comes before everyone, then the staff
// cleaner if the plates are dirty and cleaning is not held back, and otherwise the hero.
TEST_F(TableWorkTest, WhoWorksAtTheTable)
{
    Ovra::SmartPtr<StationaryCharacter> staff = makeCharacter<StationaryCharacter>("staff", 0.0f, 0.0f);
    // The answer is set on this object's Lua side, so the staff counts as working.
    staff->getLuaObject()["isWorkActive"] = eval("function() return true end");
    Ovra::SmartPtr<StationaryCharacter> entertainer = makeCharacter<StationaryCharacter>("ent", 0.0f, 0.0f);
    game->cleanerCharacter = staff.get();
    game->entertainerCharacter = entertainer.get();
    struct Case
    {
        const char* state;
        bool dontClean;
        bool entertainerSelected;
        Character* expected;
    };
    // The last row sets both conditions at once: the table is dirty and the entertainer is
    // selected, and the entertainer wins over the staff. The third row differs from the second
    // just by the hold-back flag, which brings the hero back.
    const Case cases[] = {
        {"empty", false, false, hero.get()},       {"dirty", false, false, staff.get()},
        {"dirty", true, false, hero.get()},        {"full", false, true, entertainer.get()},
        {"dirty", false, true, entertainer.get()},
    };
    for (const Case& c : cases) {
        run((std::string("t.plateState = '") + c.state + "'").c_str());
        table->setDontCleanTableNow(c.dontClean);
        entertainer->setSelectedState(c.entertainerSelected);
        EXPECT_EQ(table->cpp_getWorkCharacter(), c.expected)
            << c.state << c.dontClean << c.entertainerSelected;
    }
}

// While dontCleanTableNow is set, finished work counts as a delivery to the group and does not
// clear the plates. releaseChairs ends that.
TEST_F(TableWorkTest, HeldBackCleaningLeavesTheTableDirtyUntilTheChairsAreReleased)
{
    seatTwo();
    Ovra::SmartPtr<CountingGroup> group(new CountingGroup());
    table->setGroup(group.get());
    run("t.plateState = 'dirty'; t.dontCleanTableNow = true");
    ASSERT_EQ(table->cpp_getWorkCharacter(), hero.get());

    // Without staff the hero is the cleaner: the cleaning starts as usual...
    WorkTask* task = workBy(hero.get());
    EXPECT_TRUE(table->onWorkStart(task));
    EXPECT_EQ(table->getLoopedSample(), "SOUND_CLEANING_LOOP:sound");
    // ...but its end hands over to the group and leaves the plates dirty.
    table->onWorkFinish(task);
    EXPECT_EQ(eval("t.plateState").toString(), "dirty");
    EXPECT_EQ(group->deliveries, 1);
    EXPECT_EQ(effectsOnTable(), 0);

    // With working staff the hero is refused.
    Ovra::SmartPtr<StationaryCharacter> staff = makeCharacter<StationaryCharacter>("staff", 0.0f, 0.0f);
    staff->getLuaObject()["isWorkActive"] = eval("function() return true end");
    game->cleanerCharacter = staff.get();
    EXPECT_FALSE(table->onWorkStart(workBy(hero.get())));

    // Releasing empties the chairs and also clears the hold-back flag. The plates are still dirty,
    // so the staff cleaner becomes the worker in place of the hero.
    table->releaseChairs();
    EXPECT_FALSE(table->getDontCleanTableNow());
    EXPECT_EQ(chairs[0]->getNumOccupants(), 0);
    EXPECT_EQ(table->cpp_getWorkCharacter(), staff.get());
}

// Cleaning is allowed to the one character the table chooses for it. The test follows it through
// refusal, start, cancel, restart and finish, then repeats it with staff.
TEST_F(TableWorkTest, CleaningIsTheCleanersAndOnlyTheHeroLeavesASparkle)
{
    // 1500.9 times 0.5 is 750.45, and the task is expected to hold the whole number 750.
    game->values["cleanDuration"] = 1500.9f;
    game->values["actorCleanDurationMultiplier"] = 0.5f;
    // The point is written in list form, so x comes from [1] and y from [2]. The direction decides
    // which way the cleaner faces and so which picture is used.
    run("t.cleanDirection = 'down'; t.sparklePosition = { 310, 280 }");
    // The passer has the same pictures as the hero, so a refusal can only come from not being the
    // table's worker.
    Ovra::SmartPtr<CuvCharacter> passer = makeCharacter<CuvCharacter>("hero", 0.0f, 0.0f);

    run("t.plateState = 'dirty'");
    // A refused start must leave no trace: no loop is playing and the icon over the dirty table
    // stays.
    EXPECT_FALSE(table->onWorkStart(workBy(passer.get())));
    EXPECT_EQ(table->getLoopedSample(), "");
    ASSERT_NE(table->getOverhead(), nullptr);

    WorkTask* task = workBy(hero.get());
    ASSERT_TRUE(table->onWorkStart(task));
    EXPECT_EQ(task->getDuration(), 750);
    EXPECT_EQ(hero->getDirection(), Character::Down);
    EXPECT_EQ(hero->getCurrentAnimation().getName(), "clean");
    EXPECT_EQ(table->getLoopedSample(), "SOUND_CLEANING_LOOP:sound");
    EXPECT_EQ(table->getOverhead(), nullptr);
    // A cancelled cleaning stops its loop.
    table->onWorkCancel(task);
    EXPECT_EQ(table->getLoopedSample(), "");

    // The cancel left the plates dirty, so the same task can start once more and this time run to
    // its end.
    ASSERT_TRUE(table->onWorkStart(task));
    table->onWorkFinish(task);
    EXPECT_EQ(eval("t.plateState").toString(), "empty");
    EXPECT_EQ(table->getLoopedSample(), "");
    runMs(20);
    EXPECT_EQ(effectsOnTable(), 1);

    // The staff cleaner leaves no sparkle.
    Ovra::SmartPtr<StationaryCharacter> staff = makeCharacter<StationaryCharacter>("hero", 0.0f, 0.0f);
    staff->getLuaObject()["isWorkActive"] = eval("function() return true end");
    game->cleanerCharacter = staff.get();
    run("t.plateState = 'dirty'");
    WorkTask* staffTask = workBy(staff.get());
    ASSERT_TRUE(table->onWorkStart(staffTask));
    table->onWorkFinish(staffTask);
    runMs(20);
    EXPECT_EQ(eval("t.plateState").toString(), "empty");
    // The one effect is still the hero's from before. A sparkle from the staff would make it two.
    EXPECT_EQ(effectsOnTable(), 1);
}

// The duration is fixed by the level's values, and the animation's frame time is fitted to it so
// that the given number of cycles ends together with the work.
TEST_F(TableWorkTest, TheEntertainerFitsItsCyclesIntoTheDuration)
{
    Ovra::SmartPtr<StationaryCharacter> entertainer = makeCharacter<StationaryCharacter>("ent", 0.0f, 0.0f);
    game->entertainerCharacter = entertainer.get();
    entertainer->getLuaObject()["entertainCycles"] = 3;
    entertainer->getLuaObject()["workSoundId"] = "SOUND_SHOW";
    game->values["entertainDuration"] = 1200.0f;
    game->values["actorEntertainDurationMultiplier"] = 2.0f;
    kit->takeCalls();

    // Without a group nothing happens but the start; the finish still restores the look.
    WorkTask* alone = workBy(entertainer.get());
    // The odd value 5 serves as a marker: if the table set a duration without a group, the check
    // below would notice.
    alone->setDuration(5);
    EXPECT_TRUE(table->onWorkStart(alone));
    EXPECT_EQ(alone->getDuration(), 5);
    EXPECT_EQ(entertainer->getCurrentAnimation().getName(), "");
    EXPECT_EQ(samplesPlayed(), 0);
    EXPECT_EQ(game->count("entertain"), 0);
    // The start has set no animation, so one is put on by hand to give the finish something to
    // reset to the default.
    entertainer->playNamedAnimation("entertain", -1, Animation::Stay, 0, false);
    table->onWorkFinish(alone);
    EXPECT_EQ(entertainer->getCurrentAnimation().getName(), entertainer->getDefaultAnimation().getName());

    Ovra::SmartPtr<CountingGroup> group(new CountingGroup());
    table->setGroup(group.get());
    WorkTask* task = workBy(entertainer.get());
    ASSERT_TRUE(table->onWorkStart(task));
    // 1200 times the actor's multiplier 2 is 2400. Three cycles of 8 frames are 24 frames, and
    // 2400 / 24 gives the frame time of 100 checked below.
    EXPECT_EQ(task->getDuration(), 2400);
    EXPECT_EQ(entertainer->getDirection(), Character::Down);
    EXPECT_EQ(entertainer->getCurrentAnimation().getName(), "entertain");
    EXPECT_EQ(entertainer->getFrameCount(), 8);
    EXPECT_EQ(entertainer->getCurrentAnimation().getFrameTime(), 100);
    EXPECT_TRUE(group->isBeingEntertained());
    EXPECT_EQ(samplesPlayed(), 1);
    EXPECT_EQ(game->count("entertain"), 1);
    table->onWorkFinish(task);
    // Finished entertainment is reported through its own callback and must not count as a delivery
    // as well.
    EXPECT_EQ(group->entertained, 1);
    EXPECT_EQ(group->deliveries, 0);
}

// Covers the branches of the chair lookup: nil, a number, an object's bare pointer and anything
// else.
TEST_F(TableWorkTest, ChairsByNumberOrByTheirGuest)
{
    seatTwo();
    m_state->getGlobal("g") = guests[1]->getLuaObject();
    struct Case
    {
        const char* call;
        const char* chair; // null for none
    };
    // A number is cut to a whole one and lowered by 1: 2.7 becomes 2, then index 1, which is
    // T_chair2. 0 gives index -1 and 3 gives index 2, and neither has a chair. The table's own
    // "__cpp" names a live object that is no customer, while g itself is not a bare pointer, so
    // both find nothing.
    const Case cases[] = {
        {"t:getChair()", "T_chair1"},        {"t:getChair(nil)", "T_chair1"},
        {"t:getChair(1)", "T_chair1"},       {"t:getChair(2.7)", "T_chair2"},
        {"t:getChair(0)", nullptr},          {"t:getChair(3)", nullptr},
        {"t:getChair(g.__cpp)", "T_chair2"}, {"t:getChair(g)", nullptr},
        {"t:getChair(t.__cpp)", nullptr},    {"t:getChair('T_chair1')", nullptr},
    };
    for (const Case& c : cases) {
        // The call is wrapped in a function that turns a missing chair into the text 'nil', so
        // both outcomes compare as strings.
        const std::string name =
            eval((std::string("(function() local c = ") + c.call + "; return c and c.name or 'nil' end)()")
                     .c_str())
                .toString()
                .bytes();
        EXPECT_EQ(name, c.chair ? c.chair : "nil") << c.call;
    }
    run("g = nil");
}

// The table's hit test includes the guests on its chairs, so a point on a guest's picture counts
// as the table even where the table's own picture is not.
TEST_F(TableWorkTest, AClickOnASeatedGuestIsAClickOnTheTable)
{
    seatTwo();
    // Just above the feet, inside the seated picture.
    const Ovra::PointF at = guests[0]->getScreenLocation() + Ovra::PointF{0.0f, -2.0f};
    ASSERT_TRUE(guests[0]->isInside(at.x, at.y));
    EXPECT_TRUE(table->def_isInside(at.x, at.y));
    EXPECT_TRUE(table->isInside(at.x, at.y));
    // The same height but far to the side, where neither the table nor a guest is.
    EXPECT_FALSE(table->def_isInside(at.x + 5000.0f, at.y));
    // Standing up, the guest is no part of the table any more.
    table->releaseChairs();
    EXPECT_FALSE(table->def_isInside(at.x, at.y));
}

// Each seated guest has a copy among the table's children. The copies must stay behind all other
// children in the list, and in chair order, whatever the order of seating.
TEST_F(TableWorkTest, SeatedGuestsDrawInFrontOfTheTableInChairOrder)
{
    addChair("T_chair1", 260.0f, 300.0f);
    addChair("T_chair2", 340.0f, 300.0f);
    table->onLevelInitialized();
    for (int i = 0; i < 2; ++i)
        guests.push_back(makeCharacter<Customer>("cust1", 0.0f, 0.0f));
    // The second chair is taken first; then the table gains a child of its own (a plate, a
    // sparkle) before the first chair is taken.
    table->getChairByIndex(1)->place(guests[1].get());
    const Ovra::SmartPtr<Ovra::Sprite> later(new Ovra::Sprite());
    table->adoptChild(later.get());
    table->getChairByIndex(0)->place(guests[0].get());

    // Children draw in list order: both copies come last, the first chair's behind the second's.
    std::vector<Ovra::GameNode*> order;
    for (Ovra::GameNode* child = table->getFirstChild(); child; child = child->getSibling())
        order.push_back(child);
    // The checks below index back from the end by up to three, which would run below zero on a
    // shorter list.
    ASSERT_GE(order.size(), 3u);
    ASSERT_TRUE(guests[0]->getTableCopy() && guests[1]->getTableCopy());
    EXPECT_EQ(order[order.size() - 2], guests[0]->getTableCopy());
    EXPECT_EQ(order.back(), guests[1]->getTableCopy());
    EXPECT_EQ(order[order.size() - 3], later.get());
    // Bringing them forward moved nothing on the screen.
    for (const auto& guest : guests) {
        // The guest and its copy may have different parents, so they are compared by their place
        // on the screen.
        const Ovra::PointF seat = guest->getScreenLocation();
        const Ovra::PointF copy = guest->getTableCopy()->getScreenLocation();
        EXPECT_FLOAT_EQ(copy.x, seat.x);
        EXPECT_FLOAT_EQ(copy.y, seat.y);
    }
}

// The table's allowWork passes the question on to the script function of the class above Table and
// adds its own condition for the entertainer.
TEST_F(TableWorkTest, AllowWorkAsksTheClassAboveTheTable)
{
    Ovra::SmartPtr<StationaryCharacter> entertainer = makeCharacter<StationaryCharacter>("ent", 0.0f, 0.0f);
    game->entertainerCharacter = entertainer.get();
    m_state->getGlobal("e") = entertainer->getLuaObject();
    m_state->getGlobal("h") = hero->getLuaObject();
    // Without an answer above the table every work is refused.
    EXPECT_FALSE(eval("t:allowWork(h)").toBool());

    run("seen = {}; getClass('Object').allowWork = function(class, character)"
        "  seen[#seen + 1] = { class = class, character = character }; return character ~= nil end");
    EXPECT_TRUE(eval("t:allowWork(h)").toBool());
    EXPECT_TRUE(eval("seen[1].class == getClass('Object') and seen[1].character == h").toBool());
    // nil yields no C++ object, the cast gives null, and the script function receives nil and
    // answers false.
    EXPECT_FALSE(eval("t:allowWork(nil)").toBool());
    EXPECT_TRUE(eval("t:allowWork(e)").toBool());
    // A table out of play refuses the entertainer even though the script would agree. The hero is
    // still let through.
    run("t.usedInGameplay = false");
    EXPECT_FALSE(eval("t:allowWork(e)").toBool());
    EXPECT_TRUE(eval("t:allowWork(h)").toBool());

    // A script class under Table reaches the same answer, not the table's own method again.
    run("createClass('FancyTable', 'Table'); setmetatable(t, getClass('FancyTable')); seen = {}");
    EXPECT_TRUE(eval("t:allowWork(h)").toBool());
    EXPECT_TRUE(eval("#seen == 1 and seen[1].class == getClass('Object')").toBool());
    run("getClass('Object').allowWork = nil; e = nil; h = nil");
}

// ----- The bundled level ---------------------------------------------------------------------

class BundledTableTest : public Testing::SpriteExtChildrenFixture
{
protected:
    // Prepares what the bundled scripts need in order to build a level. The factories are
    // registered before the resource list is read, and the picture lookup is set before the level
    // scripts run.
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        players = std::make_unique<Testing::ScopedPlayerApp>();
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        Ovra::modifierHost().objectFactory = m_factory.get();
        Testing::registerBundledRoomClasses(*m_factory, m_state.get());
        registerNode<StationaryCharacter>("StationaryCharacter");
        for (auto registerClass : {&StationaryCharacter::registerLuaClass, &WorkTask::registerLuaClass,
                                   &WalkToTask::registerLuaClass, &Queue::registerLuaClass})
            registerClass(m_state.get());
        // The bundled package's resources, as the game lists them.
        Ovra::registerRendererResourceFactories(*m_factory, renderer);
        Ovra::registerMediaResourceFactories(*m_factory);
        host->factory = m_factory.get();
        host->addArchive("data", OVRA_SOURCE_DIR "/data", false);
        // The list is read as the script the test runs; the test's host has no script loader.
        run("dofile('" OVRA_SOURCE_DIR "/data/resources/resources.lua')");
        resources->loadResourceList("resources/resources.lua");
        // Descriptions name their pictures as the game does, from the resource manager.
        Ovra::sceneHost().findImage = [this](const Ovra::utf8string& reference) {
            return resources->getImage(reference);
        };
        for (const char* script :
             {"interpolation.lua", "objects.lua", "levels/room1.lua", "animations/room1_animations.lua"})
            run(("dofile('" OVRA_SOURCE_DIR "/data/script/" + std::string(script) + "')").c_str());
        // The staff's idle play belongs to scripts the room does not have yet.
        run("getClass('CuvCharacter').playIdleAnimation = function() end");
    }
    // Also has to work after a test that stopped early, so the level is marked obsolete only if it
    // was built.
    void TearDown() override
    {
        run("level = nil; getClass('Object').allowWork = nil; getClass('CuvCharacter').playIdleAnimation = "
            "nil");
        if (built)
            built->setObsolete(true);
        built = nullptr;
        Level::unloadCurrentLevel();
        players->setDataGatherer(nullptr);
        players.reset();
        SpriteExtChildrenFixture::TearDown();
    }

    // Descriptions name a class by text, and this ties the name to the factory nested in the C++
    // class.
    template <typename T> void registerNode(const char* name)
    {
        m_factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }
    std::unique_ptr<Testing::ScopedPlayerApp> players;
    Ovra::SmartPtr<Level> built;
};

// Plays one whole cleaning with the bundled data: the click reaches the table, the hero walks
// over, cleans and leaves the sparkle.
TEST_F(BundledTableTest, ADirtyTableClickedIsCleanedByTheHero)
{
    // The resources are checked first, so a missing file shows up here and not as a strange
    // failure later on.
    ASSERT_NE(resources->getImage("table:room1"), nullptr);
    ASSERT_NE(resources->getParticle("sparkletable:particles"), nullptr);
    ASSERT_NE(resources->getSound("SOUND_CLEANING_LOOP:sound"), nullptr);
    ASSERT_NE(Ovra::SoundManager::current(), nullptr);
    built = m_factory->createAs<Level>(eval("levelDesc"));
    ASSERT_TRUE(built);
    m_runner->root().adoptChild(built.get());
    m_state->getGlobal("level") = built->getLuaObject();

    // The desks' queues and the table's chairs were found when the level initialised.
    Desk* counter = built->getDesk("counter");
    Desk* entry = built->getDesk("entry");
    ASSERT_TRUE(counter && entry);
    ASSERT_NE(counter->getQueue(), nullptr);
    EXPECT_EQ(counter->getQueue()->getNumLines(), 1);
    ASSERT_NE(entry->getQueue(), nullptr);
    EXPECT_EQ(entry->getQueue()->getNumLines(), 2);
    // Each of the entry's two lines has three places.
    for (const Queue::Line& line : entry->getQueue()->getLines())
        EXPECT_EQ(line.size(), 3);
    auto* table = dynamic_cast<Table*>(built->getObject("T"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getNumChairs(), 2);

    // The kitchen takes clicks as in a running shift (the shift's start is not this test's).
    run("level.inputAlwaysEnabled = true");
    ASSERT_TRUE(built->isInputEnabled());
    run("level:getObject('T').plateState = 'dirty'");
    ASSERT_NE(table->getOverhead(), nullptr);
    ASSERT_NE(table->getImage(), nullptr);
    // A click a quarter down the table's picture, on its top.
    const Ovra::RectF& picture = table->getQuad()->getBoundingRect();
    // The rectangle is in the table's own coordinates, so the middle of its width and a quarter of
    // its height are converted to the screen before they serve as mouse position.
    const Ovra::PointF top =
        table->toGlobal(picture.x + picture.width / 2.0f, picture.y + picture.height / 4.0f);
    Ovra::MouseMessageData mouse;
    mouse.x = top.x;
    mouse.y = top.y;
    ASSERT_TRUE(table->isInside(top.x, top.y));
    // The move comes first because it makes the table the object under the mouse, which is checked
    // before the button is released.
    built->onMouseMoved(&mouse);
    ASSERT_EQ(built->getMouseOverObject(), table);
    built->onMouseLeftUp(&mouse);

    bool looped = false;
    // Runs in steps of 20 until the plates are no longer dirty, with 30000 as a limit, or 1500
    // steps. Reaching the limit leaves the state dirty and fails the next check instead of
    // hanging. The loop sound has to be watched during the run, because it is gone by the end.
    for (int ms = 0; ms < 30000 && table->getPlateState() == Table::PlatesDirty; ms += 20) {
        runMs(20);
        looped = looped || table->getLoopedSample() == "SOUND_CLEANING_LOOP:sound";
    }
    EXPECT_EQ(table->getPlateState(), Table::PlatesEmpty);
    EXPECT_TRUE(looped);
    EXPECT_EQ(table->getLoopedSample(), "");
    EXPECT_EQ(table->getOverhead(), nullptr);
    runMs(20);
    int effects = 0;
    for (Ovra::GameNode* child = table->getFirstChild(); child; child = child->getSibling())
        effects += dynamic_cast<Ovra::ParticleEffect*>(child) != nullptr;
    EXPECT_EQ(effects, 1);
}

} // namespace
} // namespace Cuv
