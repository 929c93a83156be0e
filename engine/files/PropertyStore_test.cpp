// Property stores read from XML: the mapping of elements, attributes and text onto the typed
// tree, duplicates, comments, failures, loading through the archives and rendering back.
#include "files/PropertyStore.h"

#include "core/DebugLog.h"
#include "files/ArchiveManager.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/MeasuredChild.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using testing::TempFolder;

// Parses small XML texts into stores and checks the resulting tree, mostly through valueOf, and
// the way back through render. The tests go from the mapping of elements, attributes, text and
// comments to the switches, cloning and loading from files, and end with the limits on depth,
// attributes and size. Switches are set before parse, which consults them while it builds the
// tree. The loading tests share a fixture that collects the debug log, because a refused file and
// a missing one both return false and differ only in what is logged.
std::string render(PropertyStore& store, const AbstractProperty& entry, bool insideNode = false)
{
    TiXmlDocument document;
    store.writeXml(entry, &document, insideNode);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return printer.CStr();
}

// The marker keeps a missing value apart from one that is present but empty.
utf8string valueOf(const PropertyNode& node, const char* name)
{
    PropertyValuePtr value = node.getValue(name);
    return value ? value->getValue() : utf8string("<missing>");
}

TEST(PropertyStore, StartsEmptyWithItsPath)
{
    PropertyStore store("fonts/a.xml");
    EXPECT_EQ(store.getTypeName(), "root");
    EXPECT_TRUE(store.getName().empty());
    EXPECT_EQ(store.getKind(), AbstractProperty::NodeKind);
    EXPECT_EQ(store.getPath(), "fonts/a.xml");
    ASSERT_EQ(store.getSourcePaths().size(), 1);
    // An empty path is not recorded as a source.
    EXPECT_TRUE(PropertyStore().getSourcePaths().empty());
}

TEST(PropertyStore, ReadsDocumentsWithAndWithoutRoot)
{
    PropertyStore bare;
    ASSERT_TRUE(
        bare.parse("<?xml version=\"1.0\"?><!-- top --><font id=\"f\"/><Integer id=\"n\" value=\"3\"/>"
                   "<Vector id=\"v\"/>"));
    // Without a root element the top-level elements themselves become the entries; the XML
    // declaration and the comment give none.
    ASSERT_EQ(bare.size(), 3);
    EXPECT_NE(bare.getNode("f"), nullptr);
    EXPECT_EQ(bare.getNode("f")->getTypeName(), "font");
    EXPECT_EQ(valueOf(bare, "n"), "3");
    EXPECT_NE(bare.getVector("v"), nullptr);

    PropertyStore rooted;
    ASSERT_TRUE(
        rooted.parse("<root id=\"ignored\" a=\"1\">text<String id=\"s\">hi</String><Node id=\"k\"/></root>"));
    // Only the children of root are taken over. Its attributes, its id included, and its direct
    // text are passed by.
    ASSERT_EQ(rooted.size(), 2);
    EXPECT_EQ(valueOf(rooted, "s"), "hi");
    EXPECT_FALSE(rooted.hasProperty("a"));
    EXPECT_FALSE(rooted.hasProperty("value"));
    EXPECT_TRUE(rooted.getName().empty());
}

TEST(PropertyStore, TypedValuesTakeAttributeOrText)
{
    struct Case
    {
        const char* xml;
        const char* typeName;
        const char* text;
    };
    // The attribute is applied first and the text after it, so 8 wins over 7 where both are given.
    // With neither, the value exists and is empty. Only the first text child counts, so a comment
    // in the middle cuts "second" off.
    const Case cases[] = {
        {"<Integer id=\"x\" value=\"7\"/>", "Integer", "7"},
        {"<Integer id=\"x\" value=\"7\">8</Integer>", "Integer", "8"},
        {"<Double id=\"x\">0.25</Double>", "Double", "0.25"},
        {"<Float id=\"x\" other=\"1\"/>", "Float", ""},
        {"<Boolean id=\"x\" value=\"true\"/>", "Boolean", "true"},
        {"<String id=\"x\">na\xC3\xAFve \xE2\x82\xAC</String>", "String", "na\xC3\xAFve \xE2\x82\xAC"},
        {"<String id=\"x\"><![CDATA[<b>&]]></String>", "String", "<b>&"},
        {"<String id=\"x\">a &amp; b</String>", "String", "a & b"},
        {"<String id=\"x\">first<!-- c -->second</String>", "String", "first"},
    };
    for (const Case& c : cases) {
        PropertyStore store;
        ASSERT_TRUE(store.parse(c.xml)) << c.xml;
        PropertyValuePtr value = store.getValue("x");
        ASSERT_NE(value, nullptr) << c.xml;
        EXPECT_EQ(value->getTypeName(), c.typeName) << c.xml;
        EXPECT_EQ(value->getValue(), c.text) << c.xml;
        EXPECT_EQ(value->getKind(), AbstractProperty::ValueKind);
    }
    // Tags are exact: a lower-case "integer" is a node.
    PropertyStore store;
    // As a node, its "value" attribute turns into an untyped child of that name.
    ASSERT_TRUE(store.parse("<integer id=\"x\" value=\"7\"/>"));
    EXPECT_EQ(store.getValue("x"), nullptr);
    EXPECT_EQ(valueOf(*store.getNode("x"), "value"), "7");
}

