// Resource list files: the entry rules, sections, replacement by id, the global left nil
// and the double-size list variant.
#include "resources/ResourceManager.h"

#include "app/Application.h"
#include "files/FileSystem.h"
#include "render/BitmapFont.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceFactories.h"
#include "resources/ResourceFont.h"
#include "resources/ResourceObject.h"
#include "resources/ResourceSection.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Writes small Lua list scripts into a temporary folder, has a ResourceManager load them, and
// checks which resources come out, in which sections and with which file. The fixture starts an
// application with Lua and a manager on a headless platform, and undoes the process-wide state
// afterwards. A test first queues paths with addResourceList, then loadResourceLists runs the
// scripts, and findResource, ids and fileOf read the outcome. The last two tests load the bundled
// list instead, so they register the renderer's factories and change directory before loading.
class ListApp : public Application
{
public:
    ListApp() : Application("script/Application.lua") {}
    using Application::createResourceManager;
    using Application::initLua;
};

// A manager whose window asks for double-size images.
class DoubleSizeManager : public ResourceManager
{
public:
    using ResourceManager::ResourceManager;

protected:
    bool usesDoubleSizeImages() const override { return true; }
};

class ResourceListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current directory belongs to the whole process, so it is saved before the change for
        // TearDown to put back.
        m_oldDir = getCurrentDir();
        ASSERT_TRUE(setCurrentDir(m_folder.path()));
        m_app = std::make_unique<ListApp>();
        m_app->addArchive("engine", OVRA_SOURCE_DIR "/data", false);
        m_app->addArchive("test", m_folder.path(), false);
        // This folder is reachable only as an archive and is never the current directory, which
        // the double-size test relies on.
        m_app->addArchive("other", m_other.path(), false);
        theApplication = m_app.get();
        // makeManager builds its description in the Lua state, so Lua has to be started first.
        m_app->initLua();
        makeManager("demo");
    }
    void TearDown() override
    {
        // Cleared before the application is destroyed, so the global never points at a dead
        // object. The directory is restored here too, while the temporary folder still exists.
        theApplication = nullptr;
        m_app.reset();
        setCurrentDir(m_oldDir);
    }

    // The sku is what an entry's skipSkus is matched against. A test may call this again to go on
    // with a new manager.
    void makeManager(const char* sku)
    {
        LuaVar desc = LuaVar::newTable(m_app->getLuaState().get());
        desc["sku"] = sku;
        m_app->createResourceManager(desc);
    }
    // Asks the application on each call, so it follows a manager replaced by makeManager. A
    // reference kept across that call would not.
    ResourceManager& manager() { return *m_app->getResourceManager(); }
    LuaVar global(const char* name) { return LuaVar(m_app->getGlobal(name)); }

    // The ids of a section in order; "-" when there is no such section.
    std::vector<std::string> ids(const char* section)
    {
        std::shared_ptr<ResourceSection> found = manager().findSection(section);
        // A section that exists but holds nothing gives an empty vector, so the two cases stay
        // apart.
        if (!found)
            return {"-"};
        std::vector<std::string> out;
        for (const auto& resource : found->getResources())
            out.push_back(resource->getName().bytes());
        return out;
    }
    // For lists that mix string keys with array positions: Lua does not specify the order in which
    // pairs visits string keys, so only the set of ids can be compared.
    static std::vector<std::string> sorted(std::vector<std::string> values)
    {
        std::sort(values.begin(), values.end());
        return values;
    }
    std::string fileOf(const char* reference)
    {
        std::shared_ptr<ResourceObject> resource = manager().findResource(reference);
        return resource ? resource->getFile().bytes() : "<none>";
    }

    // Declared first and so destroyed last: the platform outlives the folders and the application.
    ScopedHeadlessPlatform m_platform;
    testing::TempFolder m_folder;
    testing::TempFolder m_other;
    utf8string m_oldDir;
    std::unique_ptr<ListApp> m_app;
};

const char* const EntryRulesList = R"(
resourceList = {
  ["img/keyed.png"] = { class = "Mask", id = "keyed", sections = "a" },
  { class = "Mask", id = "positional", sections = "a" },
  { class = "Mask", id = "ignored", ignored = true, sections = "a" },
  { class = "Video", id = "video", file = "v.ogv", sections = "a" },
  { class = "Lua", id = "lua", file = "x.lua", sections = "a" },
  { class = "ResourceFolder", id = "folder", sections = "a" },
  { class = "ResourceFile", id = "rfile", sections = "a" },
  { class = "Mask", id = "copy", onlyCopy = true, sections = "a" },
  { id = "classless", sections = "a" },
  { class = 5, id = "numberclass", sections = "a" },
  "not a table",
  { class = "Mask", id = "skipped", skipSkus = { "other", "demo" }, sections = "a" },
  { class = "Mask", id = "kept", skipSkus = { "other" }, sections = "a" },
  { class = "Mask", id = "multi", file = "m.png", sections = "|a||b|a|" },
  { class = "Mask", id = "nowhere", file = "n.png" },
  { class = "Mask", id = "emptysections", sections = "" },
  { class = "Mask", id = "explicit", file = "given.png", sections = "b" },
  ["key.png"] = { class = "Mask", id = "falsefile", file = false, sections = "b" },
  { class = "GameNode", id = "node", sections = "b" },
  { class = "NoSuchClass", id = "unknown", sections = "b" },
}
)";

