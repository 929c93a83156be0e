// Tests of the game level's product names: the list built from the icon section and the
// ingredient buttons before "onProductsInitialized", the icons, the script methods, and the
// product choice that swaps an upgrade group's objects.
#include "level/CuvLevel.h"

#include "app/EngineFactories.h"
#include "kitchen/IngredientButton.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ImageFixtures.h"
#include "testing/PlayerTesting.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"
#include "world/Grid.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::utf8string;

// A level that was never set up: no layers, so no game layer.
struct BareLevel : CuvLevel
{
    using CuvLevel::initPossibleProducts;
};

// Gives each test a Lua state, a player, resources read from a temporary folder and a factory for
// the classes used in the descriptions. A test adds its icons first, builds a level from a Lua
// description next, and then checks it through C++ calls or script expressions.
class CuvLevelProductsTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the resource manager and the object factory below are built
        // on its Lua state.
        ClassBridgeFixture::SetUp();
        players = std::make_unique<Testing::ScopedPlayerApp>();
        m_host = std::make_unique<Ovra::ScopedResourceManagerHost>();
        m_host->addArchive("test", m_folder.path(), false);
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        // The host gets a plain pointer; m_resources stays the owner and has to outlive its use
        // through the host.
        m_host->resources = m_resources.get();
        m_renderer = std::make_shared<Ovra::RecordingRenderer>();
        // A 2 by 2 picture with four bytes a pixel, 16 bytes in all. Every icon the tests add uses
        // this one file, so images are told apart by their objects and not by their pixels.
        m_folder.write("icon.png", Ovra::Testing::encodePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA,
                                                            std::vector<uint8_t>(2 * 2 * 4, 200)));

        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        Ovra::registerEngineFactories(*m_factory, m_state.get());
        // These names are what the "class" fields of the descriptions refer to, so a class used in
        // a new description has to be registered as well.
        for (const auto& [name, made] : std::vector<std::pair<const char*, std::shared_ptr<Ovra::Factory>>>{
                 {"CuvLevel", std::make_shared<CuvLevel::_Factory>()},
                 {"Grid", std::make_shared<Grid::_Factory>()},
                 {"Object", std::make_shared<Object::_Factory>()},
                 {"IngredientButton", std::make_shared<IngredientButton::_Factory>()}})
            m_factory->registerFactory(name, made);
        // The function captures the fixture and hands out the factory it owns, so TearDown clears
        // it before the factory is destroyed.
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        // The two hooks do nothing and difficulty leaves values as they are, so the tests need
        // none of the game's scripts. A description can still bring its own hook, as the first
        // test does with onProductsInitialized.
        run("getClass('CuvLevel').onLevelInitialized = function() end;"
            "getClass('CuvLevel').onProductsInitialized = function() end;"
            "getClass('CuvLevel').getDifficultyValue = function(self, value) return value end");
    }
    // Takes things down from the user to the used: the level goes while its factory and resources
    // still exist, and the base, with the Lua state, goes last.
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        Ovra::sceneHost().objectFactory = nullptr;
        // The description refers to a table in the Lua state, so it is let go before the base
        // tears down.
        m_desc = LuaVar();
        m_factory.reset();
        m_resources.reset();
        m_host.reset();
        players.reset();
        ClassBridgeFixture::TearDown();
    }

    // The section is named in full: a level whose resourceSection is "diner" looks for its icons
    // in "diner_icons". An icon added to "diner" itself is not found as a product.
    void addIcon(const char* section, const char* name)
    {
        auto image = std::make_shared<Ovra::ResourceImage>(m_renderer);
        image->setName(name);
        image->setFile("icon.png");
        m_resources->obtainSection(section)->add(image);
    }
    // The level the description's body makes ("class" and a small grid are added); the
    // resources must be there before, since the level indexes them when it is made.
    Ovra::SmartPtr<CuvLevel> build(const std::string& body)
    {
        // The body is pasted between the braces of a Lua table, so it must be a list of fields. It
        // may end with a comma, as the longer descriptions do, since Lua allows one before the
        // closing brace.
        m_desc = eval(("{ class = 'CuvLevel', grid = { class = 'Grid', gridWidth = 2, gridHeight = 2,"
                       " cellWidth = 10, cellHeight = 10 }, " +
                       body + " }")
                          .c_str());
        return m_factory->createAs<CuvLevel>(m_desc);
    }
    // Keeps the order of the list, so comparing the result with an expected vector checks the
    // sorting along with the names.
    std::vector<std::string> products(const CuvLevel& level)
    {
        std::vector<std::string> names;
        for (const ProductName& entry : level.getProductNames().entries())
            names.push_back(entry.name.bytes());
        return names;
    }

    // Holds the current player, whose upgrade records the product choice tests read back.
    std::unique_ptr<Testing::ScopedPlayerApp> players;
    Ovra::testing::TempFolder m_folder;
    std::unique_ptr<Ovra::ScopedResourceManagerHost> m_host;
    std::unique_ptr<Ovra::ResourceManager> m_resources;
    std::shared_ptr<Ovra::RecordingRenderer> m_renderer;
    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    // Keeps the last built description referenced from C++ until the next build or TearDown.
    LuaVar m_desc;
};

