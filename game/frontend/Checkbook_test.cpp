// Tests of the checkbook: the grouped amount, the counting and the coin's flight.
#include "frontend/Checkbook.h"

#include "app/DataManager.h"
#include "modifiers/AnimTree.h"
#include "testing/ShopTesting.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

// Runs a checkbook made from its blueprint in a live scene, so that its modifiers advance with the
// frames. The scene is created through Lua, and the Lua global "a" refers to it until TearDown.
class CheckbookTest : public Testing::ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        // The scene change asked for above needs a frame before the new scene can be fetched as
        // the current one.
        m_runner->frame();
        scene = manager->getCurrentScene();
        ASSERT_NE(scene, nullptr);
        book = Ovra::SmartPtr<Checkbook>(
            dynamic_cast<Checkbook*>(players->dataManager()->createFromBlueprint("checkbook").get()));
        ASSERT_TRUE(book);
        scene->addChild(Ovra::SmartPtr<Ovra::GameNode>(book.get()));
    }
    void TearDown() override
    {
        // The checkbook and the Lua reference to the scene are let go before the base fixture
        // takes down what they depend on.
        book = nullptr;
        run("a = nil");
        ShopFixture::TearDown();
    }
    std::string shown() const { return book->getMoneyLabel()->getText().bytes(); }

    Ovra::Scene* scene = nullptr;
    Ovra::SmartPtr<Checkbook> book;
};

TEST_F(CheckbookTest, SetupShowsThePlayersMoney)
{
    EXPECT_EQ(book->getMoney(), 1000);
    EXPECT_EQ(shown(), "1,000");
}

TEST_F(CheckbookTest, AmountsAreGroupedWithTheLocalisedSymbol)
{
    struct Case
    {
        // Lua source, pasted into an assignment: a string needs its own quotes, while a bare nil
        // removes the text.
        const char* symbol; // nil: no text
        int amount;
        const char* text;
    };
    // The text with the three-byte characters is split into pieces because a hex escape in C++
    // takes in every hex digit after it: "\x82200" would be read as one escape.
    const Case cases[] = {
        {"','", 1200000, "1,200,000"},
        {"'_'", 1200000,
         "1\xE2\x80\x82"
         "200\xE2\x80\x82"
         "000"},
        {"nil", 1200000, "1200000"},
        {"','", 999, "999"},
        {"','", 1000, "1,000"},
        {"','", 0, "0"},
    };
    for (const Case& c : cases) {
        run(("texts.CTEXT_DIGIT_GROUPING_SYMBOL = " + std::string(c.symbol)).c_str());
        book->setMoney(c.amount);
        EXPECT_EQ(book->getMoney(), c.amount);
        EXPECT_EQ(shown(), c.text) << c.symbol << " " << c.amount;
    }
}

TEST_F(CheckbookTest, CountToRunsFromTheShownNumberOverOneSecond)
{
    book->countTo(250);
    EXPECT_EQ(book->getMoney(), 250);
    // Nothing has moved before the first frame, although getMoney already gives the new amount.
    EXPECT_EQ(shown(), "1,000");
    runMs(500);
    // Half of the way from 1000 to 250: 1000 - 750 / 2 = 625.
    EXPECT_EQ(shown(), "625");
    runMs(500);
    EXPECT_EQ(shown(), "250");
    // One more frame lets the finished group leave the modifier tree.
    m_runner->frame();
    EXPECT_FALSE(scene->getModifierRoot()->findChild("Checkbook money"));
}

TEST_F(CheckbookTest, CountingToTheShownAmountChangesNothing)
{
    book->countTo(1000);
    m_runner->frames(3);
    EXPECT_EQ(shown(), "1,000");
    EXPECT_FALSE(scene->getModifierRoot()->findChild("Checkbook money"));
}

