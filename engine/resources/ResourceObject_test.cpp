// Resource objects: keys, status texts, each type's load and unload, and content reuse.
#include "resources/ResourceObject.h"

#include "lua/LuaClass.h"
#include "lua/ObjectFactory.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/RecordingRenderer.h"
#include "render/Shader.h"
#include "resources/ImageLoader.h"
#include "resources/Mask.h"
#include "resources/ResourceFactories.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceShader.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ImageFixtures.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedResourceHost.h"

#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>

namespace Ovra {
namespace {

using Ovra::Testing::encodePng;
using Ovra::testing::TempFolder;

// A Lua state for entries, an application whose archives include a temporary folder, and
// a renderer without a device.
class ResourceTypesTest : public Testing::LuaFixture
{
protected:
    // The application and its archive exist before the Lua state and the renderer; TearDown
    // releases the three in the reverse order.
    void SetUp() override
    {
        m_app = std::make_unique<ScopedResourceHost>();
        m_app->addArchive("test", m_folder.path(), false);
        LuaFixture::SetUp();
        m_renderer = std::make_shared<RecordingRenderer>();
    }
    void TearDown() override
    {
        m_renderer.reset();
        LuaFixture::TearDown();
        m_app.reset();
    }

    // Byte i of the pixels is i modulo 256, so pixel n holds 4n to 4n + 3 as red, green, blue and
    // alpha while the values fit in a byte. Tests can work out the colour expected at a position
    // from that.
    void writePng(const std::string& name, int width, int height)
    {
        std::vector<uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t(i);
        m_folder.write(name, encodePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, rgba));
    }
    // Evaluates a Lua table expression and has the resource read it as a list entry. Called twice
    // on one resource, the second entry changes only what its keys name.
    template <typename T> void setup(T& resource, const char* entry) { resource.readSetup(eval(entry)); }

    TempFolder m_folder;
    std::unique_ptr<ScopedResourceHost> m_app;
    std::shared_ptr<RecordingRenderer> m_renderer;
};

// The texts are spelled out again here, so a line added, lost or moved in the table of the code
// shows up as a wrong text for its status.
TEST_F(ResourceTypesTest, StatusTextsNameTheFileTheLoadAndTheError)
{
    const char* const texts[] = {"None.",
                                 "Unspecified.",
                                 "Out of memory.",
                                 "Prerequisites not fulfilled.",
                                 "File not found.",
                                 "Filename is empty.",
                                 "Invalid format.",
                                 "A sub-resource didn't load.",
                                 "The file or the dimensions is too big."};
    for (int code = -1; code <= 7; ++code)
        EXPECT_STREQ(ResourceObject::statusCodeText(code), texts[code + 1]);
    // One past either end of the table: the range check has to catch both before indexing.
    EXPECT_STREQ(ResourceObject::statusCodeText(8), "Unknown.");
    EXPECT_STREQ(ResourceObject::statusCodeText(-2), "Unknown.");
}

TEST_F(ResourceTypesTest, KeysAndTheirDefaults)
{
    ResourceMask both;
    // Both mask keys are given, so the file and the kind must both come from "bitMask"; a mix of
    // the two would pair one file with the other's kind.
    setup(both, "{ alphaMask = 'a.png', bitMask = 'b.png', hitmaskThreshold = 0.25, frames = 3 }");
    EXPECT_EQ(both.getFile(), "b.png");
    EXPECT_EQ(both.getMaskKind(), Mask::BitMask);
    EXPECT_FLOAT_EQ(both.getThreshold(), 0.25f);
    EXPECT_EQ(both.getFrames(), 3);
    ResourceMask alpha;
    setup(alpha, "{ alphaMask = 'a.png' }");
    EXPECT_EQ(alpha.getMaskKind(), Mask::AlphaMask);
    // The entry has no "hitmaskThreshold", so the member's initial value stays.
    EXPECT_FLOAT_EQ(alpha.getThreshold(), 0.5f);

    ResourceImage image(m_renderer);
    setup(image, "{ file = 'x.png', buffer = 'software', hitMask = 'xm' }");
    EXPECT_EQ(image.getBufferMode(), ResourceImage::BufferSoftware);
    EXPECT_EQ(image.getHitMaskName(), "xm");
    // Read into the same image on purpose: an unknown buffer name must leave the mode of the first
    // entry, not reset it.
    setup(image, "{ buffer = 'sometimes' }");
    EXPECT_EQ(image.getBufferMode(), ResourceImage::BufferSoftware); // only the three names are taken

    ResourceShader shader(m_renderer);
    // Neither entry point nor profile is in the entry, so the two checks below see the shader's
    // defaults.
    setup(shader, "{ file = 'glow.fx' }");
    EXPECT_EQ(shader.getEntry(), "main");
    EXPECT_EQ(shader.getProfile(), "ps_2_0");
}

// An 8x4 picture in two columns gives two frames of 4x4, so frame 1 starts at x = 4.
TEST_F(ResourceTypesTest, ImageLoadsIntoTextureDataAndLaysOutItsFrames)
{
    writePng("chef.png", 8, 4);
    ResourceImage image(m_renderer);
    setup(image, "{ id = 'CHEF', file = 'chef.png', cols = 2 }");
    image.load(nullptr);
    EXPECT_EQ(image.getStatus(), -1);
    EXPECT_TRUE(image.isLoaded());
    std::shared_ptr<Image> content = image.lockResourceContent();
    ASSERT_TRUE(content);
    ASSERT_EQ(content->getFrameCount(), 2);
    EXPECT_EQ(content->getFrame(1)->getRect().x, 4);
    std::shared_ptr<ImageData> data = content->getFrame(0)->getData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getName(), "chef.png");
    data->lock(ImageData::LockRead);
    // Pixel 1 was written from bytes 4 to 7 in the order R, G, B, A, and is read back with alpha
    // in the top byte, then red, green and blue: 07 04 05 06.
    EXPECT_EQ(data->getPixels()[1], 0x07040506u); // R 4, G 5, B 6, A 7
    data->unlock();
    EXPECT_FALSE(image.getDecoder()); // dropped once copied
    // The size in the text is that of one frame, 4x4, not that of the 8x4 file.
    EXPECT_NE(image.toString().bytes().find("\"chef.png\" Loaded. 4x4"), std::string::npos)
        << image.toString();
}