TEST(PropertyStore, LongValuesAreKeptWhole)
{
    const std::string longText(100000, 'q');
    PropertyStore store;
    ASSERT_TRUE(store.parse(("<String id=\"long\">" + longText + "</String>").c_str()));
    EXPECT_EQ(valueOf(store, "long"), longText.c_str());
}

TEST(PropertyStore, NodeAttributesAndTextBecomeChildren)
{
    PropertyStore store;
    ASSERT_TRUE(store.parse(
        "<root><Glyph id=\"g\" a=\"1\" b=\"2\">label<Integer id=\"w\">5</Integer></Glyph></root>"));
    PropertyNodePtr glyph = store.getNode("g");
    ASSERT_NE(glyph, nullptr);
    // Two attributes, the text as "value", and "w"; the id became the node's name and is no child.
    ASSERT_EQ(glyph->size(), 4);
    for (const char* name : {"a", "b"}) {
        PropertyValuePtr attribute = glyph->getValue(name);
        ASSERT_NE(attribute, nullptr) << name;
        EXPECT_TRUE(attribute->isUntyped()) << name;
    }
    EXPECT_EQ(valueOf(*glyph, "a"), "1");
    EXPECT_EQ(valueOf(*glyph, "b"), "2");
    EXPECT_FALSE(glyph->hasProperty("id"));
    EXPECT_EQ(glyph->getValue("value")->getTypeName(), "String");
    EXPECT_EQ(valueOf(*glyph, "value"), "label");
    EXPECT_EQ(valueOf(*glyph, "w"), "5");

    // Untyped children inside a node go back to attributes.
    EXPECT_EQ(render(store, *glyph, true),
              "<Glyph id=\"g\" a=\"1\" b=\"2\"><String id=\"value\">label</String><Integer "
              "id=\"w\">5</Integer></Glyph>");
}

TEST(PropertyStore, DuplicatesReplaceInNodesAndAppendInVectors)
{
    PropertyStore store;
    ASSERT_TRUE(store.parse(
        "<root>"
        "<Node id=\"n\"><String id=\"d\">first</String><String id=\"d\">second</String>"
        "<Integer>1</Integer><Integer>2</Integer></Node>"
        "<Vector id=\"v\"><String id=\"d\">first</String><String id=\"d\">second</String></Vector>"
        "<String id=\"top\">old</String><String id=\"top\">new</String>"
        "</root>"));
    PropertyNodePtr node = store.getNode("n");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->size(), 3); // unnamed children are never replaced
    EXPECT_EQ(valueOf(*node, "d"), "second");
    PropertyVectorPtr vector = store.getVector("v");
    ASSERT_NE(vector, nullptr);
    // Vectors take every entry as it comes, the same name twice included; position tells them
    // apart.
    ASSERT_EQ(vector->size(), 2);
    EXPECT_EQ(vector->getChildren()[0]->toString(), "first");
    EXPECT_EQ(vector->getChildren()[1]->toString(), "second");
    EXPECT_EQ(valueOf(store, "top"), "new");
    // The node, the vector and one "top", since the store itself follows the rule for nodes.
    EXPECT_EQ(store.size(), 3);
}