TEST_F(ResourceListsTest, EntryRulesDecideWhatIsCreatedAndWhere)
{
    m_folder.write("lists/a.lua", EntryRulesList);
    manager().addResourceList("lists/a.lua");
    manager().loadResourceLists();

    // The comparison is exact, so it also proves the absence of entries the loop below does not
    // name: "ignored", "lua", "folder", "rfile", "classless" and "numberclass". "kept" and "multi"
    // come after the plain string in the table, which therefore does not end the reading.
    EXPECT_EQ(sorted(ids("a")), (std::vector<std::string>{"kept", "keyed", "multi", "positional"}));
    EXPECT_EQ(sorted(ids("b")), (std::vector<std::string>{"explicit", "falsefile", "multi"}));
    // Neither sections = "" nor the empty parts of "|a||b|a|" make a section with an empty name.
    EXPECT_EQ(ids(""), std::vector<std::string>{"-"});
    // Pointers are compared: an entry in two sections is one shared object, not a copy for each.
    EXPECT_EQ(manager().findResource("multi:a"), manager().findResource("multi:b"));
    EXPECT_EQ(fileOf("keyed"), "img/keyed.png"); // a string key becomes the file
    EXPECT_EQ(fileOf("positional"), "");         // an array position does not
    EXPECT_EQ(fileOf("falsefile"), "key.png");
    EXPECT_EQ(fileOf("explicit"), "given.png");
    for (const char* dropped : {"nowhere", "emptysections", "skipped", "video", "copy", "node", "unknown"})
        EXPECT_FALSE(manager().findResource(dropped)) << dropped;
    EXPECT_TRUE(global("resourceList").isNil());

    // Without a sku the entry that skips one is created.
    makeManager("");
    manager().addResourceList("lists/a.lua");
    manager().loadResourceLists();
    // The same entry was dropped under "demo", which its skipSkus names.
    EXPECT_TRUE(manager().findResource("skipped:a"));
}

TEST_F(ResourceListsTest, SameIdReplacesInPlaceAndFailuresDoNotStopTheRest)
{
    // "x" comes twice: the third entry takes the first one's place, so the order stays x, y while
    // the file becomes 3.png.
    m_folder.write("lists/one.lua", R"(resourceList = {
        { class = "Mask", id = "x", file = "1.png", sections = "s" },
        { class = "Mask", id = "y", file = "y.png", sections = "s" },
        { class = "Mask", id = "x", file = "3.png", sections = "s" },
    })");
    m_folder.write("lists/broken.lua",
                   "resourceList = { { class = 'Mask', id = 'b', sections = 's' } } error('stop')");
    m_folder.write("lists/notatable.lua", "resourceList = 'x'");
    // Replacement works across lists as well: "y" keeps its second place in "s", now with y2.png,
    // and the same new object also goes into "t".
    m_folder.write("lists/two.lua", R"(resourceList = {
        { class = "Mask", id = "z", file = "z.png", sections = "s" },
        { class = "Mask", id = "y", file = "y2.png", sections = "s|t" },
    })");
    // The failing lists stand between two good ones, and lists/missing.lua is never written.
    // Finding "z" at the end shows that loading went on past all three.
    for (const char* list :
         {"lists/one.lua", "lists/broken.lua", "lists/missing.lua", "lists/notatable.lua", "lists/two.lua"})
        manager().addResourceList(list);
    manager().loadResourceLists();

    // A failed script still leaves what it set before failing.
    EXPECT_EQ(ids("s"), (std::vector<std::string>{"x", "y", "b", "z"}));
    EXPECT_EQ(fileOf("x:s"), "3.png");
    EXPECT_EQ(fileOf("y:s"), "y2.png");
    EXPECT_EQ(manager().findResource("y:s"), manager().findResource("y:t"));
    EXPECT_TRUE(global("resourceList").isNil());

    // Reading again makes new resources in the same places.
    std::shared_ptr<ResourceObject> before = manager().findResource("z:s");
    manager().loadResourceLists();
    EXPECT_EQ(ids("s"), (std::vector<std::string>{"x", "y", "b", "z"}));
    // Holding the old resource in "before" keeps it alive, so a new one cannot be given the same
    // address and look unchanged.
    EXPECT_NE(manager().findResource("z:s"), before);
}

