// Tests of the level's description: its setup, level scripts with their animation companion,
// objects made from descriptions (upgrade variants, the show rules, the hooks in order) and
// the shop upgrades folded into the value tables. Here, above the level core, for its real
// objects and a character as the hero.
#include "world/Level.h"

#include "actors/Character.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"
#include "player/Hints.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/PlayerTesting.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

// Exercises how a level turns Lua descriptions into sprites, and how purchases change the result.
// Each test runs against a real Lua state, a scoped player app and an object factory reached
// through the scene host; makeLevel() replaces the level and installs a Lua hook that logs the tag
// of each created object. Tests set the player's level file or upgrade records before the step
// that reads them, then check both the C++ objects and the Lua tables, which the level writes to
// as well.
class LevelObjectsTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    // The Lua classes and the factory hook come before makeLevel(), which already creates objects
    // and runs setup(). The player app has to be there too, because setup() reads the player's
    // level file.
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Hints::registerLuaClass(m_state.get());
        Character::registerLuaClass(m_state.get());
        app = std::make_unique<Testing::ScopedPlayerApp>();
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        m_factory->registerFactory("Sprite", std::make_shared<Ovra::Sprite::_Factory>());
        m_factory->registerFactory("SpriteExt", std::make_shared<SpriteExt::_Factory>());
        m_factory->registerFactory("Object", std::make_shared<Object::_Factory>());
        // The hook hands out a raw pointer owned by the fixture, which is why TearDown clears the
        // hook before it resets the factory.
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        makeLevel("{}");
    }
    // Takes things down from the users to what they use: first the level and the Lua globals that
    // refer to its objects, then the fixture's own references, the factory and the app. The base
    // fixture goes last, since the Lua state is still needed for the script here.
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        run("level = nil log = nil slot = nil shopDesc = nil");
        level = nullptr;
        layer = nullptr;
        Ovra::sceneHost().objectFactory = nullptr;
        m_factory.reset();
        app.reset();
        ClassBridgeFixture::TearDown();
    }

    // A new level set up from the description, with a game layer; the level's table keeps a
    // log of the created objects' "tag" through its "onObjectCreated".
    void makeLevel(const char* desc)
    {
        Level::unloadCurrentLevel();
        level = SmartPtr<Level>(new Level());
        level->setup(eval(desc));
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
        run("log = {} function level:onObjectCreated(object, desc) log[#log + 1] = desc.tag or '?' end");
    }
    // The log as one text, entries joined by spaces.
    std::string logText() { return eval("table.concat(log, ' ')").toString().bytes(); }
    SmartPtr<SpriteExt> add(const char* desc) { return level->add(eval(desc)); }
    // The part of the sprite's appearance "choice"; "-" when it has none.
    static std::string choiceOf(const SpriteExt& sprite)
    {
        // Joins part and worth of the first matching entry, so "blue@513" means part "blue" with
        // worth 513. An entry with an empty part gives "@513", which stays distinct from the "-"
        // of a sprite without the entry.
        for (const Appearance& appearance : sprite.getAppearances())
            if (appearance.key == "choice")
                return appearance.part.bytes() + "@" + std::to_string(appearance.worth);
        return "-";
    }

    std::unique_ptr<Testing::ScopedPlayerApp> app;
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    SmartPtr<Level> level;
    SmartPtr<SpriteExt> layer;
};

TEST_F(LevelObjectsTest, SetupTakesTheKeywordCallbacksLayoutAndHints)
{
    // The keyword is the file name without folder and extension, so this path has to give
    // "level_3".
    app->player->levelFile = "data/levels/level_3.lua";
    // Four kinds of callback value in one description: function source as text, a real function, a
    // number, and a text that names no existing global. The first two must become callable and the
    // last must not.
    makeLevel("{ layoutId = 'diner', onClick = 'function(self, o) return o == 5 end', "
              "onMouseUp = function() return true end, onObjectDrop = 7, handleTrigger = 'nosuchglobal' }");
    ASSERT_EQ(level->getShowObjectKeywords().size(), 1);
    EXPECT_EQ(level->getShowObjectKeywords()[0], utf8string("level_3"));
    EXPECT_EQ(level->getLayoutId(), utf8string("diner"));
    ASSERT_NE(level->getHints(), nullptr);
    EXPECT_EQ(level->getHints()->getParent(), level.get());
    EXPECT_TRUE(eval("level:onClick(5) == true and level:onClick(4) == false").toBool())
        << "a text is evaluated into the callback";
    EXPECT_TRUE(eval("level:onMouseUp() == true").toBool());
    // Not callable: the native defaults stay.
    EXPECT_TRUE(
        eval("rawget(level, 'handleTrigger') == nil or type(rawget(level, 'handleTrigger')) ~= 'function'")
            .toBool());

    app->player->levelFile = "";
    makeLevel("{}");
    EXPECT_TRUE(level->getShowObjectKeywords().empty()) << "no level file, no keyword";
    EXPECT_EQ(level->getLayoutId(), utf8string());
}

