// Tests of the tray's start popup, an order balloon: when it shows, its sound, and the
// fade-in, merge and combine timelines.
#include "testing/TrayAnimationTesting.h"

#include "customers/OrderBalloon.h"
#include "scene/Sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// The tests drive the tray through its Lua call and the fixture's stepped clock, then read the
// balloon and its three slots: the ingredient already there, the plus sign and the incoming icon.
class TrayPopupTest : public Testing::TrayAnimationFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: it provides the m_state and level used right below.
        TrayAnimationFixture::SetUp();
        // The tray's balloons are order balloons once their class registers.
        OrderBalloon::registerLuaClass(m_state.get());
        // Only these three icons are indexed, so a test can queue "#q" for an ingredient without
        // one.
        for (const char* name : {"icon#a", "icon#b", "icon#c"})
            level->addToResourceIndex("icons", name);
    }
    // The argument is pasted in as Lua source, so a string needs its own quotes ("'anything'"),
    // while "500" arrives as a number and "{ 0, nil }" as a table.
    void show(const char* arg) { run((std::string("tray:startIngredient(") + arg + ")").c_str()); }
    // The queued ingredient's work ends and it is committed.
    void commitFirst()
    {
        run("tray:commitIngredient({ x = 0, y = 0 }, nil)");
        tasks->dropFirst();
    }
    // Null both when no popup is up and when it is not an order balloon.
    OrderBalloon* popupBalloon() const { return dynamic_cast<OrderBalloon*>(tray->getStartPopup()); }
    // Nothing is checked here: a popup must be up and the index must be 0 to 2.
    Ovra::Sprite* icon(int index) const { return tray->getStartPopup()->getSlots()[index].get(); }
};

TEST_F(TrayPopupTest, TheFirstIngredientOfACompoundFadesInWithTheSound)
{
    queue("#a");
    show("{ 0, { x = 50, y = 60 } }");
    OrderBalloon* popup = popupBalloon();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getParent(), gui.get());
    EXPECT_FLOAT_EQ(popup->getX(), 50.0f);
    EXPECT_FLOAT_EQ(popup->getY(), 60.0f);
    ASSERT_EQ(popup->getSlots().size(), 3);
    EXPECT_EQ(popup->getTipType(), 1);
    EXPECT_EQ(popup->getFrameWidth(), 110);
    EXPECT_EQ(popup->getFrameHeight(), 60);
    EXPECT_FLOAT_EQ(icon(0)->getX(), -30.0f);
    EXPECT_FLOAT_EQ(icon(1)->getX(), 0.0f);
    EXPECT_FLOAT_EQ(icon(2)->getX(), 30.0f);
    EXPECT_FLOAT_EQ(icon(2)->getAlpha(), 0.0f);
    EXPECT_EQ(newSounds(), std::vector<std::string>{"SOUND_PREPARE_POPUP"});
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Start ingredient"});
    EXPECT_FLOAT_EQ(popup->getAlpha(), 0.0f);
    // The fade-in takes 200 ms even though the duration given was 0: half the alpha after 100 ms,
    // all of it after 200. Other tests step 200 ms to get past it.
    step(100);
    EXPECT_NEAR(popup->getAlpha(), 0.5f, 0.01f);
    step(100);
    EXPECT_FLOAT_EQ(popup->getAlpha(), 1.0f);
}

TEST_F(TrayPopupTest, WhenThePopupShowsAndSounds)
{
    struct Case
    {
        const char* desc;
        std::vector<const char*> queued;
        bool shown;
        bool sound;
    };
    const Case cases[] = {
        {"a product on its own", {"#b"}, false, false},
        {"no icon for it", {"#q"}, false, false},
        {"two ingredients of one product", {"#a", "#b"}, true, false},
        {"nothing queued", {}, false, false},
    };
    // "#b" is a whole product, so alone it needs no popup; "#q" only begins "#q#r", but has no
    // icon.
    level->setProducts({{"#a#b", true}, {"#b", true}, {"#q#r", true}});
    for (const Case& c : cases) {
        restart();
        makeTray();
        for (const char* name : c.queued)
            queue(name);
        // Called to drop the sounds made so far, so that the count below covers the show alone.
        newSounds();
        show("500");
        EXPECT_EQ(tray->getStartPopup() != nullptr, c.shown) << c.desc;
        EXPECT_EQ(newSounds().size(), c.sound ? 1u : 0u) << c.desc;
    }
}

