// GameStatistics: loading, saving and merging the counters and the run-only notes.
#include "player/GameStatistics.h"

#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::LuaVar;

class GameStatisticsTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the registration needs the Lua state in m_state.
        ClassBridgeFixture::SetUp();
        GameStatistics::registerLuaClass(m_state.get());
    }
    void TearDown() override
    {
        // The global still refers to the Lua object of a GameStatistics that was local to the test
        // body and is already destroyed, so it is cleared while the state can still run code.
        run("g = nil");
        ClassBridgeFixture::TearDown();
    }
};

TEST_F(GameStatisticsTest, TheSavedCountersRoundTripAndTheRunOnlyOnesDoNot)
{
    GameStatistics stats;
    m_state->getGlobal("g") = stats.getLuaObject();
    // The chain goes 1, 2, 0, 1, so the expected 1 shows that the reset took effect between the
    // counts. The burned and register counts each go from 0 to 1.
    run("g:incComboCheckoutChain(); g:incComboCheckoutChain(); g:resetComboCheckoutChain();"
        "g:incComboCheckoutChain(); g:incNrProductsBurned(); g:incTimesRegisterUsed()");
    EXPECT_EQ(stats.comboCheckoutChain, 1);
    stats.pixelsTraveled = 10.5f;
    stats.levelsCleanBeforeEnd = 2;
    stats.targetScoreChain = 3;
    stats.cheeseProductsServed = 4;
    stats.numTimesQuickBonus = 5;
    LuaVar table = LuaVar::newTable(m_state.get());
    stats.save(table);
    // Exactly six entries means neither comboCheckoutChain nor nrProductsBurned was written,
    // though both are 1 at this point.
    EXPECT_EQ(table.countEntries(), 6);
    GameStatistics loaded;
    loaded.setup(table);
    EXPECT_FLOAT_EQ(loaded.pixelsTraveled, 10.5f);
    EXPECT_EQ(loaded.timesRegisterUsed, 1);
    EXPECT_EQ(loaded.levelsCleanBeforeEnd, 2);
    EXPECT_EQ(loaded.targetScoreChain, 3);
    EXPECT_EQ(loaded.cheeseProductsServed, 4);
    EXPECT_EQ(loaded.numTimesQuickBonus, 5);
    EXPECT_EQ(loaded.comboCheckoutChain, 0) << "the chain is gone after a save";
    EXPECT_EQ(loaded.nrProductsBurned, 0);

    // Neither value is a number: the string '3' is not converted, and true does not count as 1.
    // The object keeps the 10.5 and 1 it loaded before.
    loaded.setup(eval("{pixelsTraveled = '3', timesRegisterUsed = true}"));
    EXPECT_FLOAT_EQ(loaded.pixelsTraveled, 10.5f);
    EXPECT_EQ(loaded.timesRegisterUsed, 1);
}

TEST_F(GameStatisticsTest, MergingTakesTheLargerOfEachSavedValue)
{
    // Each side leads somewhere: ours in pixelsTraveled, theirs in the other counters set here, so
    // copying either side whole would fail.
    GameStatistics ours, theirs;
    ours.pixelsTraveled = 5;
    theirs.pixelsTraveled = 2;
    ours.timesRegisterUsed = 1;
    theirs.timesRegisterUsed = 3;
    theirs.levelsCleanBeforeEnd = 4;
    theirs.numTimesQuickBonus = 6;
    theirs.comboCheckoutChain = 9;
    ours.merge(theirs);
    EXPECT_FLOAT_EQ(ours.pixelsTraveled, 5);
    EXPECT_EQ(ours.timesRegisterUsed, 3);
    EXPECT_EQ(ours.levelsCleanBeforeEnd, 4);
    EXPECT_EQ(ours.numTimesQuickBonus, 6);
    // Theirs had 9, but the chain is not a saved value, so merge leaves ours at 0.
    EXPECT_EQ(ours.comboCheckoutChain, 0);
}

TEST_F(GameStatisticsTest, DeliveredOrdersKeepTheTwoLatestGroups)
{
    GameStatistics stats;
    // Made-up addresses are enough, since the groups are only compared and never dereferenced.
    const Ovra::GameNode* a = reinterpret_cast<const Ovra::GameNode*>(0x10);
    const Ovra::GameNode* b = reinterpret_cast<const Ovra::GameNode*>(0x20);
    // The flag is set through the returned reference, straight into slot 1.
    stats.recordDeliveredOrder(a, {"soup"}).delivered = true;
    EXPECT_EQ(stats.deliveredOrders[1].group, a);
    EXPECT_EQ(stats.deliveredOrders[0].group, nullptr);
    stats.recordDeliveredOrder(b, {"tea", "cake"});
    EXPECT_EQ(stats.deliveredOrders[0].group, a);
    // The flag moved to the earlier slot together with its record.
    EXPECT_TRUE(stats.deliveredOrders[0].delivered);
    EXPECT_EQ(stats.deliveredOrders[1].products, (std::vector<Ovra::utf8string>{"tea", "cake"}));
    EXPECT_FALSE(stats.deliveredOrders[1].delivered);
    // The latest group again: nothing changes.
    stats.recordDeliveredOrder(b, {"pie"}).delivered = true;
    EXPECT_EQ(stats.deliveredOrders[1].products, (std::vector<Ovra::utf8string>{"tea", "cake"}));
    // The earlier group: the slots swap first, so the group's old record moves up.
    stats.recordDeliveredOrder(a, {"pie"});
    // Before the call the slots were [a soup, b tea and cake]. The swap puts a's soup in slot 1,
    // from where it moves to slot 0 over b's record, and the pie takes slot 1. Both slots now
    // belong to a, and b is gone.
    EXPECT_EQ(stats.deliveredOrders[0].group, a);
    EXPECT_EQ(stats.deliveredOrders[0].products, (std::vector<Ovra::utf8string>{"soup"}));
    EXPECT_EQ(stats.deliveredOrders[1].group, a);
    EXPECT_EQ(stats.deliveredOrders[1].products, (std::vector<Ovra::utf8string>{"pie"}));

    stats.customerNames.insert("Ann");
    // With the 3 burned products below, the four shift counts add up to 9 before the reset, so the
    // sum of 0 checked afterwards comes from the reset.
    stats.groupsServed = stats.paymentsTaken = stats.trayItemsRemoved = 2;
    stats.nrProductsBurned = 3;
    stats.comboCheckoutChain = 4;
    stats.timesRegisterUsed = 5;
    stats.resetShiftCounters();
    EXPECT_TRUE(stats.customerNames.empty());
    EXPECT_EQ(stats.groupsServed + stats.paymentsTaken + stats.trayItemsRemoved + stats.nrProductsBurned, 0);
    EXPECT_EQ(stats.deliveredOrders[1].group, nullptr);
    // The chain runs across shifts and timesRegisterUsed is a saved total, so both must come
    // through the reset unchanged.
    EXPECT_EQ(stats.comboCheckoutChain, 4);
    EXPECT_EQ(stats.timesRegisterUsed, 5);
}

} // namespace
} // namespace Cuv