TEST_F(LevelObjectsTest, NamedSlotsPickTheirVariantByTheUpgradeRecord)
{
    struct Case
    {
        const char* what;
        const char* layoutId;
        std::function<void(Player&)> record;
        const char* variants;
        const char* created; // the created variant's tag; nullptr for none
        const char* choice;  // the appearance "choice"
        int bought;          // "showBoughtEffect" of the chosen variant
    };
    // The first variant has a group but no choice and serves as the default; the other two are
    // picked by their choice. Each tag tells from the log which one was made.
    const char* all = "{ { class = 'SpriteExt', upgradeGroup = 'chair', tag = 'default' },"
                      "  { class = 'SpriteExt', upgradeChoice = 'blue', tag = 'blue' },"
                      "  { class = 'SpriteExt', upgradeChoice = 'red', tag = 'red' } }";
    const char* onlyDefault = "{ { class = 'SpriteExt', upgradeGroup = 'chair', upgradeChoice = 'default', "
                              "tag = 'default' } }";
    auto select = [](const char* group, const char* item, bool flag) {
        // The returned function runs long after select() has returned, so it captures its
        // arguments by value. The pointers stay valid because the callers pass string literals.
        return [=](Player& p) { p.selectUpgrade(group, item, flag); };
    };
    // The flag given to selectUpgrade decides what happens when no variant matches. With "blue"
    // selected and only a default on offer, a clear flag creates nothing, while a set flag creates
    // the default but still records "blue" as the choice. With a "red" variant further down the
    // list, the set flag does not stop the search at the default.
    const Case cases[] = {
        {"no selection", "", [](Player&) {}, all, "default", "@513", 0},
        {"blue selected", "", select("chair", "blue", false), all, "blue", "blue@513", 1},
        {"blue, default only, flag clear", "", select("chair", "blue", false), onlyDefault, nullptr, "", 0},
        {"blue, default only, flag set", "", select("chair", "blue", true), onlyDefault, "default",
         "blue@513", 1},
        {"flagged default loses to a later match", "", select("chair", "red", true), all, "red", "red@513",
         1},
        {"product choice of the layout", "L1",
         [](Player& p) {
             p.selectUpgrade("chair", "blue", false);
             // The layout's own record is keyed by layout id, underscore and slot, here
             // "L1_chair". It outranks the plain "chair" record, so red wins over blue.
             p.selectUpgrade("L1_chair", "red", false);
         },
         all, "red", "red@513", 1},
        {"empty product choice is ignored", "L1",
         [](Player& p) {
             p.selectUpgrade("chair", "blue", false);
             // Writes the record directly to get one that exists with an empty selection. The
             // lookup must then fall back to the plain "chair" record, which says blue.
             p.upgrades["L1_chair"].selection = "";
         },
         all, "blue", "blue@513", 1},
        {"another layout's choice is ignored", "L2",
         [](Player& p) {
             p.selectUpgrade("chair", "blue", false);
             p.selectUpgrade("L1_chair", "red", false);
         },
         all, "blue", "blue@513", 1},
    };
    for (const Case& c : cases) {
        // Records left by the previous case would change which variant is chosen, so each case
        // starts with none.
        app->player->upgrades.clear();
        c.record(*app->player);
        makeLevel(("{ layoutId = '" + std::string(c.layoutId) + "' }").c_str());
        // The description is kept in a global because the level writes "showBoughtEffect" into the
        // chosen variant's table, and the check further down reads it back from there.
        run(("slot = { name = 'chair', objects = " + std::string(c.variants) + " }").c_str());
        const SmartPtr<SpriteExt> sprite = level->add(eval("slot"));
        // When no variant qualifies, the result is null and the creation hook must not have run,
        // so the log stays empty.
        if (!c.created) {
            EXPECT_EQ(sprite, nullptr) << c.what;
            EXPECT_EQ(logText(), "") << c.what;
            continue;
        }
        ASSERT_NE(sprite, nullptr) << c.what;
        EXPECT_EQ(logText(), c.created) << c.what;
        EXPECT_EQ(sprite->getName(), utf8string("chair")) << c.what << ": the slot names the sprite";
        EXPECT_EQ(sprite->getParent(), layer.get()) << c.what;
        EXPECT_EQ(choiceOf(*sprite), c.choice) << c.what;
        // Finds the created variant again by its tag in the same Lua table and reads the mark the
        // level left on it.
        EXPECT_EQ(eval(("(function() for _, v in ipairs(slot.objects) do if v.tag == '" +
                        std::string(c.created) + "' then return v.showBoughtEffect end end end)()")
                           .c_str())
                      .toNumber(),
                  c.bought)
            << c.what;
    }
    // Looks at the state after the last case, the only one with layout "L2", so that case has to
    // stay last. Looking up a missing record must not insert an empty one, as an index operator
    // would.
    EXPECT_FALSE(app->player->upgrades.contains("L2_chair")) << "the prefixed record is only looked up";
}

