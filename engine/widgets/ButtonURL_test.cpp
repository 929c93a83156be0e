// Tests of the link button with the headless platform: web addresses opened once, everything
// else refused and logged with the window left alone and "onClick" still called, the address
// keys, the flash delaying the opening, a disabled button, and the image read from a file.
#include "widgets/ButtonURL.h"

#include "resources/ResourceFactories.h"
#include "resources/ResourceManager.h"
#include "testing/ButtonTesting.h"
#include "testing/ImageFixtures.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <png.h>

#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Testing::InX;
using Testing::InY;

// Builds link buttons from Lua text, clicks them with synthetic messages and compares the
// addresses the headless platform recorded with the script's click counter. link() hangs the
// button under the scene root, clickInside() sends a press and a release, and opened() returns the
// platform's record as plain strings. That record is not emptied within a test, so later checks
// count on from earlier ones, while the click counter and the log are cleared where a case needs a
// fresh start.
class ButtonURLTest : public Testing::ButtonFixture
{
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        m_window->initialize("", 1280, 720, 1024, 768, 1024, 768);
    }

    ButtonURL* link(const std::string& keys)
    {
        // The caller's keys go last, after a comma; an empty text still gives a valid table, since
        // Lua accepts a comma before the closing brace.
        const std::string desc = "{class = 'ButtonURL', x = 100, y = 100, image = 'strip4', onClick = "
                                 "function() clicks = clicks + 1 end, " +
                                 keys + "}";
        const SmartPtr<ButtonURL> button = m_factory->createAs<ButtonURL>(eval(desc.c_str()));
        // A fatal assertion compiles only in functions returning void, so a failed creation is
        // recorded here and null is returned.
        EXPECT_TRUE(button) << desc;
        if (button)
            m_runner->root().adoptChild(button.get());
        // The local smart pointer ends here; the scene root has adopted the button, so the raw
        // pointer stays usable while the button is in the tree.
        return button.get();
    }
    void clickInside()
    {
        mouse(MsgMouseLeftDown, InX, InY, MouseLeft);
        mouse(MsgMouseLeftUp, InX, InY);
    }
    std::vector<std::string> opened()
    {
        std::vector<std::string> urls;
        for (const utf8string& url : m_platform->getOpenedUrls())
            urls.push_back(url.bytes());
        return urls;
    }
};

TEST_F(ButtonURLTest, WebAddressOpensOnceAndTheFullScreenWindowMakesWay)
{
    ButtonURL* button = link("url = 'https://example.org/menu?day=2'");
    m_window->setFullscreen(true);
    ASSERT_TRUE(m_window->isFullscreen());
    clickInside();
    // Comparing the whole list also proves that the address was opened once, not on the press and
    // again on the release.
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://example.org/menu?day=2"}));
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(m_window->isMinimized()) << "the browser shows in front of a full-screen game";
    EXPECT_EQ(button->getUrl(), "https://example.org/menu?day=2");
}

TEST_F(ButtonURLTest, AnythingButAWebAddressIsRefusedLoggedAndLeavesTheWindow)
{
    const char* const refused[] = {"file:///etc/passwd",  "/usr/bin/xterm", "docs/readme.html", "",
                                   "javascript:alert(1)", "http://",        "https://host/a b"};
    m_window->setFullscreen(true);
    for (const char* url : refused) {
        run("clicks = 0");
        logged.clear();
        // Full screen is set once before the loop, because a refusal must not change it. An empty
        // url text assigns an empty address, whereas the case after the loop never assigns one;
        // both must end in the same refusal.
        link(std::string("url = '") + url + "'");
        clickInside();
        EXPECT_TRUE(opened().empty()) << url;
        EXPECT_EQ(countLogged("refused"), 1) << url;
        EXPECT_EQ(clicks(), 1) << url << ": onClick runs all the same";
        EXPECT_TRUE(m_window->isFullscreen()) << url;
        EXPECT_FALSE(m_window->isMinimized()) << url;
        // The last child is the button just made. It has to leave before the next case puts
        // another at the same place, or two buttons would compete for one click.
        m_runner->root().getLastChild()->setObsolete(true);
        m_runner->frame();
    }
    // No address at all is refused the same way.
    logged.clear();
    link("");
    clickInside();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(countLogged("refused"), 1);
}