TEST_F(ResourceListsTest, DoubleSizeVariantIsTakenOnlyFromDisk)
{
    m_folder.write("lists/a.lua",
                   "resourceList = { { class = 'Mask', id = 'm', file = 'small.png', sections = 's' } }");
    m_folder.write("lists/a@2x.lua",
                   "resourceList = { { class = 'Mask', id = 'm', file = 'big.png', sections = 's' } }");
    m_folder.write("lists/Up.LUA", "resourceList = {}");
    m_folder.write("lists/Up@2x.lua", "resourceList = {}");
    m_folder.write("lists/c.lua", "resourceList = {}");
    m_other.write("lists/c@2x.lua", "resourceList = {}"); // only in an archive
    m_folder.write("lists/d.lua", "resourceList = {}");
    m_folder.write("lists/d@2x.lua/x", ""); // a folder, not a file

    DoubleSizeManager doubled(m_app->getLuaState().get());
    for (const char* list : {"lists/a.lua", "lists/Up.LUA", "lists/c.lua", "lists/d.lua"})
        doubled.addResourceList(list);
    // The variant is chosen as a list is added, before any script runs. The count also guards the
    // indexing below.
    ASSERT_EQ(doubled.getResourceListFiles().size(), 4);
    EXPECT_EQ(doubled.getResourceListFiles()[0], "lists/a@2x.lua");
    EXPECT_EQ(doubled.getResourceListFiles()[1], "lists/Up@2x.lua");
    EXPECT_EQ(doubled.getResourceListFiles()[2], "lists/c.lua");
    EXPECT_EQ(doubled.getResourceListFiles()[3], "lists/d.lua");
    doubled.loadResourceLists();
    ASSERT_TRUE(doubled.findResource("m:s"));
    EXPECT_EQ(doubled.findResource("m:s")->getFile(), "big.png");
    // This manager is the test's own, not the application's, so the test stops it while the Lua
    // state is still there.
    doubled.stop();

    // Without a window there are no double-size images.
    manager().addResourceList("lists/a.lua");
    EXPECT_EQ(manager().getResourceListFiles()[0], "lists/a.lua");
}

TEST_F(ResourceListsTest, BundledListNamesTheBundledFonts)
{
    auto renderer = std::make_shared<RecordingRenderer>();
    // Has to come before loading: an entry whose class cannot be created is dropped, as "unknown"
    // is in the first test.
    registerRendererResourceFactories(*m_app->getObjectFactory(), renderer);
    // The bundled list is found through the archives, its fonts relative to the data folder.
    ASSERT_TRUE(setCurrentDir(OVRA_SOURCE_DIR "/data"));
    manager().addResourceList("resources/resources.lua");
    manager().loadResourceLists();
    EXPECT_EQ(sorted(ids("fonts")), (std::vector<std::string>{"floater24", "sans16", "sansBold24"}));
    for (const char* name : {"sans16:fonts", "sansBold24:fonts", "floater24:fonts"}) {
        // Checks the entry's type and then the font made from it, since a resource can be listed
        // without its font being available.
        EXPECT_TRUE(std::dynamic_pointer_cast<ResourceFont>(manager().findResource(name))) << name;
        std::shared_ptr<Font> font = manager().getFont(name);
        ASSERT_TRUE(font) << name;
    }
    // The floaters colour a fill over a rim: the rim has an atlas of its own.
    const auto floater = std::dynamic_pointer_cast<BitmapFont>(manager().getFont("floater24:fonts"));
    // A null here means the font is missing or is not a BitmapFont. The assertion ends the test
    // before the layers are read.
    ASSERT_TRUE(floater);
    ASSERT_EQ(floater->getLayerCount(), 2);
    EXPECT_FALSE(floater->getLayers()[0]->image);
    ASSERT_TRUE(floater->getLayers()[1]->image);
    EXPECT_TRUE(floater->getLayers()[1]->image->getFrame(0));
    EXPECT_EQ(floater->getLayers()[0]->padding, floater->getLayers()[1]->padding);
}

TEST_F(ResourceListsTest, BundledListNamesTheEffectPictures)
{
    auto renderer = std::make_shared<RecordingRenderer>();
    registerRendererResourceFactories(*m_app->getObjectFactory(), renderer);
    ASSERT_TRUE(setCurrentDir(OVRA_SOURCE_DIR "/data"));
    manager().addResourceList("resources/resources.lua");
    manager().loadResourceLists();
    // The effects ask for the sparkle without a section and for the heart in "icons".
    const std::shared_ptr<Image> sparkle = manager().getImage("sparkle");
    ASSERT_TRUE(sparkle);
    EXPECT_EQ(sparkle->getFrameCount(), 6);
    // Frames count from zero, so 5 is the last of the six.
    EXPECT_EQ(sparkle->getFrame(5)->getSize(), (PointI{24, 24}));
    // The part after the colon names the section to look in.
    const std::shared_ptr<Image> heart = manager().getImage("big_heart:icons");
    ASSERT_TRUE(heart);
    EXPECT_EQ(heart->getFrameCount(), 1);
}

} // namespace
} // namespace Ovra
