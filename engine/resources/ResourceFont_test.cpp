// The font resource: reading descriptions with their images and layers, taking a living font
// back after an unload, the failures that give status 6, and the bundled fonts.
#include "resources/ResourceFont.h"

#include "render/BitmapFont.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ImageFixtures.h"
#include "testing/ScopedResourceHost.h"

#include <gtest/gtest.h>

#include <png.h>

namespace Ovra {
namespace {

using Ovra::Testing::encodePng;
using Ovra::testing::TempFolder;

// Runs ResourceFont through a real ResourceManager with a recording renderer, so no graphics
// device is needed. The tests write descriptions into a temporary folder, enter them in the
// section "fonts" and request them by name, then check the font, the status and the text of the
// resource. Nothing is queued, so each load runs in the test's own thread. In this description the
// two images differ in size, which lets a test tell which one was loaded, and the second position
// has no character on purpose.
const char* const kDescription = R"(<root><Node id="font" maxpadding="3" spacewidth="4">
  <Node id="image" file="atlas.png"/>
  <Vector id="chars">
    <g c="A" width="8" sw="7" sh="10" bx="1" by="2" sx="0" sy="0"/>
    <g c="#20AC" width="9" sw="8" sh="10" bx="0" by="2" sx="10" sy="0"/>
  </Vector>
  <Vector id="layers">
    <l padding="2" color="#FF0000FF"/>
    <l file="glow.png" padding="4"><Vector id="chars"><p c="A" sx="5" sy="1"/><p sx="9"/></Vector></l>
  </Vector>
</Node></root>)";

class ResourceFontTest : public ::testing::Test
{
protected:
    // Both images exist for every test, so a missing image has to be asked for by another name, as
    // "gone.png" is.
    void SetUp() override
    {
        m_app = std::make_unique<ScopedResourceHost>();
        m_renderer = std::make_shared<RecordingRenderer>();
        writePng("fonts/atlas.png", 32, 16);
        writePng("fonts/glow.png", 64, 8);
    }
    // The worker is told to stop before the host goes away, because loading asks the host for the
    // data folder when a resource has no work folder.
    void TearDown() override
    {
        m_manager.stop();
        m_app.reset();
    }

    // Four bytes per pixel, all 255, make an opaque white image; 32 by 16 takes 2048 bytes.
    void writePng(const std::string& name, int width, int height)
    {
        std::vector<uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 255);
        m_folder.write(name, encodePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, rgba));
    }

    // A font resource for the file in the test's folder, entered in the manager.
    std::shared_ptr<ResourceFont> addFont(const char* name, const char* file, const std::string& folder = "")
    {
        auto font = std::make_shared<ResourceFont>(m_renderer);
        font->setName(name);
        font->setFile(file);
        // With its own work folder set, the resource is not looked for in the host's data folder.
        font->setWorkDir(folder.empty() ? m_folder.path() : folder);
        m_manager.obtainSection("fonts")->add(font);
        return font;
    }

    // Frame 0 stands for the whole image here, since the images are loaded without a frame layout.
    static Point_t<int> frameSize(const std::shared_ptr<Image>& image)
    {
        const RectI& rect = image->getFrame(0)->getRect();
        return {rect.width, rect.height};
    }

    TempFolder m_folder;
    std::unique_ptr<ScopedResourceHost> m_app;
    std::shared_ptr<RecordingRenderer> m_renderer;
    ResourceManager m_manager{nullptr};
};