TEST_F(LevelObjectsTest, ShowRulesHideOrShowTheChosenDescription)
{
    // Set before makeLevel(), because setup() derives the level's keyword from it.
    app->player->levelFile = "levels/level_3.lua";
    makeLevel("{}");
    struct Case
    {
        const char* desc;
        bool shown;
    };
    // A matching exception reverses "defaultShow": an object shown by default is hidden in
    // level_3, and one hidden by default is shown there. A false "createItem" hides the object
    // even when "defaultShow" is true, but 0 does not count as false, just as in Lua.
    const Case cases[] = {
        {"{ name = 'a', class = 'SpriteExt', createItem = false, defaultShow = true }", false},
        {"{ name = 'a', objects = { { class = 'SpriteExt', createItem = false } } }", false},
        {"{ name = 'a', class = 'SpriteExt', createItem = 0 }", true},
        {"{ name = 'a', class = 'SpriteExt', defaultShow = false }", false},
        {"{ name = 'a', class = 'SpriteExt', defaultShow = false, showExceptions = { 'level_3' } }", true},
        {"{ name = 'a', class = 'SpriteExt', showExceptions = { 'level_2', 'level_3' } }", false},
        {"{ name = 'a', class = 'SpriteExt', showExceptions = { 'level_2' } }", true},
        {"{ name = 'a', class = 'SpriteExt', showExceptions = { 'extra' } }", false},
        // Without a name the rules do not apply.
        {"{ class = 'SpriteExt', createItem = false, defaultShow = false }", true},
    };
    // Adds to the "level_3" keyword from setup(), so an exception may match either one. The case
    // listing only 'extra' depends on this line.
    level->addShowObjectKeyword("extra");
    for (const Case& c : cases)
        EXPECT_EQ(add(c.desc) != nullptr, c.shown) << c.desc;
}

TEST_F(LevelObjectsTest, HooksRunInOrderAndFailuresDoNotStopCreation)
{
    // Each hook notes whether the object has a parent at that moment, which pins the sequence:
    // onCreate runs before the object is attached, onLink after it, and the level's hook last.
    // This version of the level's hook replaces the logging one from makeLevel().
    run("order = {}\n"
        "function level:onObjectCreated(object, desc)\n"
        "  order[#order + 1] = 'level ' .. tostring(object.name) .. ' ' .. tostring(desc.tag)\n"
        "  order[#order + 1] = 'linked ' .. tostring(object:getParent() ~= nil)\n"
        "end\n"
        "hooked = { name = 'pot', class = 'Object', tag = 't',\n"
        "  onCreate = function(self) order[#order + 1] = 'create ' .. tostring(self:getParent() ~= nil) "
        "end,\n"
        "  onLink = function(self) order[#order + 1] = 'link ' .. tostring(self:getParent() ~= nil) end }\n"
        "failing = { name = 'bad', class = 'Object', tag = 'f', onCreate = function() error('broken') end }");
    ASSERT_NE(level->add(eval("hooked")), nullptr);
    EXPECT_EQ(eval("table.concat(order, ', ')").toString(),
              utf8string("create false, link true, level pot t, linked true"));
    run("order = {}");
    // Its onCreate raises an error before noting anything, so only the level's two entries are
    // expected.
    const SmartPtr<SpriteExt> failed = level->add(eval("failing"));
    EXPECT_NE(failed, nullptr) << "a failing hook is reported and creation goes on";
    EXPECT_EQ(eval("table.concat(order, ', ')").toString(), utf8string("level bad f, linked true"));
    run("hooked = nil failing = nil order = nil");
}

