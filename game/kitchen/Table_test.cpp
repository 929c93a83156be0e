// Tests of the table's plate state, group and play flag as scripts see them.
#include "kitchen/Table.h"

#include "customers/CustomerGroup.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

class TableTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Table::registerLuaClass(m_state.get());
        table = Ovra::SmartPtr<Table>(new Table());
        m_state->getGlobal("t") = table->getLuaObject();
    }
    void TearDown() override
    {
        table = nullptr;
        ClassBridgeFixture::TearDown();
    }

    Ovra::SmartPtr<Table> table;
};

TEST_F(TableTest, PlateStateByNameOnlyForTheThreeStates)
{
    EXPECT_EQ(eval("t.plateState").toString(), Ovra::utf8string("empty"));
    struct Case
    {
        const char* written;
        int state;
    };
    const Case cases[] = {{"'dirty'", 2}, {"'full'", 1}, {"'clean'", 1}, {"2", 1}, {"'empty'", 0}};
    for (const Case& c : cases) {
        run((std::string("t.plateState = ") + c.written).c_str());
        EXPECT_EQ(table->getPlateState(), c.state) << c.written;
    }
    table->updatePlate(7);
    EXPECT_EQ(table->getPlateState(), 0);
    EXPECT_TRUE(table->isClean());
}

TEST_F(TableTest, TheGroupHoldsTheTableWhileItLives)
{
    EXPECT_FALSE(eval("t.isOccupied").toBool());
    EXPECT_TRUE(eval("t.group == nil").toBool());
    Ovra::SmartPtr<CustomerGroup> group(new CustomerGroup());
    table->setGroup(group.get());
    EXPECT_TRUE(eval("t.isOccupied").toBool());
    EXPECT_EQ(table->getGroup(), group.get());
    group = nullptr;
    EXPECT_FALSE(table->isOccupied());
    EXPECT_EQ(table->getGroup(), nullptr);
}

TEST_F(TableTest, PlayFlagIsWritableAndTheChairCountIsNot)
{
    EXPECT_TRUE(eval("t.usedInGameplay").toBool());
    run("t.usedInGameplay = false");
    EXPECT_FALSE(table->getUsedInGameplay());
    table->setNumChairs(4);
    EXPECT_EQ(eval("t.numChairs").toNumber(), 4);
    // The refused write is reported, not raised.
    ::testing::internal::CaptureStdout();
    run("t.numChairs = 2");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(table->getNumChairs(), 4);
}

} // namespace
} // namespace Cuv