TEST_F(ResourceFontTest, LoadsTheDescriptionWithItsImagesAndLayers)
{
    m_folder.write("fonts/test.xml", kDescription);
    // The backslash is deliberate: the text checked below must show the path with a forward slash.
    auto resource = addFont("F", "fonts\\test.xml");
    EXPECT_NE(resource->toString().bytes().find("\"fonts/test.xml\" Object: NULL; "), std::string::npos)
        << resource->toString();

    // The entry holds nothing yet, so this request does the loading.
    std::shared_ptr<Font> loaded = m_manager.getFont("F");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(resource->getStatus(), ResourceObject::StatusNone);
    EXPECT_TRUE(resource->isLoaded());
    EXPECT_NE(resource->toString().bytes().find(" Loaded. Object: not 0; "), std::string::npos)
        << resource->toString();
    auto font = std::dynamic_pointer_cast<BitmapFont>(loaded);
    ASSERT_TRUE(font);

    ASSERT_TRUE(font->getImage());
    EXPECT_EQ(frameSize(font->getImage()), (Point_t<int>{32, 16}));
    ASSERT_EQ(font->getLayerCount(), 2);
    const FontLayer& fill = *font->getLayers()[0];
    EXPECT_FALSE(fill.image) << "a layer without a file draws with the atlas";
    EXPECT_FLOAT_EQ(fill.padding, 2);
    // The digits are read as alpha, red, green and blue, and Color takes its values in the same
    // order: FF, 00, 00, FF become 1, 0, 0, 1.
    EXPECT_EQ(fill.color, Color(1, 0, 0, 1)) << "opaque blue";
    EXPECT_TRUE(fill.positions.empty());
    const FontLayer& glow = *font->getLayers()[1];
    ASSERT_TRUE(glow.image);
    EXPECT_EQ(frameSize(glow.image), (Point_t<int>{64, 8}));
    EXPECT_EQ(glow.color, Color::White);
    ASSERT_EQ(glow.positions.size(), 1u) << "a position without a character is left out";
    EXPECT_FLOAT_EQ(glow.positions.at('A').x, 5);
    EXPECT_FLOAT_EQ(glow.positions.at('A').y, 1);
    // The larger layer padding wins over "maxpadding".
    EXPECT_FLOAT_EQ(font->getMaxPadding(), 4);
    EXPECT_EQ(font->getTextColor(), Color::White);
    EXPECT_FALSE(font->isImageMissing());
    // "#20AC" in the description is a hexadecimal code point, while "A" is the character itself.
    EXPECT_TRUE(font->hasGlyph(0x20AC));
    // The character list has no space; its width comes from "spacewidth".
    EXPECT_FLOAT_EQ(font->getGlyph(' ').width, 4);
    // The images are the font's own: the manager lists only the font.
    EXPECT_FALSE(m_manager.findResource("fonts/atlas.png"));
}

// Follows the two owners of the font, the resource and a user. As long as one of them holds it,
// the resource's weak pointer can bring it back; when both have let go, the file has to be read
// again.
TEST_F(ResourceFontTest, UnloadingKeepsTheFontForItsUsersAndTheNextLoadTakesItBack)
{
    m_folder.write("fonts/test.xml", kDescription);
    auto resource = addFont("F", "fonts/test.xml");
    std::shared_ptr<Font> shown = m_manager.getFont("F");
    ASSERT_TRUE(shown);
    resource->unload();
    EXPECT_FALSE(resource->isLoaded());
    EXPECT_EQ(resource->getStatus(), ResourceObject::StatusNone);
    // isLoaded() and hasData() part ways here: unloading clears the first, while the second still
    // finds the font through the weak pointer.
    EXPECT_TRUE(resource->hasData()) << "a label still shows the font";
    EXPECT_NE(resource->toString().bytes().find("Object: NULL; "), std::string::npos);
    // Even with the file gone the same font comes back.
    m_folder.write("fonts/test.xml", "not xml");
    // This request sees data and does not call load() at all, so load() is called directly on the
    // next line to cover its own way of taking the font back.
    EXPECT_EQ(m_manager.getFont("F"), shown);
    resource->load(&m_manager);
    EXPECT_EQ(resource->lockResourceContent(), shown);

    // The load above made the resource an owner again, so it must let go as well as the test
    // before the font dies.
    resource->unload();
    shown.reset();
    EXPECT_FALSE(resource->hasData());
    EXPECT_FALSE(m_manager.getFont("F")) << "the broken file is read again";
    EXPECT_EQ(resource->getStatus(), ResourceObject::StatusSubResource);
}