// Three frames over a height of 12 are 4 high each, so the last one starts at y = 2 * 4 = 8 and
// keeps the full width.
TEST_F(ResourceTypesTest, ImageMadeWithoutAnEntryStacksItsFramesInOneColumn)
{
    writePng("stack.png", 4, 12);
    ResourceImage image("stack.png", m_renderer, 3);
    image.load(nullptr);
    ASSERT_TRUE(image.lockResourceContent());
    ASSERT_EQ(image.lockResourceContent()->getFrameCount(), 3);
    const RectI& last = image.lockResourceContent()->getFrame(2)->getRect();
    EXPECT_EQ(last.x, 0);
    EXPECT_EQ(last.y, 8);
    EXPECT_EQ(last.width, 4);
    EXPECT_EQ(last.height, 4);
}

// Four causes, each with its own status: no file name (4), a picture too wide (7), a file that is
// not there (0, the unspecified error) and no renderer (2).
TEST_F(ResourceTypesTest, ImageFailuresSetTheirStatus)
{
    ResourceImage unnamed(m_renderer);
    setup(unnamed, "{ id = 'nothing' }");
    unnamed.load(nullptr);
    EXPECT_EQ(unnamed.getStatus(), 4);
    EXPECT_TRUE(unnamed.getStatusText().endsWith("Error: Filename is empty. [4]"));

    writePng("wide.png", 2049, 1);
    ResourceImage wide(m_renderer);
    setup(wide, "{ file = 'wide.png' }");
    wide.load(nullptr);
    EXPECT_EQ(wide.getStatus(), 7);
    // The wide picture was turned down without any texture data being left in the renderer.
    EXPECT_EQ(m_renderer->getImageDataCount(), 0);

    ResourceImage missing(m_renderer);
    setup(missing, "{ file = 'missing.png' }");
    missing.load(nullptr);
    EXPECT_EQ(missing.getStatus(), 0);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_FALSE(missing.hasData());

    // The entry reuses wide.png, which gives status 7 with a renderer: getting 2 shows that the
    // missing renderer is what gets reported.
    ResourceImage withoutRenderer(nullptr);
    setup(withoutRenderer, "{ file = 'wide.png' }");
    withoutRenderer.load(nullptr);
    EXPECT_EQ(withoutRenderer.getStatus(), 2);
}

// A renderer that refuses texture data while refusing is set, counting the requests.
class RefusingRenderer : public RecordingRenderer
{
public:
    // A null result stands for a device that cannot give a texture now. The request is counted
    // before the refusal, so refused ones count as well.
    std::shared_ptr<ImageData> createTextureData(const utf8string& name, int bufferMode, int width,
                                                 int height, bool clear) override
    {
        ++requests;
        return refusing ? nullptr
                        : RecordingRenderer::createTextureData(name, bufferMode, width, height, clear);
    }
    bool refusing = true;
    int requests = 0;
};

