// Tests of the tray's look: the art composed for its size, the queued-product slots, the
// products sliding into their places and the highlight under the cursor.
#include "testing/TrayAnimationTesting.h"
#include "testing/TrayTesting.h"

#include "modifiers/ModifierBlink.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "testing/ImageFixtures.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Packed as 0xAARRGGBB, all opaque and all different, so a pixel read back tells which piece it
// came from and differs from the 0 that pixel() returns on a failed lock.
constexpr uint32_t kLeft = 0xFFFF0000u;
constexpr uint32_t kMiddle = 0xFF00FF00u;
constexpr uint32_t kRight = 0xFF0000FFu;
constexpr int kArtHeight = 4;

// Encodes a width by kArtHeight image of one colour. The packed colour is split into the R, G, B,
// A byte order of the PNG format, so 0xFFFF0000 becomes FF 00 00 FF for each pixel.
std::string solidPng(int width, uint32_t argb)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * kArtHeight; ++i)
        rgba.insert(rgba.end(),
                    {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
    return Ovra::Testing::encodePng(width, kArtHeight, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
}

// Gives the tray real art read from a temporary folder and a renderer to compose it with, so the
// tests can read back the composed pixels. The tray is built at the end of SetUp(), but no size is
// set: each test calls setMaxSize() itself, and that is the call that composes the art.
class TrayDisplayTest : public Testing::TrayFixture
{
protected:
    void SetUp() override
    {
        Testing::TrayFixture::SetUp();
        ASSERT_EQ(m_renderer->init(), 0);
        // The lambda holds this fixture's address, so TearDown() has to clear it before the
        // fixture goes.
        Ovra::sceneHost().renderer = [this] { return m_renderer.get(); };
        m_host = std::make_unique<Ovra::ScopedResourceManagerHost>();
        m_host->addArchive("test", m_folder.path(), false);
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        // The host gets a plain pointer while m_resources owns the manager; a test that replaces
        // the manager must set this pointer again, as MissingArtChangesNothing does.
        m_host->resources = m_resources.get();
        addArt("TRAY_LEFT", "left.png", 20, kLeft);
        addArt("TRAY_MIDDLE", "middle.png", 60, kMiddle);
        addArt("TRAY_RIGHT", "right.png", 20, kRight);
        level->addToResourceIndex("icons", "product#a#b");
        makeTray();
    }
    void TearDown() override
    {
        // The nodes go first, while the manager, the renderer and the Lua state they were built
        // with still exist; the base fixture is taken down last because SetUp() started with it.
        icons = nullptr;
        tray = nullptr;
        m_resources.reset();
        m_host.reset();
        Ovra::sceneHost().renderer = nullptr;
        Testing::TrayFixture::TearDown();
    }

    // Writes the file and adds an image resource that refers to it by name. The section takes a
    // share of the image, so the local handle may go out of scope.
    void addArt(const char* name, const char* file, int width, uint32_t argb)
    {
        m_folder.write(file, solidPng(width, argb));
        auto image = std::make_shared<Ovra::ResourceImage>(m_renderer);
        image->setName(name);
        image->setFile(file);
        m_resources->obtainSection("tray")->add(image);
    }
    // A tray set up with its "ICONS" child.
    void makeTray()
    {
        // Also called by tests that have restarted the fixture, so both handles are replaced with
        // new objects here.
        tray = SmartPtr<Tray>(new Tray());
        icons = SmartPtr<Ovra::Sprite>(new Ovra::Sprite());
        icons->setName("ICONS");
        // The child is named and attached before setup(), so the tray already has its "ICONS" node
        // when it is set up; the queue slots become children of that node.
        tray->addChild(icons);
        tray->setup(eval("{}"));
    }
    // A product container on the tray at x, whose product object is under the cursor while
    // the Lua global "hover" is true.
    Object* addProduct(float x)
    {
        // The tree keeps the objects alive, so the returned product pointer is good only while its
        // container stays on the tray.
        SmartPtr<Ovra::Sprite> container(new Ovra::Sprite());
        container->setTag(Tray::TagRemovable);
        container->setX(x);
        SmartPtr<Object> product(new Object());
        // The product reaches the script through the global "p", which the script clears again.
        // Comparing hover with true makes an unset global count as "not under the cursor".
        m_state->getGlobal("p") = product->getLuaObject();
        run("p.isInside = function(self, x, y) return hover == true end p = nil");
        container->addChild(product);
        // Products stand before the slots, as a commit links them.
        Ovra::GameNode* last = nullptr;
        // Finds the last child that is not a queue slot. With one product and three slots that is
        // the product, so the new container is linked next to it and not after the slots; with
        // slots alone it becomes the first child.
        for (Ovra::GameNode* child = icons->getFirstChild(); child; child = child->getSibling())
            if (child->getTag() != Tray::TagQueueSlot)
                last = child;
        if (last)
            Ovra::GameNode::moveInFrontOf(container.get(), last);
        else
            Ovra::GameNode::insertAsFirstChild(container.get(), icons.get());
        tray->addProductContainer(container);
        return product.get();
    }
    // Reads one pixel of the composed art. The address is only used between lock() and unlock(),
    // and a failed lock gives 0, which matches none of the three colours.
    uint32_t pixel(int x, int y)
    {
        const std::shared_ptr<Ovra::ImageFrame> frame = tray->getImage()->getFrame(0);
        if (!frame->getData()->lock(Ovra::Lockable::LockRead))
            return 0;
        const uint32_t value = *frame->pixelAddress(x, y);
        frame->getData()->unlock();
        return value;
    }
    // A slot's visible state as plain values. The comparison and the stream operator let EXPECT_EQ
    // compare whole lists and print readable differences.
    struct SlotView
    {
        bool visible;
        float x;
        std::string name;
        bool operator==(const SlotView&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const SlotView& v)
        {
            return out << (v.visible ? "shown" : "hidden") << " at " << v.x << " '" << v.name << "'";
        }
    };
    // Copies the values in slot order, so a list taken before a later tick does not change with
    // it.
    std::vector<SlotView> slots()
    {
        std::vector<SlotView> views;
        for (const SmartPtr<Ovra::Sprite>& slot : tray->getQueueSlots())
            views.push_back({slot->isVisible(), slot->getX(), slot->getName().bytes()});
        return views;
    }

    Ovra::testing::TempFolder m_folder;
    std::unique_ptr<Ovra::ScopedResourceManagerHost> m_host;
    std::unique_ptr<Ovra::ResourceManager> m_resources;
    // Shared because the image resources made in addArt() take the renderer too.
    std::shared_ptr<Ovra::RecordingRenderer> m_renderer = std::make_shared<Ovra::RecordingRenderer>();
    SmartPtr<Ovra::Sprite> icons;
};

TEST_F(TrayDisplayTest, TheArtIsComposedForTheSize)
{
    tray->setMaxSize(3);
    ASSERT_TRUE(tray->getImage());
    // The left piece, one middle per place and the right piece: 20 + 3 * 60 + 20 = 220.
    EXPECT_EQ(tray->getImage()->getFrame(0)->getRect().width, 220);
    EXPECT_EQ(tray->getWidth(), 220);
    EXPECT_EQ(tray->getHeight(), kArtHeight);
    // The distance between places is the width of the middle piece.
    EXPECT_EQ(tray->getSlotSpacing(), 60);
    // Each piece where it belongs, at both its edges.
    const struct
    {
        int x;
        uint32_t colour;
    } columns[] = {{0, kLeft},    {19, kLeft},    {20, kMiddle}, {79, kMiddle},
                   {80, kMiddle}, {199, kMiddle}, {200, kRight}, {219, kRight}};
    // The middles cover columns 20 to 199. Columns 79 and 80 lie on both sides of the seam between
    // the first two, so a gap or an overlap there would show.
    for (const auto& column : columns)
        for (int y : {0, kArtHeight - 1})
            EXPECT_EQ(pixel(column.x, y), column.colour) << column.x << "," << y;
    ASSERT_EQ(tray->getQueueSlots().size(), 3);
    for (const SmartPtr<Ovra::Sprite>& slot : tray->getQueueSlots()) {
        EXPECT_EQ(slot->getTag(), Tray::TagQueueSlot);
        EXPECT_EQ(slot->getParent(), icons.get());
    }
}

TEST_F(TrayDisplayTest, MissingArtChangesNothing)
{
    // SetUp() has already registered all three pieces, so a new manager is needed to have a set
    // without TRAY_MIDDLE.
    m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
    m_host->resources = m_resources.get();
    addArt("TRAY_LEFT", "left.png", 20, kLeft);
    addArt("TRAY_RIGHT", "right.png", 20, kRight);
    tray->setMaxSize(3);
    EXPECT_FALSE(tray->getImage());
    EXPECT_EQ(tray->getSlotSpacing(), 0);
    // The slots depend on the size alone: three are made although there is no art and the spacing
    // is 0.
    EXPECT_EQ(tray->getQueueSlots().size(), 3);
}

TEST_F(TrayDisplayTest, ANegativeSizeComposesNoPlaces)
{
    tray->setMaxSize(-2);
    // The size is kept as given; only the composing treats it as no places, which leaves 20 + 0 *
    // 60 + 20 = 40 columns. Column 20 is then the first of the right piece.
    EXPECT_EQ(tray->getMaxSize(), -2);
    ASSERT_TRUE(tray->getImage());
    EXPECT_EQ(tray->getImage()->getFrame(0)->getRect().width, 40);
    EXPECT_EQ(pixel(20, 0), kRight);
    EXPECT_TRUE(tray->getQueueSlots().empty());
    // With no product on it at all, the tray already counts as full.
    EXPECT_TRUE(tray->isFull());
}

TEST_F(TrayDisplayTest, QueuedProductsStandAfterTheProductsOnFreePlaces)
{
    // Four queued ingredients make two compounds. With two products on three places one place is
    // free, at 2 * 60 = 120, so the second compound stays hidden; with one product both fit, at 60
    // and 120.
    struct Case
    {
        int products;
        std::vector<SlotView> slots;
    };
    const Case cases[] = {
        {2, {{true, 120, "#a#b"}, {false, 0, ""}, {false, 0, ""}}},
        {1, {{true, 60, "#a#b"}, {true, 120, "#a#b"}, {false, 0, ""}}},
    };
    for (const Case& c : cases) {
        restart();
        makeTray();
        tray->setMaxSize(3);
        for (int i = 0; i < c.products; ++i)
            addProduct(60.0f * float(i));
        for (const char* ingredient : {"#a", "#b", "#a", "#b"})
            queue(ingredient);
        // No time passes in this tick: it brings the slots up to date without moving the products.
        tray->tick(0);
        EXPECT_EQ(slots(), c.slots) << c.products;
    }
    // The visible icons blink together.
    const auto& blinking = tray->getQueueBlink()->getSprites();
    // The last case shows two slots, yet the blink lists the first child of all three, in slot
    // order. The size is asserted first because the loop indexes by it.
    ASSERT_EQ(blinking.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(blinking[i].refersTo(tray->getQueueSlots()[i]->getFirstChild()));
}

TEST_F(TrayDisplayTest, ASmallerSizeKeepsItsSlotsButHidesThoseBeyondTheLastPlace)
{
    // Growing to three and then shrinking to two leaves three slots. The six ingredients make
    // three compounds, so the third slot is hidden for want of a place and not of a product.
    tray->setMaxSize(3);
    tray->setMaxSize(2);
    for (const char* ingredient : {"#a", "#b", "#a", "#b", "#a", "#b"})
        queue(ingredient);
    tray->tick(0);
    EXPECT_EQ(slots(), (std::vector<SlotView>{{true, 0, "#a#b"}, {true, 60, "#a#b"}, {false, 0, ""}}));
}

TEST_F(TrayDisplayTest, ProductsSlideAndHighlightUnderTheCursor)
{
    tray->setMaxSize(3);
    // Placed 20 units right of the first place at 0. Each 10 ms tick moves it 7 units, 20 to 13 to
    // 6, and the last step stops at 0 instead of passing it to -1.
    Object* first = addProduct(20);
    tray->tick(10);
    EXPECT_FLOAT_EQ(first->getParent()->getX(), 13);
    tray->tick(10);
    EXPECT_FLOAT_EQ(first->getParent()->getX(), 6);
    tray->tick(10);
    EXPECT_FLOAT_EQ(first->getParent()->getX(), 0);

    run("hover = true");
    // The cursor is asked about within the tick, so the highlight follows the Lua global after one
    // tick in either direction.
    tray->tick(10);
    EXPECT_EQ(first->getHighlightState(), 1);
    run("hover = nil");
    tray->tick(10);
    EXPECT_EQ(first->getHighlightState(), 0);
}

TEST_F(TrayDisplayTest, SourcesHearOnceAFrameBeforeTheIcons)
{
    tray->setMaxSize(3);
    queue("#a");
    m_state->getGlobal("s") = sources.back()->getLuaObject();
    // The hook is put on the source's own Lua object and counts its calls: two ticks must give
    // exactly two.
    run("calls = 0 s.prepareGetIngredientForTrayLoop = function(self) calls = calls + 1 end s = nil");
    tray->tick(16);
    tray->tick(16);
    EXPECT_EQ(m_state->getGlobal("calls").toNumber(), 2);
    run("calls = nil");
}

using TrayShakeTest = Testing::TrayAnimationFixture;

// The shake swings the tray about its place and leaves it there; a second one asked for while
// the first runs changes nothing, so the tray does not end beside its place.
TEST_F(TrayShakeTest, TheTraySwingsAboutItsPlaceAndEndsThereEvenShakenTwice)
{
    const float home = tray->getX();
    const float y = tray->getY();
    tray->shake();
    EXPECT_TRUE(tray->isShaking());
    float left = home, right = home;
    // Twelve steps of 10 ms sample the extremes. The second shake is asked for through Lua 50 ms
    // in, when the tray may be anywhere in its swing.
    for (int t = 0; t < 120; t += 10) {
        step(10);
        left = std::min(left, tray->getX());
        right = std::max(right, tray->getX());
        if (t == 40)
            run("tray:shake()");
    }
    EXPECT_GE(right - home, 5.0f);
    EXPECT_GE(home - left, 5.0f);
    // By now 420 ms have passed. Even a shake begun anew at 50 ms would be over at 390 ms, so it
    // is the resting place below that shows whether the second request was ignored.
    step(300);
    EXPECT_FALSE(tray->isShaking());
    EXPECT_FLOAT_EQ(tray->getX(), home);
    EXPECT_FLOAT_EQ(tray->getY(), y);
}

// Seen at 20 frames a second, the shake shows the tray well away from its place on at least
// three frames (a swing shorter than a frame, or a few units wide, reads as a jitter or as
// nothing), and it lasts its 340 ms: still shaking at 300 ms.
TEST_F(TrayShakeTest, AtTwentyFramesASecondTheShakeShowsThreeWideFramesAndLasts340Ms)
{
    const float home = tray->getX();
    tray->shake();
    int wideFrames = 0;
    // Samples six frames, at 50, 100 and so on to 300 ms. The step after the loop reaches 350 ms,
    // the first frame past the 340 ms.
    for (int t = 50; t <= 300; t += 50) {
        step(50, 50);
        if (std::abs(tray->getX() - home) >= 8.0f)
            ++wideFrames;
        if (t == 300) {
            EXPECT_TRUE(tray->isShaking()) << "over before its 340 ms";
        }
    }
    EXPECT_GE(wideFrames, 3);
    step(50, 50);
    EXPECT_FALSE(tray->isShaking());
    EXPECT_FLOAT_EQ(tray->getX(), home);
}

} // namespace
} // namespace Cuv