// Buttons listing bun.toasted, patty and 7; a button whose answer is no table, one without
// the method and a plain object that lists cheese add nothing.
const char* const kKitchen = R"(
    resourceSection = 'diner',
    objects = {
        { class = 'IngredientButton', name = 'buns', listPossibleIngredients = function() return { 'bun.toasted', '' } end },
        { class = 'IngredientButton', name = 'grill', listPossibleIngredients = function() return { 'patty', 7 } end },
        { class = 'IngredientButton', name = 'broken', listPossibleIngredients = function() return 'cheese' end },
        { class = 'IngredientButton', name = 'idle' },
        { class = 'Object', name = 'shelf', listPossibleIngredients = function() return { 'cheese' } end },
    },
    productSettings = { ['bun#patty.rare'] = { validForTray = false } },
)";

// Follows names from icons and buttons into the list. The buttons give "bun.toasted", "patty" and
// "7", which is enough for "bun#patty.rare" although no button lists that exact form. "bun-cheese"
// fails because cheese comes only from a button whose answer is not a table and from an object
// that is no button.
TEST_F(CuvLevelProductsTest, TheLevelOffersTheIconsItsButtonsCanMakeBeforeItsScriptHears)
{
    // "iconbun" adds no product; it is there for the icon checks at the end of the test.
    for (const char* name : {"productbun#patty.rare", "productbun-cheese", "product", "product7", "iconbun"})
        addIcon("diner_icons", name);
    // This one lies outside the icon section, so "patty" is neither offered as a product nor given
    // an image, even though a button makes it.
    addIcon("diner", "productpatty");
    const std::string body =
        std::string(kKitchen) + "onProductsInitialized = function(self) seen = self.possibleProducts end";
    const Ovra::SmartPtr<CuvLevel> level = build(body);
    ASSERT_TRUE(level);

    // The empty name sorts first, and "7" comes before "b" in character order.
    const std::vector<std::string> offered = {"", "7", "bun#patty.rare"};
    EXPECT_EQ(products(*level), offered) << "sorted; the other section's icon and productbun-cheese are out";
    EXPECT_TRUE(eval("#seen == 3 and seen[1] == '' and seen[3] == 'bun#patty.rare'").toBool())
        << "collected before the script's hook";
    const ProductList& list = level->getProductNames();
    // Only the product named in productSettings loses the flag; "7" has no entry there and keeps
    // the default.
    EXPECT_FALSE(list.find("bun#patty.rare")->validForTray);
    EXPECT_TRUE(list.find("7")->validForTray);
    // Passing true asks for a product fit for the tray, which the setting rules out. Passing false
    // ignores the flag, and the bracketed ending in the next check does not stop the name from
    // matching its entry.
    EXPECT_FALSE(level->isValidProduct("bun#patty.rare", true));
    EXPECT_TRUE(level->isValidProduct("bun#patty.rare[x]", false));
    EXPECT_TRUE(level->isValidProductStart("bun"));
    EXPECT_TRUE(level->isValidProductStartBeforeHash("bun"));
    // What follows "bun" in "bun#patty.rare" contains "patty".
    EXPECT_TRUE(level->productContainsAfterStart("bun", "patty"));

    // Icons: a product's own in the icon section, else an "icon" resource, else none.
    EXPECT_EQ(level->productIconName("bun#patty.rare"), utf8string("productbun#patty.rare"));
    EXPECT_EQ(level->productIconName("bun#patty"), utf8string("iconbun#patty")) << "exact names only";
    EXPECT_EQ(level->productIconName("bun"), utf8string("iconbun"));
    const auto product = level->productIconImage("bun#patty.rare");
    ASSERT_NE(product, nullptr);
    // Compares pointers, which works because asking for the same full name again gives the same
    // image object.
    EXPECT_EQ(product, m_resources->getImage("productbun#patty.rare:diner_icons"));
    const auto icon = level->productIconImage("bun");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, m_resources->getImage("iconbun:diner_icons"));
    EXPECT_NE(icon, product);
    EXPECT_EQ(level->productIconImage("patty"), nullptr) << "no iconpatty; productpatty is elsewhere";
}