TEST_F(ResourceTypesTest, RefusedTextureFailsAtOnceAndLoadsOnTheNextRequest)
{
    writePng("tray.png", 4, 4);
    auto renderer = std::make_shared<RefusingRenderer>();
    ResourceImage image(renderer);
    setup(image, "{ file = 'tray.png' }");
    image.load(nullptr);
    EXPECT_EQ(renderer->requests, 1); // asked once, not again and again
    EXPECT_FALSE(image.isLoaded());
    EXPECT_FALSE(image.hasData());
    // A refused texture is reported as a prerequisite not fulfilled, the same status as having no
    // renderer.
    EXPECT_EQ(image.getStatus(), 2);

    renderer->refusing = false;
    // There is no unload in between: a failed image keeps no data, so a plain second load must ask
    // the renderer again and clear the old error from the status.
    image.load(nullptr);
    EXPECT_EQ(renderer->requests, 2);
    EXPECT_TRUE(image.isLoaded());
    EXPECT_EQ(image.getStatus(), -1);
    ASSERT_TRUE(image.lockResourceContent());
}

// Texture data is shared by file name while each resource builds its own Image on it, because
// their frame layouts may differ: here one has the default layout and the other two rows.
TEST_F(ResourceTypesTest, ImagesOfOneFileShareTheirTextureData)
{
    writePng("pot.png", 4, 4);
    ResourceImage first(m_renderer);
    ResourceImage second(m_renderer);
    setup(first, "{ file = 'pot.png' }");
    setup(second, "{ file = 'pot.png', frames = 2, rows = 2 }");
    first.load(nullptr);
    std::filesystem::remove(m_folder / "pot.png"); // the second one must not need the file
    second.load(nullptr);
    EXPECT_EQ(second.getStatus(), -1);
    ASSERT_TRUE(second.lockResourceContent());
    EXPECT_EQ(m_renderer->getImageDataCount(), 1);
    // Different images over the same texture data: the next check compares what their first frames
    // refer to.
    EXPECT_NE(first.lockResourceContent(), second.lockResourceContent());
    EXPECT_EQ(first.lockResourceContent()->getFrame(0)->getData(),
              second.lockResourceContent()->getFrame(0)->getData());
    EXPECT_EQ(second.lockResourceContent()->getFrameCount(), 2);
}

// Unloading drops only the resource's own hold. While someone else still holds the image, the
// resource can reach it again, and the next load takes it back instead of reading the file.
TEST_F(ResourceTypesTest, ImageStillShownElsewhereComesBackWithoutTheFile)
{
    writePng("pan.png", 2, 2);
    ResourceImage image(m_renderer);
    setup(image, "{ file = 'pan.png' }");
    image.load(nullptr);
    std::shared_ptr<Image> shown = image.lockResourceContent(); // a sprite keeps it
    image.unload();
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.getStatus(), -1);
    EXPECT_TRUE(image.hasData()); // alive elsewhere
    std::filesystem::remove(m_folder / "pan.png");
    image.load(nullptr);
    EXPECT_TRUE(image.isLoaded());
    // The very same object, not an equal copy: whoever kept the image and the resource share it
    // again.
    EXPECT_EQ(image.lockResourceContent(), shown);

    // Once nobody holds it, unloading lets it go and the next load reads the file again.
    writePng("pan.png", 2, 2);
    // Released before the unload, so that the resource's hold is the last one; with this pointer
    // still alive hasData() would stay true.
    shown.reset();
    image.unload();
    EXPECT_FALSE(image.hasData());
    image.load(nullptr);
    EXPECT_TRUE(image.hasData());
}

TEST_F(ResourceTypesTest, MaskLoadsItsKindAtItsThreshold)
{
    // A 3x3 grey picture whose only non-zero pixel is the fifth value, at (1, 1). Its 90 of 255 is
    // about 0.35: above the entry's threshold of 0.3 but below the default of 0.5.
    m_folder.write("hit.png", encodePng(3, 3, PNG_COLOR_TYPE_GRAY, {0, 0, 0, 0, 90, 0, 0, 0, 0}));
    ResourceMask mask;
    // There is no none.png, so the load can only succeed if the "bitMask" file replaced it.
    setup(mask, "{ alphaMask = 'none.png', bitMask = 'hit.png', hitmaskThreshold = 0.3 }");
    EXPECT_FALSE(mask.lockResourceContent());
    mask.load(nullptr);
    EXPECT_EQ(mask.getStatus(), -1);
    ASSERT_TRUE(mask.lockResourceContent());
    EXPECT_EQ(mask.lockResourceContent()->getKind(), Mask::BitMask);
    EXPECT_TRUE(mask.lockResourceContent()->isSet(1, 1));
    mask.unload();
    EXPECT_FALSE(mask.lockResourceContent());
    // Nobody else holds the mask here, so unloading leaves nothing to come back to.
    EXPECT_FALSE(mask.hasData());

    ResourceMask missing;
    setup(missing, "{ bitMask = 'gone.png' }");
    missing.load(nullptr);
    // A mask that fails is marked loaded and keeps its error, whereas an image that fails is left
    // unloaded and without data, to be tried again.
    EXPECT_EQ(missing.getStatus(), 0);
    EXPECT_TRUE(missing.isLoaded());
    EXPECT_TRUE(missing.hasData()); // kept, so not tried again until unloaded
}