TEST(PropertyStore, CommentsAreDroppedUnlessKept)
{
    const char* xml = "<!-- top --><root><!-- a --><Node id=\"n\"><!-- b --></Node><Vector id=\"v\"><!-- c "
                      "--></Vector></root>";
    PropertyStore plain;
    ASSERT_TRUE(plain.parse(xml));
    EXPECT_EQ(plain.size(), 2);
    EXPECT_EQ(plain.getNode("n")->size(), 0);
    EXPECT_EQ(plain.getVector("v")->size(), 0);

    PropertyStore keeping;
    keeping.setKeepComments(true);
    ASSERT_TRUE(keeping.parse(xml));
    // The comment inside root plus the node and the vector. The one before root is missing even
    // here, because parse looks only at elements on the top level.
    ASSERT_EQ(keeping.size(), 3);
    EXPECT_TRUE(keeping.getChildren()[0]->isComment());
    EXPECT_EQ(keeping.getChildren()[0]->getName(), " a ");
    EXPECT_EQ(keeping.getChildren()[0]->toString(), " a ");
    EXPECT_EQ(keeping.getNode("n")->size(), 1);
    EXPECT_EQ(keeping.getVector("v")->size(), 1);
    EXPECT_EQ(render(keeping, *keeping.getNode("n")), "<Node id=\"n\"><!-- b --></Node>");
    // The rendering store's switch decides, not that of the store the tree came from.
    EXPECT_EQ(render(plain, *keeping.getNode("n")), "<Node id=\"n\" />");
}

TEST(PropertyStore, SyntaxErrorsAndEmptyTextsAddNothing)
{
    PropertyStore store;
    ASSERT_TRUE(store.parse("<String id=\"kept\">1</String>"));
    const char* broken[] = {"",         "   ", "<a><b></a>", "<String id=\"x\">2</String", "<a id=\"x></a>",
                            "text only"};
    for (const char* xml : broken) {
        EXPECT_FALSE(store.parse(xml)) << xml;
        // Entries are handed over only after the whole text has parsed without an error, so a
        // failure halfway leaves the store as it was.
        EXPECT_EQ(store.size(), 1) << xml;
    }
    EXPECT_FALSE(store.parse(nullptr));
    EXPECT_EQ(valueOf(store, "kept"), "1");
    // A second good text adds to the first.
    ASSERT_TRUE(store.parse("<String id=\"more\">2</String>"));
    EXPECT_EQ(store.size(), 2);
}

TEST(PropertyStore, WhiteSpaceIsCondensedByDefault)
{
    // This store has to parse first: it leaves the parser's process-wide switch off, and the
    // second store would keep its blanks if parse did not set the switch again.
    PropertyStore loose;
    loose.setCondenseWhiteSpace(false);
    ASSERT_TRUE(loose.parse("<String id=\"s\">  a   b  </String>"));
    EXPECT_EQ(valueOf(loose, "s"), "  a   b  ");
    // Each parse sets the parser's switch anew.
    PropertyStore store;
    ASSERT_TRUE(store.parse("<String id=\"s\">  a   b  </String>"));
    EXPECT_EQ(valueOf(store, "s"), "a b");
}

TEST(PropertyStore, UntypedLayoutNamesLeavesByTheirTag)
{
    PropertyStore store;
    // Must precede parse: the layout decides there whether an element becomes a value or a node,
    // and changing it later does not reshape the tree.
    store.setTypedLayout(false);
    ASSERT_TRUE(store.parse("<root><width>5</width><empty id=\"e\"/><font id=\"f\" "
                            "size=\"3\"><height>7</height>x</font><title>x<b/></title>"
                            "<Integer id=\"i\">4</Integer></root>"));
    EXPECT_EQ(valueOf(store, "width"), "5");
    EXPECT_TRUE(store.getValue("width")->isUntyped());
    EXPECT_EQ(valueOf(store, "empty"), "");
    // A leaf without a value type is named by its tag, so its id is lost.
    EXPECT_FALSE(store.hasProperty("e"));
    PropertyNodePtr font = store.getNode("f");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(valueOf(*font, "size"), "3");
    EXPECT_EQ(valueOf(*font, "height"), "7");
    // The font starts with an element, so it is a node, and a node's own text is kept only in the
    // typed layout.
    EXPECT_FALSE(font->hasProperty("value"));
    EXPECT_EQ(valueOf(store, "i"), "4");
    // A leaf is an element whose first child is text or missing, whatever follows.
    EXPECT_EQ(valueOf(store, "title"), "x");

    // With typed layout off, named values are written as elements, so "size" does not return to
    // the attribute it was read from.
    EXPECT_EQ(render(store, *font, true), "<font id=\"f\"><size>3</size><height>7</height></font>");
}