TEST_F(ButtonURLTest, AddressKeysAndTheirWayBack)
{
    EXPECT_EQ(link("url = 'https://a.example', URL = 'https://b.example'")->getUrl(), "https://a.example");
    EXPECT_EQ(link("URL = 'https://b.example'")->getUrl(), "https://b.example");
    // The first key found decides: url holds a number, so the address stays empty and URL is not
    // tried as a substitute.
    EXPECT_EQ(link("url = 5, URL = 'https://b.example'")->getUrl(), "") << "only a text is taken";

    ButtonURL* button = link("url = 'https://a.example', fireKey = {'y'}");
    LuaVar desc;
    button->writeSetup(desc);
    EXPECT_EQ(desc["URL"].toLuaVar().toString(), "https://a.example");
    EXPECT_TRUE(desc["url"].toLuaVar().isNil());
    ButtonURL* copy = link("");
    // The copy starts without an address and with no fire keys, so both values checked below can
    // only come from the written description.
    copy->setup(desc);
    EXPECT_EQ(copy->getUrl(), "https://a.example");
    EXPECT_EQ(copy->getFireKeys().size(), 1);
    EXPECT_TRUE(copy->getLuaObject().rawGet("URL").isNil()) << "the key is the button's, not the table's";

    LuaVar none;
    link("")->writeSetup(none);
    EXPECT_TRUE(none["URL"].toLuaVar().isNil());

    copy->reset();
    EXPECT_EQ(copy->getUrl(), "");
}

TEST_F(ButtonURLTest, FlashDelaysTheOpeningAndADisabledButtonOpensNothing)
{
    link("url = 'https://example.org', flash = true");
    clickInside();
    EXPECT_TRUE(opened().empty());
    // The flash lasts 420 ms: at 400 nothing may be open yet, and the next 40 pass its end.
    m_runner->runFor(400);
    EXPECT_TRUE(opened().empty());
    m_runner->runFor(40);
    EXPECT_EQ(opened().size(), 1u);
    EXPECT_EQ(clicks(), 1);

    m_runner->root().getLastChild()->setObsolete(true);
    link("url = 'https://example.org', enabled = false, fireKey = {'#0d'}");
    clickInside();
    // Character 13 is what '#0d' stands for, so this key would fire an enabled button. The counts
    // below stay at the 1 left by the first button.
    key({MsgKeyChar, 13});
    m_runner->runFor(500);
    EXPECT_EQ(opened().size(), 1u);
    EXPECT_EQ(clicks(), 1);
}

TEST_F(ButtonURLTest, ImageFromAFileWithItsFrames)
{
    testing::TempFolder folder;
    // One opaque column of 40 x 80 pixels: four frames are 20 high each, two frames 40.
    std::vector<uint8_t> rgba(40 * 80 * 4, 255);
    folder.write("link.png", Testing::encodePng(40, 80, PNG_COLOR_TYPE_RGB_ALPHA, rgba));
    ScopedResourceManagerHost host;
    host.addArchive("test", folder.path(), false);
    ResourceManager resources(m_state.get());
    host.resources = &resources;
    // The archive, the manager and the image factory must be in place before the first description
    // with a file, because loadImageFile gives up when it finds no factory or manager.
    registerRendererResourceFactories(*m_factory, std::make_shared<RecordingRenderer>());

    ButtonURL* button = link("file = 'link.png', enabled = false");
    ASSERT_TRUE(button->getImage());
    // link() names strip4 as well; the file is read after the button's own keys, so its image
    // wins.
    EXPECT_NE(button->getImage(), m_images["strip4"]);
    EXPECT_EQ(button->getImage()->getFrameCount(), 4) << "four frames unless told";
    EXPECT_FLOAT_EQ(button->getWidth(), 40.0f);
    EXPECT_FLOAT_EQ(button->getHeight(), 20.0f);
    EXPECT_EQ(button->getCurrentFrame(), 3) << "the file's image shows the state";

    button = link("file = 'link.png', frames = 2");
    ASSERT_TRUE(button->getImage());
    EXPECT_EQ(button->getImage()->getFrameCount(), 2);
    EXPECT_FLOAT_EQ(button->getHeight(), 40.0f);

    // A file that does not load, or frames given without a file, keep the image.
    EXPECT_EQ(link("file = 'missing.png'")->getImage(), m_images["strip4"]);
    EXPECT_EQ(link("frames = 2")->getImage(), m_images["strip4"]);
}

} // namespace
} // namespace Ovra
