// Tests of the flight to a node: the bent path in screen coordinates, a followed node that
// moves during the flight, the start taken from the client, flights without a followed node,
// and a client without a parent.
#include "modifiers/ModifierFollow.h"

#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace Ovra {
namespace {

class ModifierFollowTest : public Testing::ModifierFixture
{
protected:
    void SetUp() override
    {
        ModifierFixture::SetUp();
        for (SmartPtr<GameNode>* node : {&root, &parent, &target, &client})
            *node = new GameNode();
        root->adoptChild(parent.get());
        root->adoptChild(target.get());
        parent->adoptChild(client.get());
        parent->setLocation(10, 20);
        target->setLocation(100, 50);
    }
    // The nodes go before the Lua state is checked.
    void TearDown() override
    {
        for (SmartPtr<GameNode>* node : {&client, &target, &parent, &root})
            node->reset();
        ModifierFixture::TearDown();
    }

    SmartPtr<GameNode> root;
    SmartPtr<GameNode> parent;
    SmartPtr<GameNode> target;
    SmartPtr<GameNode> client;
};

TEST_F(ModifierFollowTest, FlightEndsOnTheFollowedNodesLastPositionPlusTheOffset)
{
    auto flight = makeModifierFollow(client, target.get(), PointF{10, 20}, PointF{0, -20}, PointF{5, 5},
                                     PointF{0, -20}, 100);
    EXPECT_TRUE(flight->isInGlobalSpace());
    m_tree->atEnd(flight);
    step(50);
    // S = (10, 10), E = (105, 45) on the screen, halfway between; written in the parent's
    // coordinates.
    EXPECT_FLOAT_EQ(client->getX(), 57.5f - 10.0f);
    EXPECT_FLOAT_EQ(client->getY(), 27.5f - 20.0f);
    target->setLocation(200, 80);
    step(50);
    EXPECT_TRUE(flight->isFinished());
    EXPECT_FLOAT_EQ(client->getX(), 205.0f - 10.0f);
    EXPECT_FLOAT_EQ(client->getY(), 85.0f - 20.0f);
}

TEST_F(ModifierFollowTest, StartFromTheClientsPlaceOnTheScreen)
{
    client->setLocation(20, 20);
    auto flight = std::make_shared<ModifierFollow>(target.get(), PointF{0, 0}, PointF{0, 0}, PointF{0, 0},
                                                   100, false, EasingStyle());
    flight->setClient(client);
    m_tree->atEnd(flight);
    step(50);
    EXPECT_FLOAT_EQ(flight->getOriginX(), 30.0f);
    EXPECT_FLOAT_EQ(flight->getOriginY(), 40.0f);
    EXPECT_FLOAT_EQ(client->getX(), 65.0f - 10.0f);
    EXPECT_FLOAT_EQ(client->getY(), 45.0f - 20.0f);
}

TEST_F(ModifierFollowTest, FollowedNodeGoneEndsOnTheOffsetAlone)
{
    SmartPtr<GameNode> followed(new GameNode());
    auto flight = makeModifierFollow(client, followed.get(), PointF{10, 20}, PointF{0, 0}, PointF{5, 5},
                                     PointF{0, 0}, 100);
    m_tree->atEnd(flight);
    followed.reset();
    step(100);
    EXPECT_FLOAT_EQ(client->getX(), 5.0f - 10.0f);
    EXPECT_FLOAT_EQ(client->getY(), 5.0f - 20.0f);
}

TEST_F(ModifierFollowTest, WithoutAFollowedNodeThePointsAreTheParentsOwn)
{
    // The particle trail's flight: x = 160 + 704 f, y = 440 - 130 f + 100 f^2.
    auto flight = makeModifierFollow(client, nullptr, PointF{160, 440}, PointF{0, -50}, PointF{864, 410},
                                     PointF{0, -50}, 100);
    EXPECT_FALSE(flight->isInGlobalSpace());
    m_tree->atEnd(flight);
    step(50);
    EXPECT_FLOAT_EQ(client->getX(), 512.0f);
    EXPECT_FLOAT_EQ(client->getY(), 400.0f);
    step(50);
    EXPECT_FLOAT_EQ(client->getX(), 864.0f);
    EXPECT_FLOAT_EQ(client->getY(), 410.0f);
}

TEST_F(ModifierFollowTest, ClientWithoutAParentIsNotWritten)
{
    SmartPtr<GameNode> loose(new GameNode());
    loose->setLocation(1, 2);
    auto flight =
        makeModifierFollow(loose, target.get(), PointF{0, 0}, PointF{0, 0}, PointF{0, 0}, PointF{0, 0}, 100);
    m_tree->atEnd(flight);
    step(50);
    step(50);
    EXPECT_TRUE(flight->isFinished());
    EXPECT_FLOAT_EQ(loose->getX(), 1.0f);
    EXPECT_FLOAT_EQ(loose->getY(), 2.0f);
}

} // namespace
} // namespace Ovra