TEST(PropertyStore, RendersWholeStoresThatReadBackTheSame)
{
    PropertyStore store;
    ASSERT_TRUE(store.parse("<root><font id=\"font\" name=\"Sans\"><Integer id=\"size\">12</Integer>"
                            "<Vector id=\"layers\"><Layer "
                            "padding=\"2\"><Boolean>true</Boolean></Layer><String>s</String></Vector>"
                            "</font></root>"));
    // The store renders as the root element; parsing that again drops the wrapper and adds its
    // children to the new store, so nothing gains a level.
    const std::string xml = render(store, store);
    EXPECT_EQ(xml, "<root><font id=\"font\" name=\"Sans\"><Integer id=\"size\">12</Integer>"
                   "<Vector id=\"layers\"><Layer "
                   "padding=\"2\"><Boolean>true</Boolean></Layer><String>s</String></Vector>"
                   "</font></root>");
    PropertyStore again;
    ASSERT_TRUE(again.parse(xml.c_str()));
    EXPECT_EQ(render(again, again), xml);
}

TEST(PropertyStore, CloneKeepsSwitchesAndCopiesTheTree)
{
    PropertyStore store("a.xml");
    store.setKeepComments(true);
    store.setTypedLayout(false);
    ASSERT_TRUE(store.parse("<root><!-- c --><w>1</w></root>"));
    auto copy = std::dynamic_pointer_cast<PropertyStore>(store.clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isKeepingComments());
    EXPECT_FALSE(copy->isTypedLayout());
    EXPECT_EQ(copy->getPath(), "a.xml");
    EXPECT_EQ(copy->getTypeName(), "root");
    ASSERT_EQ(copy->size(), 2);
    EXPECT_TRUE(copy->getChildren()[0]->isComment());
    // Different objects with equal content: changing a value in the copy leaves the original
    // alone.
    EXPECT_NE(copy->getValue("w"), store.getValue("w"));
    EXPECT_EQ(valueOf(*copy, "w"), "1");
}

// Loading goes through two process-wide settings, the log sink and the installed archives, which
// this fixture sets or clears around each test.
class PropertyStoreLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDebugLogSink([this](const utf8string& entry) { m_log.push_back(entry.bytes()); });
    }
    // Both must be reset: the sink writes into this object's m_log, and the installed archives are
    // a local of the test body that is gone by now.
    void TearDown() override
    {
        setDebugLogSink(nullptr);
        PropertyStore::setArchives(nullptr);
    }

    TempFolder m_temp;
    std::vector<std::string> m_log;
};

TEST_F(PropertyStoreLoadTest, ReadsThroughTheArchivesWithANormalizedPath)
{
    m_temp.write("data/fonts/font.xml", "<root><Integer id=\"size\">12</Integer></root>");
    ArchiveManager archives;
    archives.addArchive("data", utf8string((m_temp / "data").c_str()), false);
    PropertyStore::setArchives(&archives);

    PropertyStore store;
    // The doubled backslash reaches the archives as a plain "/" because load normalizes the path
    // first.
    EXPECT_TRUE(store.load("fonts\\\\font.xml"));
    EXPECT_EQ(valueOf(store, "size"), "12");
    EXPECT_TRUE(m_log.empty());

    // No file is opened, so load returns before the line that logs, and the entry read earlier
    // stays.
    EXPECT_FALSE(store.load("fonts/missing.xml"));
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(store.size(), 1);
}

TEST_F(PropertyStoreLoadTest, ReadsPlainFilesWithoutArchives)
{
    const std::string path = m_temp.write("plain.xml", "<String id=\"s\">plain</String>");
    // The constructor only records the path; nothing is read until load is called.
    PropertyStore store(path.c_str());
    EXPECT_TRUE(store.load(store.getPath()));
    EXPECT_EQ(valueOf(store, "s"), "plain");
}

TEST_F(PropertyStoreLoadTest, EmptyFilesFailAndUnreadableFilesAreLogged)
{
    m_temp.write("data/empty.xml", "");
    std::string bytes;
    // 7919 and 1000 share no factor, so each thousand steps give every number from 0 to 999 once:
    // 2890 digits, 11,560 in all. The entry is therefore long enough to reach well past the bytes
    // changed below.
    for (int i = 0; i < 4000; ++i)
        bytes += std::to_string(i * 7919 % 1000);
    ASSERT_TRUE(testing::writeZip(m_temp / "data.zip", {{"damaged.xml", "<String>" + bytes + "</String>"}}));
    std::string zipBytes = testing::readWhole(m_temp / "data.zip");
    // These bytes lie behind the entry's short header and before the zip's directory at its end,
    // so the entry is still found and only its content is spoiled.
    for (std::size_t i = 200; i < 260; ++i)
        zipBytes[i] = static_cast<char>(zipBytes[i] ^ 0x5A);
    m_temp.write("data.zip", zipBytes);

    ArchiveManager archives;
    archives.addArchive("data", utf8string((m_temp / "data").c_str()), false);
    archives.addArchive("zip", utf8string((m_temp / "data.zip").c_str()), false);
    PropertyStore store;
    EXPECT_FALSE(store.load("empty.xml", &archives));
    // An empty text is a parse failure and not a refusal, so nothing is logged.
    EXPECT_TRUE(m_log.empty());
    EXPECT_FALSE(store.load("damaged.xml", &archives));
    // A single line, as the content never reached parse.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0], "The XML file 'damaged.xml' couldn't be loaded.\n");
}