TEST_F(LevelObjectsTest, DescriptionsThatMakeNoExtendedSpriteGiveNull)
{
    // In order: an unknown class, a known class that is not a SpriteExt, no class at all, a named
    // slot with neither class nor variants, a class that is no text, and a description that is no
    // table.
    const char* descs[] = {"{ class = 'NoSuchClass', tag = 'x' }",
                           "{ class = 'Sprite', tag = 'x' }",
                           "{ tag = 'x' }",
                           "{ name = 'slot', tag = 'x' }",
                           "{ class = 5 }",
                           "7"};
    for (const char* desc : descs) {
        EXPECT_EQ(add(desc), nullptr) << desc;
        // A null result is not enough: the plain Sprite can be built, so this makes sure that
        // nothing rejected was left attached to the layer.
        EXPECT_EQ(layer->getFirstChild(), nullptr) << desc;
    }
    EXPECT_EQ(logText(), "") << "no hook runs without an object";
    // A slot whose variants name nothing falls back to its own class.
    const SmartPtr<SpriteExt> own = add("{ name = 'slot', class = 'SpriteExt', tag = 'own', "
                                        "objects = { { tag = 'no class' }, 5 } }");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getName(), utf8string("slot"));
    EXPECT_EQ(logText(), "own");
    // createObjects adds each value.
    level->createObjects(eval("{ { class = 'SpriteExt', tag = 'a' }, { class = 'Object', tag = 'b' } }"));
    // The log still holds "own" from the slot above, since no new level was made in between.
    EXPECT_EQ(logText(), "own a b");
    // Calls add once through the class table with the level passed explicitly and once as a
    // method, and checks that a rejected object reaches Lua as nil.
    EXPECT_TRUE(eval("getClass('Level').add(level, { class = 'Sprite' }) == nil and "
                     "level:add({ class = 'SpriteExt', name = 'n', tag = 'lua' }).name == 'n'")
                    .toBool());
}

TEST_F(LevelObjectsTest, LevelScriptsRunTheirAnimationCompanion)
{
    // Each script appends its own word to "ran", so the text shows both which files ran and in
    // which order.
    Ovra::testing::TempFolder folder;
    const std::string root = folder.path();
    folder.write("data/levels/l1.lua", "ran = (ran or '') .. 'level '");
    folder.write("data/animations/l1_animations.lua", "ran = (ran or '') .. 'levelanim '");
    folder.write("data/events/e1.lua", "ran = (ran or '') .. 'event '");
    folder.write("data/animations/e1_animations.lua", "ran = (ran or '') .. 'eventanim '");
    folder.write("data/other/o1.lua", "ran = (ran or '') .. 'other '");
    folder.write("data/other/o1_animations.lua", "ran = (ran or '') .. 'otheranim '");
    folder.write("data/levels/lonely.lua", "ran = (ran or '') .. 'lonely '");
    folder.write("data/levels/sub/levels/deep.lua", "ran = (ran or '') .. 'deep '");
    folder.write("data/animations/sub/levels/deep_animations.lua", "ran = (ran or '') .. 'deepanim '");
    struct Case
    {
        const char* path;
        const char* ran;
    };
    // A script under "levels" or "events" finds its companion in "animations", while one in
    // another folder has it alongside. Only the first "levels" folder is replaced:
    // "levels/sub/levels/deep.lua" leads to "animations/sub/levels/deep_animations.lua". A missing
    // companion or a missing script simply adds nothing.
    const Case cases[] = {
        {"/data/levels/l1.lua", "level levelanim "},
        {"/data/events/e1.lua", "event eventanim "},
        {"/data/other/o1.lua", "other otheranim "},
        {"/data/levels/lonely.lua", "lonely "},
        {"/data/levels/sub/levels/deep.lua", "deep deepanim "},
        {"/data/levels/missing.lua", ""},
    };
    for (const Case& c : cases) {
        run("ran = ''");
        Level::runLevelScript(root + c.path);
        EXPECT_EQ(eval("ran").toString(), utf8string(c.ran)) << c.path;
    }
    run("ran = nil");
}