TEST_F(ResourceFontTest, BrokenDescriptionsGiveStatusSixAndAreTriedAgain)
{
    // One broken description and the words that name it when a check fails.
    struct Case
    {
        const char* what;
        const char* text; // null: no file at all
    };
    const Case cases[] = {
        {"no file", nullptr},
        {"not well-formed", "<root><Node id=\"font\"></root>"},
        {"empty", ""},
        {"no font node", "<root><Node id=\"typeface\"><Vector id=\"layers\"/></Node></root>"},
        {"font is a value", "<root><String id=\"font\">x</String></root>"},
        {"no layer list", "<root><Node id=\"font\"><Vector id=\"chars\"/></Node></root>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own file and resource name, broken0.xml to broken5.xml.
        // The first case, which writes no file, is the one repaired at the end.
        const std::string file = "fonts/broken" + std::to_string(n++) + ".xml";
        if (c.text)
            m_folder.write(file, c.text);
        auto resource = addFont(file.c_str(), file.c_str());
        EXPECT_FALSE(m_manager.getFont(file.c_str())) << c.what;
        EXPECT_EQ(resource->getStatus(), ResourceObject::StatusSubResource) << c.what;
        // A failed load still counts as loaded, so only hasData() tells whether a font came out of
        // it.
        EXPECT_TRUE(resource->isLoaded()) << c.what;
        EXPECT_FALSE(resource->hasData()) << c.what;
        EXPECT_NE(resource->getStatusText().bytes().find("Error: A sub-resource didn't load. [6]"),
                  std::string::npos)
            << c.what;
    }

    // Repaired, the next request loads it and the old failure is gone.
    m_folder.write("fonts/broken0.xml", kDescription);
    // The request tries again because the manager goes by hasData(), not by isLoaded(); the new
    // load also has to clear status 6.
    EXPECT_TRUE(m_manager.getFont("fonts/broken0.xml"));
    EXPECT_EQ(m_manager.findResource("fonts/broken0.xml")->getStatus(), ResourceObject::StatusNone);
}

TEST_F(ResourceFontTest, MissingImagesLeaveTheFontWithoutThemAndAnEmptyLayerListDrawsNothing)
{
    // The first layer names no file and depends on the atlas, which does not exist; the second
    // brings its own image and must still get it.
    m_folder.write("fonts/noatlas.xml", R"(<root><Node id="font"><Node id="image" file="gone.png"/>
        <Vector id="chars"><g c="A" width="8" sw="7" sh="10"/></Vector>
        <Vector id="layers"><l padding="1"/><l file="glow.png" padding="1"/></Vector></Node></root>)");
    auto font = std::dynamic_pointer_cast<BitmapFont>(
        m_manager.getFont(addFont("N", "fonts/noatlas.xml")->getName()));
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->getImage());
    EXPECT_TRUE(font->isImageMissing()) << "the first layer relies on the missing atlas";
    ASSERT_EQ(font->getLayerCount(), 2);
    EXPECT_TRUE(font->getLayers()[1]->image);

    m_folder.write("fonts/nolayers.xml", R"(<root><Node id="font"><Node id="image" file="atlas.png"/>
        <Vector id="chars"><g c="A" width="8" sw="7" sh="10"/></Vector><Vector id="layers"/></Node></root>)");
    auto bare = m_manager.getFont(addFont("E", "fonts/nolayers.xml")->getName());
    // An empty layer list is a valid font, unlike a missing list, which gives status 6 in the test
    // above.
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getLayerCount(), 0);
    EXPECT_FALSE(bare->isImageMissing());
    LayerQuads quads;
    OvVector<TextLine> lines;
    lines.pushBack(TextLine{"AAA", 0, 0, 0});
    bare->buildQuads(quads, lines, 0);
    // Quads are grouped by layer, so without layers there is not even an empty group for the three
    // characters.
    EXPECT_EQ(quads.size(), 0);
}

TEST_F(ResourceFontTest, SameResourceNeedsAFontOfTheSameFile)
{
    ResourceFont a(m_renderer);
    ResourceFont b(m_renderer);
    ResourceImage image(m_renderer);
    // Two resources without a file are not the same one, although their empty names are equal.
    EXPECT_FALSE(a.isSameResource(b)) << "no file";
    a.setFile("fonts/a.xml");
    b.setFile("fonts/a.xml");
    image.setFile("fonts/a.xml");
    EXPECT_TRUE(a.isSameResource(b));
    // The file matches, but the other resource is of another class.
    EXPECT_FALSE(a.isSameResource(image));
    // The comparison minds upper and lower case.
    b.setFile("fonts/A.xml");
    EXPECT_FALSE(a.isSameResource(b));
}

TEST_F(ResourceFontTest, BundledFontsLoadWithEveryLatinOneCharacter)
{
    const std::string data = std::string(OVRA_SOURCE_DIR) + "/data";
    for (const char* file : {"fonts/sans16.xml", "fonts/sans-bold24.xml"}) {
        // The source tree's data folder replaces the temporary one as the work folder.
        auto resource = addFont(file, file, data);
        auto font = std::dynamic_pointer_cast<BitmapFont>(m_manager.getFont(file));
        ASSERT_TRUE(font) << resource->toString();
        EXPECT_FALSE(font->isImageMissing()) << file;
        EXPECT_EQ(font->getLayerCount(), 1) << file;
        for (uint32_t code = 0x20; code <= 0xFF; ++code) {
            // Leaves out the control codes 0x7F to 0x9F; 0x20 to 0x7E and 0xA0 to 0xFF remain, 95
            // and 96 characters.
            if (code < 0x7F || code >= 0xA0) {
                EXPECT_TRUE(font->hasGlyph(code)) << file << " U+" << std::hex << code;
            }
        }
        EXPECT_TRUE(font->hasGlyph(0x2026)) << "the ellipsis";
        // The left double quotation mark, like the ellipsis, lies beyond Latin-1.
        EXPECT_TRUE(font->hasGlyph(0x201C));
        EXPECT_GT(font->getLineHeight(), font->getBaseline());
        // Kerning is stored with the first character of a pair under the code of the second. A
        // negative value moves the V closer to the A.
        const auto kerning = font->getGlyph('A').kerning.find('V');
        ASSERT_NE(kerning, font->getGlyph('A').kerning.end()) << file;
        EXPECT_LT(kerning->second, 0.0f) << file;
    }
}

} // namespace
} // namespace Ovra