// Elements inside one another, as a hostile font description nests them: the root plus
// levels - 1 more.
std::string nested(int levels)
{
    std::string text = "<root>";
    // Starts at 1 because root is itself a level: nested(3) gives two g elements inside root.
    for (int i = 1; i < levels; ++i)
        text += "<g>";
    for (int i = 1; i < levels; ++i)
        text += "</g>";
    return text + "</root>";
}

// The element ends up with count + 1 attributes, the id included. The names are numbered because
// XML does not allow the same attribute twice on one element.
std::string withAttributes(int count)
{
    std::string text = "<root><Node id=\"n\"";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"1\"";
    return text + "/></root>";
}

TEST_F(PropertyStoreLoadTest, ADeepFontDescriptionFailsWithALogLineInBoundedMemory)
{
    // About 140 KB nesting 20,000 levels: the parser's recursion would overflow the stack.
    const std::string path = m_temp.write("deep.xml", nested(20000));
    const std::string expected = "The XML file '" + path + "' couldn't be loaded.\n";
    const testing::ChildOutcome outcome = testing::runMeasuredChild([&] {
        PropertyStore store;
        const bool loaded = store.load(utf8string(path.c_str()), nullptr);
        // The log is checked inside the callback, with the rest of the result. It holds two lines:
        // first the refusal by parse, then the message of load.
        return !loaded && store.size() == 0 && m_log.size() == 2 && m_log[1] == expected;
    });
    ASSERT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_TRUE(outcome.answer) << outcome.describe();
    // 16 MB is ample for the text and its padded copy; the nesting is found before a document is
    // built from it.
    EXPECT_LT(outcome.peakGrowthKb, 16 * 1024) << outcome.describe();
}

TEST_F(PropertyStoreLoadTest, TextsPastTheLimitsAreRefusedWithALogLine)
{
    struct Limit
    {
        const char* what;
        std::string within;
        std::string past;
    };
    // Each pair sits on either side of a limit. Depth 256 passes and 257 does not; 255 numbered
    // attributes and the id make 256. The root tags take 6 + 7 = 13 bytes, so MaxBytes - 13 blanks
    // fill the size limit exactly and one more goes past it.
    const Limit limits[] = {
        {"depth", nested(PropertyStore::MaxDepth), nested(PropertyStore::MaxDepth + 1)},
        {"attributes", withAttributes(PropertyStore::MaxAttributes - 1),
         withAttributes(PropertyStore::MaxAttributes)}, // "id" counts as one
        {"size", "<root>" + std::string(PropertyStore::MaxBytes - 13, ' ') + "</root>",
         "<root>" + std::string(PropertyStore::MaxBytes - 12, ' ') + "</root>"},
    };
    for (const Limit& limit : limits) {
        m_log.clear();
        PropertyStore within;
        EXPECT_TRUE(within.parse(limit.within.c_str())) << limit.what;
        EXPECT_TRUE(m_log.empty()) << limit.what;

        PropertyStore past;
        EXPECT_FALSE(past.parse(limit.past.c_str())) << limit.what;
        EXPECT_EQ(past.size(), 0) << limit.what;
        EXPECT_EQ(m_log.size(), 1u) << limit.what;

        // A file past the limit fails with the loading message too.
        const std::string path = m_temp.write("past.xml", limit.past);
        // Cleared so that the line left by the direct parse above cannot stand in for those of
        // load.
        m_log.clear();
        EXPECT_FALSE(past.load(utf8string(path.c_str()), nullptr)) << limit.what;
        ASSERT_FALSE(m_log.empty()) << limit.what;
        // Only the last line is compared, because the number differs: for depth and attributes
        // parse logs its refusal first, while a file over the size limit is turned away before
        // parse and logs this line alone.
        EXPECT_EQ(m_log.back(), "The XML file '" + path + "' couldn't be loaded.\n") << limit.what;
    }
}

} // namespace
} // namespace Ovra