TEST_F(CheckbookTest, WithoutMoneyLabelTheAmountIsKeptAndNothingIsWritten)
{
    run("blueprints.bare = { class = 'Checkbook', name = 'bare' }");
    Ovra::SmartPtr<Checkbook> bare(
        dynamic_cast<Checkbook*>(players->dataManager()->createFromBlueprint("bare").get()));
    ASSERT_TRUE(bare);
    scene->addChild(Ovra::SmartPtr<Ovra::GameNode>(bare.get()));
    EXPECT_EQ(bare->getMoney(), 1000);
    bare->setMoney(5);
    bare->countTo(7);
    bare->flyCoin(9, {0.0f, 0.0f});
    EXPECT_EQ(bare->getMoney(), 9);
    // Longer than the 880 ms to the end of the shrinking plus a second of counting, so the
    // flight's last step also runs without a label.
    runMs(2500);
    // The one message comes from setup; setting, counting and flying add none.
    EXPECT_EQ(countLogged("has no label \"money\""), 1);
}

TEST_F(CheckbookTest, FlyCoinCountsOnlyAfterTheCoinHasShrunk)
{
    book->flyCoin(1500, {400.0f, 300.0f});
    EXPECT_EQ(book->getMoney(), 1500);
    // Empties the record, so that the next check sees just the sounds of the following frame.
    takeSounds();
    m_runner->frame();
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"SOUND_COINSTOBAR"});
    // The sound starts the block; the counting waits 880 ms after it.
    runMs(860);
    EXPECT_EQ(shown(), "1,000");
    // 860 + 40 = 900 ms, past the 880 ms at which the counting is started.
    runMs(40);
    m_runner->frame();
    runMs(500);
    std::string text = shown();
    // Drops the grouping symbol so that the text can be read as a number: "1,250" becomes 1250,
    // the middle between 1000 and 1500.
    const int halfway = std::stoi(text.erase(1, 1));
    EXPECT_GT(halfway, 1200);
    EXPECT_LT(halfway, 1300);
    runMs(520);
    EXPECT_EQ(shown(), "1,500");
}

TEST_F(CheckbookTest, FlyCoinWithoutALiveCheckbookIsRefused)
{
    // Each used to reach the checkbook through a null pointer.
    run("local fly = getClass('Checkbook').flyCoin; pcall(fly, nil, 5, 1, 2); pcall(fly, 7, 5)");
    // A table with the class as its metatable finds the method but has no object behind it. pcall
    // catches the error, so the unchanged amount is what shows the refusal.
    run("local c = getClass('Checkbook'); pcall(c.flyCoin, setmetatable({}, c), 5)");
    EXPECT_EQ(book->getMoney(), 1000);
}

TEST_F(CheckbookTest, TheCoinFliesOnTheBentCurve)
{
    // Has to match the seed and the state of the game's generator when flyCoin draws its bend.
    Ovra::Random copy(7, 0);
    const float bend = static_cast<float>(copy.getInt(0, 200) - 800);
    const Ovra::PointF start{400.0f, 300.0f};
    book->flyCoin(1500, start);
    // Coin and trail come right after the checkbook.
    Ovra::GameNode* trail = book->getSibling();
    ASSERT_NE(trail, nullptr);
    // Held here: the purge lets go of it once it is obsolete.
    const Ovra::SmartPtr<Ovra::Sprite> coin(dynamic_cast<Ovra::Sprite*>(trail->getSibling()));
    ASSERT_NE(coin, nullptr);
    EXPECT_FLOAT_EQ(coin->getScaleX(), 0.0f);
    // The sound ends in the frame it starts, and the block starts with it.
    runMs(500);
    const Ovra::PointF middle{(start.x + Checkbook::CoinTarget.x) / 2,
                              (start.y + Checkbook::CoinTarget.y) / 2};
    EXPECT_NEAR(coin->getX(), middle.x, 2.0f);
    // At half time the control point weighs 2 * 0.5 * 0.5 = 0.5, hence half the bend: with -700
    // the coin is at 518.5 - 350 = 168.5.
    EXPECT_NEAR(coin->getY(), middle.y + bend / 2, 2.0f);
    runMs(500);
    // Shrunk and gone by now: the purge took it out.
    EXPECT_EQ(coin->getParent(), nullptr);
}

} // namespace
} // namespace Cuv