TEST_F(TrayPopupTest, ACompletingIngredientMergesIntoTheMiddleAndThePopupFades)
{
    // The times are milliseconds since the second show, so the steps below advance by their
    // differences: for "0" by 40, 15 and 65 to reach 120. The duration is both Lua source and
    // input to std::stoi, so it must be a plain number.
    struct Case
    {
        const char* duration;
        int plusGone;
        int moveFrom;
        int met;
    };
    // dur at least 100; d = 60 % and p = 55 % of it; the icons meet 20 ms after dur.
    const Case cases[] = {{"0", 55, 40, 120}, {"1000", 550, 400, 1020}};
    for (const Case& c : cases) {
        restart();
        makeTray();
        queue("#a");
        show("0");
        commitFirst();
        queue("#b");
        step(200);
        // This reference keeps the balloon readable after it has faded and become obsolete.
        const SmartPtr<OrderBalloon> popup(popupBalloon());
        ASSERT_TRUE(popup);
        newSounds();
        show(c.duration);
        EXPECT_TRUE(newSounds().empty()) << c.duration;
        EXPECT_FLOAT_EQ(icon(0)->getX(), -30.0f);
        step(c.moveFrom);
        EXPECT_FLOAT_EQ(icon(0)->getX(), -30.0f) << c.duration;
        EXPECT_FLOAT_EQ(icon(2)->getX(), 30.0f) << c.duration;
        step(c.plusGone - c.moveFrom);
        EXPECT_FLOAT_EQ(icon(1)->getAlpha(), 0.0f) << c.duration;
        step(c.met - c.plusGone);
        EXPECT_FLOAT_EQ(icon(0)->getX(), 0.0f) << c.duration;
        EXPECT_FLOAT_EQ(icon(2)->getX(), 0.0f) << c.duration;
        // The fade starts as they meet.
        EXPECT_GT(popup->getAlpha(), 0.85f) << c.duration;
        step(10);
        EXPECT_FLOAT_EQ(icon(0)->getAlpha(), 0.0f) << c.duration;
        EXPECT_LT(popup->getAlpha(), 1.0f) << c.duration;
        // Repeats the 100 ms minimum, so the fade is given dur from the meeting on: for "0", 10 +
        // 90 ms, ending 220 ms after the show.
        const int dur = std::max(std::stoi(c.duration), 100);
        step(dur - 10);
        EXPECT_TRUE(popup->isObsolete()) << c.duration;
        // The popup stays the tray's until the completed stack is committed.
        EXPECT_EQ(tray->getStartPopup(), popup.get());
    }
}

TEST_F(TrayPopupTest, AnIngredientThatDoesNotCompleteCombinesIntoTheProduct)
{
    // With a third ingredient still to come, "#a#b" does not complete the product.
    level->setProducts({{"#a#b#c", true}});
    queue("#a");
    show("0");
    commitFirst();
    queue("#b");
    step(200);
    show("1000");
    // The incoming icon rests until 400 ms, then crosses from 30 to -30 in 600 ms, passing the
    // middle at 700.
    step(400);
    EXPECT_FLOAT_EQ(icon(2)->getX(), 30.0f);
    step(300);
    EXPECT_NEAR(icon(2)->getX(), 0.0f, 0.5f);
    step(300);
    EXPECT_FLOAT_EQ(icon(2)->getX(), -30.0f);
    EXPECT_FLOAT_EQ(icon(1)->getAlpha(), 0.0f);
    // The plus sign returns over 150 ms once the icons have met at 1000 ms: 100 / 150 is 0.67
    // here, and 50 ms later it is full.
    step(100);
    EXPECT_FLOAT_EQ(icon(2)->getAlpha(), 0.0f);
    EXPECT_NEAR(icon(1)->getAlpha(), 0.67f, 0.01f);
    step(50);
    EXPECT_FLOAT_EQ(icon(1)->getAlpha(), 1.0f);
    EXPECT_FALSE(tray->getStartPopup()->isObsolete());
}

TEST_F(TrayPopupTest, MayMergeOnStartMergesAProductStart)
{
    struct Case
    {
        const char* arg;
        bool merged;
    };
    // Only a true fourth element merges a stack that is still incomplete; false or a bare number
    // leaves the popup up.
    const Case cases[] = {
        {"{ 0, nil, 'point', true }", true}, {"{ 0, nil, 'point', false }", false}, {"0", false}};
    level->setProducts({{"#a#b#c", true}});
    for (const Case& c : cases) {
        restart();
        makeTray();
        queue("#a");
        show("0");
        commitFirst();
        queue("#b");
        show(c.arg);
        // Long enough for a whole merge at the minimum duration, which ends after about 220 ms.
        step(400);
        EXPECT_EQ(tray->getStartPopup()->isObsolete(), c.merged) << c.arg;
    }
}

TEST_F(TrayPopupTest, TheArgumentFormsTakeOnlyWhatFits)
{
    struct Case
    {
        const char* arg;
        float x;
        int tip;
    };
    // A position may be given by index or by key. Values that do not fit, such as 'slow' for the
    // duration or 'nowhere' for the tip, are passed over, leaving x at 0 and the tip type at 1.
    const Case cases[] = {
        {"{ 0, { 7, 8 }, 'bubble' }", 7.0f, 4},
        {"{ 'slow', 'here', 'nowhere' }", 0.0f, 1},
        {"'anything'", 0.0f, 1},
        {"{ 0, { x = 3 }, 'none' }", 3.0f, 0},
    };
    for (const Case& c : cases) {
        restart();
        makeTray();
        queue("#a");
        show(c.arg);
        ASSERT_NE(tray->getStartPopup(), nullptr) << c.arg;
        EXPECT_FLOAT_EQ(tray->getStartPopup()->getX(), c.x) << c.arg;
        EXPECT_EQ(popupBalloon()->getTipType(), c.tip) << c.arg;
    }
}

} // namespace
} // namespace Cuv
