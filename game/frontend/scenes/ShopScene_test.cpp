// Tests of the shop: its build from the Lua tables, the purchase and its animation, gifts, the
// price tags and the commands.
#include "frontend/scenes/ShopScene.h"

#include "app/DataManager.h"
#include "frontend/scenes/ShopItem.h"
#include "input/InputMessages.h"
#include "media/ParticleEffect.h"
#include "modifiers/AnimTree.h"
#include "testing/ShopTesting.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

// The tests rely on a player in room 1 with money 1000: item 1 is affordable, item 2 costs exactly
// that, and items 4 to 6 each have a reason not to be sold at first.
class ShopSceneTest : public Testing::ShopFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, because run() needs its Lua state and the script writes into its
        // "texts" table.
        ShopFixture::SetUp();
        // Item 1 costs 100, item 2 costs 1000, 3 has a description, 4 has a gift of episode 2,
        // 5 has no price and 6 no group.
        run("shopInfo = { { { x = 10, y = 20 }, { 30, 40 }, { x = 50, y = 60 },\n"
            "  { x = 70, y = 80, unlockWithEpisode = 2, gift = { class = 'Sprite', name = 'gift' } },\n"
            "  {}, {} } }\n"
            "shopDesc = { { { price = 100, upgradeGroup = 'chairs' }, { price = 1000, upgradeGroup = "
            "'tables' },\n"
            "  { price = 100, upgradeGroup = 'lamps' }, { price = 100, upgradeGroup = 'plants' },\n"
            "  { upgradeGroup = 'floor' }, { price = 100 } } }\n"
            "texts.SHOP_ROOM1_ITEM1_Title = 'Chairs'\n"
            "texts.SHOP_ROOM1_ITEM3_Description = 'Bright lamps'\n");
    }
    void TearDown() override
    {
        // The scene is released while the fixture's manager and player still exist.
        shop = nullptr;
        ShopFixture::TearDown();
    }

    // Makes the shop the current scene and shows it.
    ShopScene* open(bool back = false)
    {
        shop = Ovra::SmartPtr<ShopScene>(
            dynamic_cast<ShopScene*>(manager->createScene("shop", Ovra::utf8string())));
        EXPECT_TRUE(shop);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure gives null
        // and the callers assert on that.
        if (!shop)
            return nullptr;
        // Called before the scene is shown, which tests that onInitialize() applies the remembered
        // flag.
        if (back)
            shop->showBackButton();
        manager->gotoScene(Ovra::SmartPtr<Ovra::Scene>(shop.get()));
        // The scene is shown during this frame; the items and the checkbook can be read after it.
        m_runner->frame();
        // Drops the sounds of the opening, so that a test sees only those it causes itself.
        takeSounds();
        return shop.get();
    }
    // k is 1-based as in buy(), the vector 0-based. There is no range check, so open() must have
    // succeeded.
    ShopItem* item(int k) const { return shop->getItems()[k - 1]; }
    std::string shown() const { return shop->getCheckbook()->getMoneyLabel()->getText().bytes(); }
    // Clicks item k's buy button as its handler does.
    void click(int k)
    {
        // Calls the bound handler directly, whether or not the button is enabled. Items that are
        // bought or not for sale at the build get no handler and fail the assertion.
        Ovra::LuaVar handler = item(k)->getBuyButton()->getCommandCallback().toLuaVar();
        ASSERT_TRUE(handler.isCallable()) << k;
        handler.call();
    }

    Ovra::SmartPtr<ShopScene> shop;
};

TEST_F(ShopSceneTest, BuildsSixItemsFromTheTablesAndTheCheckbook)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(shop->getRoom(), 1);
    ASSERT_EQ(shop->getItems().size(), 6);
    EXPECT_EQ(item(1)->getLocation(), (Ovra::PointF{10.0f, 20.0f}));
    // Item 2 gives its point by index instead of by name; both forms must work.
    EXPECT_EQ(item(2)->getLocation(), (Ovra::PointF{30.0f, 40.0f}));
    EXPECT_EQ(item(1)->getPrice(), 100);
    EXPECT_EQ(item(1)->getUpgradeGroup(), "chairs");
    EXPECT_EQ(dynamic_cast<Ovra::Label*>(item(1)->findChild("title", true))->getText(), "Chairs");
    // A title missing from the texts shows as empty, not as its key.
    EXPECT_EQ(dynamic_cast<Ovra::Label*>(item(2)->findChild("title", true))->getText(), "");
    // Only the item with a description gets a tag filler.
    EXPECT_EQ(item(1)->getTagFiller(), nullptr);
    ASSERT_NE(item(3)->getTagFiller(), nullptr);
    EXPECT_EQ(item(3)->getTagFiller()->getName(), "padding");
    EXPECT_GT(item(3)->getExpandHeight(), 0.0f);
    ASSERT_TRUE(shop->getCheckbook());
    EXPECT_EQ(shown(), "1,000");
    // Money equal to the price still buys.
    EXPECT_TRUE(item(1)->getBuyButton()->isEnabled());
    EXPECT_TRUE(item(2)->getBuyButton()->isEnabled());
}