TEST_F(LevelObjectsTest, ShopUpgradesFoldIntoTheValueTables)
{
    SmartPtr<Character> hero(new Character());
    level->setHero(hero);
    SmartPtr<SpriteExt> oven(new SpriteExt());
    // The oven can be found by its name, whereas the grill stays unnamed and is reached only
    // through its upgrade group, set in the script below. This separates the two ways an entry can
    // pick its objects.
    oven->setName("oven");
    layer->addChild(oven);
    SmartPtr<SpriteExt> grill(new SpriteExt());
    layer->addChild(grill);
    m_state->getGlobal("grill") = grill->getLuaObject();
    m_state->getGlobal("oven") = oven->getLuaObject();
    // Entries come in two forms: keyed by value name, as "cook" is, or listed with an "id" and an
    // optional "object" that sends the value to other tables than the level's. The name 'nobody'
    // matches no object and must do no harm.
    run("grill.upgradeGroup = 'speed'\n"
        "level.valueMultipliers = { cook = 2 }\n"
        "shopDesc = { [2] = {\n"
        "  { upgradeGroup = 'speed', valueMultipliers = { cook = { value = 1.5 },\n"
        "      { id = 'walk', value = 2, object = 'hero' }, { id = 'heat', value = 3, object = { 'self', "
        "'oven', 'nobody' } } },\n"
        "    valueAdders = { mood = { value = 'fast' }, tip = { value = 4 } } },\n"
        "  { upgradeGroup = 'decor', valueMultipliers = { cook = { value = 2 }, odd = { value = 'x' } } },\n"
        "  { upgradeGroup = 'unowned', valueMultipliers = { cook = { value = 100 } } },\n"
        "  { upgradeGroup = 'done', objectDone = true, valueAdders = { { id = 'tip', value = 1, object = "
        "'hero' } } },\n"
        "} }");
    // Picks the list under key 2 of "shopDesc".
    app->player->roomId = 2;
    app->player->selectUpgrade("speed", "fast", false);
    app->player->selectUpgrade("decor", "plants", false);
    app->player->selectUpgrade("done", "yes", false);
    // Sets a selection without going through selectUpgrade, which does not make the item count as
    // bought. Its factor of 100 would show at once in the "cook" value.
    app->player->upgrades["unowned"].selection = "gold";
    level->applyShopUpgrades();
    EXPECT_EQ(eval("level.valueMultipliers.cook").toNumber(), 6) << "1.5 and 2 on top of the 2 there";
    EXPECT_EQ(eval("level.valueMultipliers.odd").toNumber(), 0) << "a factor that is no number counts 0";
    EXPECT_EQ(eval("level.valueAdders.mood").toString(), utf8string("fast"));
    EXPECT_EQ(eval("level.valueAdders.tip").toNumber(), 5)
        << "4, and the marked item's entry goes to the level";
    m_state->getGlobal("heroTable") = hero->getLuaObject();
    EXPECT_EQ(eval("heroTable.valueMultipliers.walk").toNumber(), 2);
    // Reads the raw table to make sure the hero's entry was not written to the level as well.
    EXPECT_TRUE(eval("rawget(level.valueMultipliers, 'walk') == nil").toBool());
    EXPECT_EQ(eval("grill.valueMultipliers.heat").toNumber(), 3) << "self: the sprites of the item's group";
    EXPECT_EQ(eval("oven.valueMultipliers.heat").toNumber(), 3);
    // The first pass marks the entry itself, here the "walk" one, and not the item that holds it.
    EXPECT_TRUE(eval("shopDesc[2][1].valueMultipliers[2].objectDone == true").toBool());

    // "objectDone" is read on the item, so a second pass applies object entries again.
    level->applyShopUpgrades();
    EXPECT_EQ(eval("heroTable.valueMultipliers.walk").toNumber(), 4);
    // The factors 1.5 and 2 apply once more to the 6 from the first pass, giving 18.
    EXPECT_EQ(eval("level.valueMultipliers.cook").toNumber(), 18);
    // Drops the Lua references to the three objects, which the fixture's TearDown does not know
    // about.
    run("heroTable = nil grill = nil oven = nil");
}

} // namespace
} // namespace Cuv