// Takes away one source at a time: the buttons, the section's name, then a section that exists.
// Each alone must leave the list empty, although "productbun" is there in every case.
TEST_F(CuvLevelProductsTest, WithoutIconsButtonsOrGameLayerNothingIsOffered)
{
    addIcon("diner_icons", "productbun");
    addIcon("diner_icons", "iconbun");
    struct Case
    {
        const char* what;
        const char* body;
    };
    const Case cases[] = {
        {"no buttons", "resourceSection = 'diner'"},
        {"no resource section", "objects = { { class = 'IngredientButton', name = 'b',"
                                " listPossibleIngredients = function() return { 'bun' } end } }"},
        {"an unknown section",
         "resourceSection = 'bistro', objects = { { class = 'IngredientButton', name = 'b',"
         " listPossibleIngredients = function() return { 'bun' } end } }"},
    };
    for (const Case& c : cases) {
        const Ovra::SmartPtr<CuvLevel> level = build(c.body);
        ASSERT_TRUE(level) << c.what;
        EXPECT_TRUE(level->getProductNames().empty()) << c.what;
        EXPECT_FALSE(level->isValidProduct("bun", false)) << c.what;
        EXPECT_FALSE(level->isValidProductOrStart("bun", true)) << c.what;
        // The name still comes out with the "icon" prefix, because building it needs only the
        // failed search in the product list and not the section.
        EXPECT_EQ(level->productIconName("bun"), utf8string("iconbun")) << c.what;
        // Unloads the level so that the next case does not start with this one still current.
        Level::unloadCurrentLevel();
    }
    // A level never set up has no game layer: nothing to ask, nothing offered.
    Ovra::SmartPtr<BareLevel> bare(new BareLevel());
    bare->getLuaObject()["resourceSection"] = "diner";
    // Shows that the icon is found here: "productbun" counts and "iconbun" does not. The empty
    // list below therefore comes from having no buttons, not from having no pictures.
    EXPECT_EQ(bare->productImageNames().size(), 1);
    bare->initPossibleProducts();
    EXPECT_TRUE(bare->getProductNames().empty());
    EXPECT_FALSE(bare->isValidProductStart("b"));
}

TEST_F(CuvLevelProductsTest, ScriptsReachTheTestsAndTheList)
{
    addIcon("diner_icons", "productbun#patty.rare");
    addIcon("diner_icons", "productbun.big");
    // The returned pointer is dropped at once; the checks below reach the level through the
    // script's global "level".
    ASSERT_TRUE(build(kKitchen));
    EXPECT_TRUE(eval("level:isValidProduct('bun#patty.rare[2]', false)").toBool());
    EXPECT_FALSE(eval("level:isValidProduct('bun#patty.rare', true)").toBool());
    EXPECT_TRUE(eval("level:isValidProductStart('bun#')").toBool());
    // "bun" is no product of its own here, so it passes as the start of one.
    EXPECT_TRUE(eval("level:isValidProductOrStart('bun', false)").toBool());
    EXPECT_FALSE(eval("level:isValidProductOrStart('bun#patty.rare', true)").toBool()) << "not for the tray";
    EXPECT_TRUE(eval("level:isValidProductOrStart('bun#patty.rare', false)").toBool()) << "whatever its flag";
    // "#" comes before "." in character order, so "bun#patty.rare" is first. "bun.big" is offered
    // although the button lists only "bun.toasted".
    EXPECT_TRUE(eval("#level.possibleProducts == 2 and level.possibleProducts[1] == 'bun#patty.rare'"
                     " and level.possibleProducts[2] == 'bun.big'")
                    .toBool());
}