TEST_F(ShopSceneTest, TheFirstShowSwitchesToTheShopMusic)
{
    // The music has to exist before the scene is built, since build() fetches the stream.
    addMusic("MUSIC_CUVOLA");
    ASSERT_TRUE(open());
    const std::shared_ptr<Ovra::SoundStream> music = resources->getStream("MUSIC_CUVOLA:music");
    ASSERT_NE(music, nullptr);
    // During the fade the new music is still the incoming stream, afterwards the current one.
    // Either counts.
    EXPECT_EQ(sounds->getIncomingStream() ? sounds->getIncomingStream() : sounds->getCurrentStream(), music);
}

TEST_F(ShopSceneTest, BuyingWithTheExactMoneyLeavesNothingAndDisablesTheRest)
{
    ASSERT_TRUE(open());
    click(2);
    EXPECT_EQ(player().money, 0);
    EXPECT_EQ(player().upgrades["tables"].status["upgrade"], 1);
    EXPECT_EQ(player().upgrades["tables"].selection, "upgrade");
    // Both cost 100 and the money is now 0. Item 4 is left out because its gift hides the button,
    // items 5 and 6 because they are not for sale anyway.
    for (int k : {1, 3})
        EXPECT_FALSE(item(k)->getBuyButton()->isEnabled()) << k;
    // Long enough for the whole purchase: the check mark appears 150 + 1210 = 1360 ms after the
    // click.
    runMs(1500);
    EXPECT_EQ(shown(), "0");
    EXPECT_TRUE(item(2)->isBought());

    // On the next visit the item shows as bought at once.
    shop = nullptr;
    // Plenty of money, so a missing button on item 2 can only come from the recorded purchase.
    player().money = 5000;
    ASSERT_TRUE(open());
    EXPECT_TRUE(item(2)->isBought());
    EXPECT_FALSE(item(2)->getBuyButton()->isVisible());
    EXPECT_TRUE(item(1)->getBuyButton()->isEnabled());
}

TEST_F(ShopSceneTest, UnaffordableOrBoughtItemsAreNotSold)
{
    // One below the price of item 1. The refused purchase shows in the sum further down: 1000 -
    // 100 = 900 means that only the second call took money.
    player().money = 99;
    ASSERT_TRUE(open());
    EXPECT_FALSE(item(1)->getBuyButton()->isEnabled());
    shop->buy(1);
    player().money = 1000;
    shop->refreshItems();
    shop->buy(1);
    EXPECT_EQ(player().money, 900);
    takeSounds();
    runMs(1500);
    EXPECT_FALSE(takeSounds().empty());
    // Already bought, then below and above the valid range of 1 to 6. All three must leave money
    // and sounds alone.
    shop->buy(1);
    shop->buy(0);
    shop->buy(7);
    runMs(1500);
    EXPECT_EQ(player().money, 900);
    EXPECT_TRUE(takeSounds().empty());
}

TEST_F(ShopSceneTest, ItemsWithoutPriceOrGroupAreNeverForSale)
{
    ASSERT_TRUE(open());
    // Counted before the loop below, because buy() logs a message with the same beginning and
    // would raise the count to 2.
    EXPECT_EQ(countLogged("room 1 item 5 has no price or no upgrade group"), 1);
    EXPECT_EQ(countLogged("room 1 item 6 has no price or no upgrade group"), 1);
    for (int k : {5, 6}) {
        EXPECT_FALSE(item(k)->getBuyButton()->isEnabled()) << k;
        shop->buy(k);
    }
    EXPECT_EQ(player().money, 1000);
    // Looking up the empty group with [] would have added it, so its absence shows that item 6 was
    // skipped before the lookup.
    EXPECT_EQ(player().upgrades.count(""), 0u);
    EXPECT_EQ(player().upgrades["floor"].status["upgrade"], 0);
    runMs(500);
    EXPECT_TRUE(takeSounds().empty());
}