// No glow.fx is ever written to the folder, yet the load gives content and no error with a
// renderer that has no device.
TEST_F(ResourceTypesTest, ShadersLoadWithoutADeviceAndCompareByFile)
{
    ResourceShader shader(m_renderer);
    setup(shader, "{ file = 'glow.fx' }");
    shader.load(nullptr);
    EXPECT_EQ(shader.getStatus(), -1);
    EXPECT_TRUE(shader.lockResourceContent());
    ResourceShader other(m_renderer);
    setup(other, "{ file = 'glow.fx' }");
    // The second shader was never loaded: the comparison looks at the file names, not at the
    // content.
    EXPECT_TRUE(shader.isSameResource(other));
}

// The archive's root is the temporary folder itself, where there is no tile.png, so the image is
// found only through its "workDir". The manager hands that folder to the resource for the load,
// and resolvePath puts it before the file name.
TEST_F(ResourceTypesTest, WorkFolderFilesAreFoundWithoutChangingTheCurrentFolder)
{
    writePng("levels/one/tile.png", 2, 2);
    const std::string before = std::filesystem::current_path().string();
    // Works without a Lua state: the manager then has no script functions to store, and loading a
    // single resource does not need them.
    ResourceManager manager(nullptr);
    auto image = std::make_shared<ResourceImage>(m_renderer);
    setup(*image, ("{ file = 'tile.png', workDir = '" + m_folder / "levels/one" + "' }").c_str());
    manager.loadResource(image);
    EXPECT_EQ(image->getStatus(), -1);
    EXPECT_TRUE(image->hasData());
    // The current folder belongs to the whole process, worker threads included, so a load must not
    // move it.
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    manager.stop();
}

class ResourceFactoryTest : public Testing::ClassBridgeFixture
{};

TEST_F(ResourceFactoryTest, FactoriesCreateEachTypeFromItsEntry)
{
    ObjectFactory factory(m_state.get());
    auto renderer = std::make_shared<RecordingRenderer>();
    // The types are registered in two groups; the second is given the renderer its resources are
    // created with.
    registerResourceFactories(factory);
    registerRendererResourceFactories(factory, renderer);
    struct Case
    {
        const char* entry;
        const char* luaClass;
    };
    const Case cases[] = {
        {"{ class = 'Image', id = 'I', file = 'i.png' }", "ResourceImage"},
        {"{ class = 'Font', id = 'F', file = 'f.xml' }", "ResourceFont"},
        {"{ class = 'Shader', id = 'S', file = 's.fx' }", "ResourceShader"},
        {"{ class = 'Mask', id = 'M', alphaMask = 'a.png', bitMask = 'b.png' }", "ResourceMask"},
    };
    for (const Case& c : cases) {
        // The factory's result is cast to the resource base; the cast is empty for an object of
        // another kind, which the next check reports with its entry.
        auto resource = std::dynamic_pointer_cast<ResourceObject>(factory.createShared(eval(c.entry)));
        ASSERT_TRUE(resource) << c.entry;
        EXPECT_FALSE(resource->getName().empty()) << c.entry;
        // The mask entry has no "file" key, so its path can only come from the mask keys: the
        // check also shows that the factory ran the type's own readSetup.
        EXPECT_FALSE(resource->getFile().empty()) << c.entry;
        EXPECT_TRUE(hasLuaClass(c.luaClass, m_state.get())) << c.luaClass;
    }
    // None of the entries names this class; it is there as the parent that the resource classes
    // are registered under.
    EXPECT_TRUE(hasLuaClass("ResourceObject", m_state.get()));
    // The same precedence of "bitMask" as on a mask set up directly, now through the factory, and
    // with an entry that has no "id".
    auto mask = std::dynamic_pointer_cast<ResourceMask>(
        factory.createShared(eval("{ class = 'Mask', alphaMask = 'a.png', bitMask = 'b.png' }")));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->getFile(), "b.png");
    EXPECT_EQ(mask->getMaskKind(), Mask::BitMask);
}

} // namespace
} // namespace Ovra