// Two named slots with coffee variants, one with another group's, and two objects of the
// coffee group standing alone, one of them below another object.
const char* const kCafe = R"(
    layoutId = 'cafe',
    objects = {
        { name = 'machine', objects = {
            { class = 'Object', upgradeGroup = 'coffee', upgradeChoice = 'default', look = 'espresso' },
            { class = 'Object', upgradeGroup = 'coffee', upgradeChoice = 'latte', look = 'latte' } } },
        { name = 'sign', objects = {
            { class = 'Object', upgradeGroup = 'coffee', look = 'plain' },
            { class = 'Object', upgradeGroup = 'coffee', upgradeChoice = 'latte', look = 'foam' } } },
        { name = 'stool', objects = { { class = 'Object', upgradeGroup = 'seats', look = 'stool' } } },
        { name = 'cups', class = 'Object', upgradeGroup = 'coffee', look = 'cups',
          children = { { class = 'Object', name = 'saucer', upgradeGroup = 'coffee' } } },
    },
    onObjectCreated = function(self, sprite) created[#created + 1] = sprite.name .. ':' .. sprite.look end,
)";

// Checks what a choice stores, which objects it removes and which it adds. "machine" and "sign"
// each have a coffee variant and come back as latte; "cups" belongs to the group but has no
// variants, so it is removed and not replaced.
TEST_F(CuvLevelProductsTest, AProductChoiceSwapsTheGroupsObjectsForTheChosenVariant)
{
    run("created = {}");
    const Ovra::SmartPtr<CuvLevel> level = build(kCafe);
    ASSERT_TRUE(level);
    // Before any choice, "machine" shows its variant marked default, and "sign" the one that names
    // no choice.
    EXPECT_TRUE(eval("created[1] == 'machine:espresso' and created[2] == 'sign:plain'").toBool());
    Ovra::GameNode* layer = level->getGameLayer().get();
    // Taken before the choice, because the new objects join the same layer. The order is that of
    // the description: machine, sign, stool, cups.
    std::vector<Ovra::GameNode*> before;
    for (Ovra::GameNode* node = layer->getFirstChild(); node; node = node->getSibling())
        before.push_back(node);
    ASSERT_EQ(before.size(), 4u);
    Ovra::GameNode* saucer = before[3]->getFirstChild();
    ASSERT_NE(saucer, nullptr);
    // Made obsolete beforehand so that the walk meets such a node under "cups" and has to cope
    // with it.
    saucer->setObsolete(true);

    run("created = {}; level:setProductChoice('coffee', 'latte')");
    // The key is the layout's id, an underscore and the group. Indexing would create an empty
    // record if none had been stored, so it is the checks on its contents that prove the choice
    // was saved.
    const UpgradeGroup& record = players->player->upgrades["cafe_coffee"];
    EXPECT_EQ(record.selection, utf8string("latte"));
    EXPECT_EQ(record.status.at("latte"), 1);
    EXPECT_TRUE(record.ae);
    EXPECT_EQ(players->player->upgrades.count("coffee"), 1u) << "the plain record only as add read it";
    EXPECT_TRUE(
        eval("#created == 2 and created[1] == 'machine:latte' and created[2] == 'sign:foam'").toBool())
        << "each slot with a coffee variant once, in its chosen variant";
    // In the order of the snapshot, only "stool" survives, since its group is "seats".
    const bool obsolete[] = {true, true, false, true};
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i]->isObsolete(), obsolete[i]) << before[i]->getName();
    EXPECT_TRUE(saucer->isObsolete());
    // The walk visits the layer too, but it carries no upgradeGroup, so it stays.
    EXPECT_FALSE(layer->isObsolete());

    // Choosing again keeps the count and swaps the new objects in turn.
    run("created = {}; level:setProductChoice('coffee', 'latte')");
    // The status is still 1 and not 2: choosing the same variant again does not add up.
    EXPECT_EQ(record.status.at("latte"), 1);
    EXPECT_TRUE(eval("#created == 2").toBool());
}

// Covers the early return for a level without an "objects" table: the choice reaches the player's
// record and no object is created.
TEST_F(CuvLevelProductsTest, AProductChoiceWithoutObjectsOnlySelects)
{
    run("created = {}");
    const Ovra::SmartPtr<CuvLevel> level =
        build("layoutId = 'cafe', onObjectCreated = function(self, sprite) created[#created + 1] = 1 end");
    ASSERT_TRUE(level);
    level->setProductChoice("coffee", "latte");
    EXPECT_EQ(players->player->upgrades["cafe_coffee"].selection, utf8string("latte"));
    EXPECT_TRUE(eval("#created == 0").toBool());
}

} // namespace
} // namespace Cuv