TEST_F(ShopSceneTest, AGiftOfEpisodeTwoOpensOnceWhenTheEpisodeIsReached)
{
    // Shift 3 is the first to reach episode 2; the next test shows that the gift stays at shift 2.
    player().unlockedShift = 3;
    ASSERT_TRUE(open());
    // The item lets go of its gift as soon as the opening starts. The node itself stays among the
    // children until the animation has ended, which is checked after 2500 ms.
    EXPECT_EQ(item(4)->getGift(), nullptr);
    EXPECT_TRUE(player().hasSeenShopUnlockAnimation);
    EXPECT_TRUE(shop->getModifierRoot()->findChild("AnimGiftOpen_item"));
    EXPECT_TRUE(item(4)->getBuyButton()->isEnabled());
    runMs(2500);
    EXPECT_FALSE(item(4)->findChild("gift", true));

    // Seen: gone at once on the next visit, without the opening.
    shop = nullptr;
    // The same player is used again, so the flag set by the first visit makes this one skip the
    // animation.
    ASSERT_TRUE(open());
    EXPECT_EQ(item(4)->getGift(), nullptr);
    EXPECT_FALSE(shop->getModifierRoot()->findChild("AnimGiftOpen_item"));
    EXPECT_TRUE(item(4)->getBuyButton()->isEnabled());
}

TEST_F(ShopSceneTest, AGiftStaysWhileItsEpisodeIsNotReached)
{
    struct Case
    {
        int episode;
        int unlockedShift;
    };
    // Shift 2 is one short of episode 2, and shift 4 is not enough for episode 3.
    for (const Case c : {Case{2, 2}, Case{3, 4}}) {
        // Changed before open(), because the tables are read only while the shop is being built.
        run(("shopInfo[1][4].unlockWithEpisode = " + std::to_string(c.episode)).c_str());
        player().unlockedShift = c.unlockedShift;
        ASSERT_TRUE(open());
        ASSERT_NE(item(4)->getGift(), nullptr) << c.episode;
        EXPECT_TRUE(item(4)->getGift()->isVisible());
        EXPECT_FALSE(item(4)->getBuyButton()->isVisible());
        EXPECT_FALSE(item(4)->getBuyButton()->isEnabled());
        // The flag must stay unset here, or the opening would be skipped once the episode is
        // reached.
        EXPECT_FALSE(player().hasSeenShopUnlockAnimation);
        shop = nullptr;
    }
}

TEST_F(ShopSceneTest, PriceTagsOpenUnderTheMouseAndReverseWithTheShareLeft)
{
    ASSERT_TRUE(open());
    Ovra::MouseMessageData inside;
    inside.x = item(3)->getScreenLocation().x + 1;
    inside.y = item(3)->getScreenLocation().y + 1;
    Ovra::MouseMessageData outside;
    outside.x = 1000;
    outside.y = 1000;
    // Item 1 has no description: nothing happens on it.
    Ovra::MouseMessageData onFirst;
    onFirst.x = item(1)->getScreenLocation().x + 1;
    onFirst.y = item(1)->getScreenLocation().y + 1;
    shop->onMouseMoved(&onFirst);
    EXPECT_FALSE(item(1)->isHovered());

    const float height = item(3)->getExpandHeight();
    shop->onMouseMoved(&inside);
    EXPECT_TRUE(item(3)->isHovered());
    runMs(100);
    const float halfway = item(3)->getPriceTop()->getY();
    // 100 of the 200 ms should bring the top about half way. The tolerance of a fifth leaves room
    // for frame steps.
    EXPECT_NEAR(halfway, -height / 2, height / 5);
    shop->onMouseMoved(&outside);
    EXPECT_FALSE(item(3)->isHovered());
    // Back down in the share of 200 ms that its way takes.
    runMs(static_cast<int>(-halfway / height * 200) + 20);
    // From half way the wait is 0.5 * 200 + 20 = 120 ms. A way back that took the full 200 ms
    // regardless of distance would still be moving now.
    EXPECT_FLOAT_EQ(item(3)->getPriceTop()->getY(), 0.0f);

    shop->onMouseMoved(&inside);
    runMs(250);
    // Up is negative, so a fully open top stands at minus the height.
    EXPECT_FLOAT_EQ(item(3)->getPriceTop()->getY(), -height);
    // The opened band is as wide as the tag, so the description reads on it; the description
    // stands in the band, above the tag.
    const Ovra::Sprite* filler = item(3)->getTagFiller();
    ASSERT_GT(filler->getWidth(), 0.0f);
    // getWidth() is the width before scaling, so the width on the screen is its product with the
    // scale.
    EXPECT_FLOAT_EQ(filler->getWidth() * filler->getScaleX(), item(3)->getWidth());
    const auto* description = dynamic_cast<const Ovra::Label*>(item(3)->findChild("item_description", true));
    ASSERT_TRUE(description);
    EXPECT_GE(description->getY(), -height);
    EXPECT_LE(description->getY() + description->getHeight(), 0.0f);
    // "close_items" from another item collapses this one; the sender is left alone.
    shop->handleCommand("close_items", item(1));
    runMs(250);
    EXPECT_FLOAT_EQ(item(3)->getPriceTop()->getY(), 0.0f);
    item(3)->expand();
    runMs(250);
    shop->handleCommand("close_items", item(3));
    runMs(250);
    // Item 3 was the sender this time, so its tag is still fully open after the 250 ms in which it
    // would have closed.
    EXPECT_FLOAT_EQ(item(3)->getPriceTop()->getY(), -height);
}

