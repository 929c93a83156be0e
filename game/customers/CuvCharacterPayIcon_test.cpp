// Tests of the game character's pay icon, the customers' balloon: a character without a
// group gets the best one.
#include "actors/CuvCharacter.h"

#include "customers/CustomerGroup.h"
#include "customers/OrderBalloon.h"
#include "testing/CuvCharacterTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

class CuvCharacterPayIconTest : public Testing::CuvCharacterFixture
{
protected:
    void SetUp() override
    {
        CuvCharacterFixture::SetUp();
        // Registering the group's class gives the characters their pay icon.
        CustomerGroup::registerLuaClass(m_state.get());
    }
};

TEST_F(CuvCharacterPayIconTest, ACharacterWithoutGroupGetsTheBestPayIcon)
{
    // Not a customer: a counter icon at mood 4, one slot.
    run("c:createPayIcon()");
    auto* icon = dynamic_cast<OrderBalloon*>(character->getOverhead().get());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getSlots().size(), 1);
    EXPECT_EQ(icon->getMarginX(), 48);
    EXPECT_EQ(icon->getMarginY(), 32);
}

} // namespace
} // namespace Cuv