TEST_F(ShopSceneTest, ATagWithoutHeightOpensAtOnce)
{
    ASSERT_TRUE(open());
    // An item without description has no height to travel: no division by it.
    item(1)->expand();
    item(1)->collapse();
    m_runner->frame();
    // Dividing the distance 0 by the height 0 would give NaN, which does not compare equal to 0.
    EXPECT_FLOAT_EQ(item(1)->getPriceTop()->getY(), 0.0f);
}

TEST_F(ShopSceneTest, ContinueGoesToTheCalendar)
{
    for (bool back : {false, true}) {
        ASSERT_TRUE(open(back));
        EXPECT_EQ(shop->isBackButtonShown(), back);
        Ovra::Button* button = dynamic_cast<Ovra::Button*>(shop->findChild("continue", true));
        ASSERT_NE(button, nullptr);
        // The test's button has no image of its own, so an image proves that the back look was
        // applied.
        EXPECT_EQ(button->getImage() != nullptr, back);
        shop->handleCommand("continue", button);
        // The change runs through a transition, so the calendar is the pending scene at this
        // moment, not yet the current one.
        ASSERT_TRUE(manager->getPendingScene()) << back;
        EXPECT_EQ(manager->getPendingScene()->getName(), "calendar");
        EXPECT_TRUE(manager->getTransition());
        m_runner->frames(3);
        shop = nullptr;
    }
}

TEST_F(ShopSceneTest, ThePurchaseRunsOnItsTimeline)
{
    ASSERT_TRUE(open());
    ShopItem* bought = item(1);
    // Own references to the coin and the trail, so both can still be read if the animation removes
    // them from the scene.
    const Ovra::SmartPtr<Ovra::Sprite> coin(bought->getCoin());
    const Ovra::SmartPtr<Ovra::ParticleEffect> trail(bought->getTrailEffect());
    shop->buy(1);
    // A second click while the coin flies buys nothing.
    shop->buy(1);
    EXPECT_EQ(player().money, 900);
    EXPECT_TRUE(coin->isVisible());
    EXPECT_FALSE(bought->getBuyButton()->isEnabled());
    EXPECT_FALSE(bought->getBoughtMarker()->isVisible());
    // The button fades for 150 ms; then the sound and the block.
    runMs(150);
    // takeSounds() also empties the list, so each later check sees only what was played since the
    // one before.
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"SOUND_COINSTOBAR"});
    EXPECT_FALSE(bought->getBuyButton()->isVisible());
    EXPECT_NEAR(coin->getX(), ShopItem::CoinStart.x, 1.0f);
    runMs(480);
    // 480 ms into the block the coin has grown to one and a half times its size; 400 ms later it
    // has shrunk to 0.3.
    EXPECT_FLOAT_EQ(coin->getScaleX(), 1.5f);
    runMs(400);
    EXPECT_NEAR(coin->getScaleX(), 0.3f, 0.01f);
    EXPECT_FALSE(trail->isEmitting());
    EXPECT_TRUE(bought->getBoughtEffect()->getRemoveWhenFinished());
    runMs(150);
    // 480 + 400 + 150 = 1030 ms into the block it is still silent. The sound comes in the next 10
    // ms, well before the mark itself.
    EXPECT_TRUE(takeSounds().empty());
    runMs(10);
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"sound_shop_checkmark"});
    EXPECT_FALSE(bought->getBoughtMarker()->isVisible());
    // The check mark 1210 ms after the block.
    runMs(160);
    // 1040 + 160 = 1200 ms into the block, so the mark must still be hidden. The last 10 ms reach
    // 1210.
    EXPECT_FALSE(bought->getBoughtMarker()->isVisible());
    runMs(10);
    EXPECT_TRUE(bought->getBoughtMarker()->isVisible());
}

} // namespace
} // namespace Cuv
