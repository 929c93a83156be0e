// Tests of the ingredient button's thrown copy (the flight, its sounds, the argument forms and
// the refused ones) and of the display increase that waits for an animation.
#include "kitchen/IngredientButton.h"

#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "scene/Sprite.h"
#include "testing/IngredientButtonTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

class ButtonThrowTest : public Testing::IngredientButtonFixture
{
protected:
    void SetUp() override
    {
        IngredientButtonFixture::SetUp();
        run("throwDuration = 400");
        // The parent's global centre is (300, 100): a sprite at (200, 50) of 200 x 100.
        auto* holder = new Ovra::Sprite();
        holder->setImage(makeImage(1, 200, 100));
        holder->setX(200.0f);
        holder->setY(50.0f);
        parent = SmartPtr<Ovra::GameNode>(holder);
        button = makeButton();
        button->setImage(makeImage(3, 40, 20));
        button->setFrame(2);
        button->setAlpha(0.5f);
        button->setX(60.0f);
        button->setY(30.0f);
        button->setRotation(1.0f);
        button->setScale(0.5f);
    }

    // The copies thrown: the button's parent's or the node's children other than the button.
    static std::vector<Ovra::GameNode*> copiesUnder(Ovra::GameNode* node, const Ovra::GameNode* button)
    {
        std::vector<Ovra::GameNode*> found;
        for (Ovra::GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            if (child != button && !child->isObsolete())
                found.push_back(child);
        return found;
    }
};

TEST_F(ButtonThrowTest, ACopyFliesFromTheButtonArcingUpAndIsRemovedOnLanding)
{
    m_kit->takeCalls();
    const std::shared_ptr<Ovra::Modifier> last = button->throwCopy(0.0f, 0.0f, nullptr, false, nullptr);
    ASSERT_TRUE(last);
    EXPECT_TRUE(dynamic_cast<Ovra::ModifierObsolete*>(last.get()));
    EXPECT_TRUE(tree->findChild("Throw copy"));
    const std::vector<Ovra::GameNode*> copies = copiesUnder(parent.get(), button.get());
    ASSERT_EQ(copies.size(), 1u);
    auto* copy = dynamic_cast<SpriteExt*>(copies[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getAlpha(), 1.0f);
    EXPECT_EQ(copy->getCurrentFrame(), 0);
    // Centred on the button's picture, where it stood: from (80, 40) to (0, 0) less (300, 100).
    const PointF from{80.0f, 40.0f};
    const PointF to{-300.0f, -100.0f};
    EXPECT_FLOAT_EQ(copy->getX(), from.x);
    EXPECT_FLOAT_EQ(copy->getY(), from.y);

    stepTree(0);
    EXPECT_EQ(played(), std::vector<std::string>{"SOUND_FOOD_TO_TRAY"});
    stepTree(200);
    // Half way the arc stands 120 above the middle of the line.
    EXPECT_NEAR(copy->getX(), (from.x + to.x) / 2, 0.01);
    EXPECT_NEAR(copy->getY(), (from.y + to.y) / 2 - 120.0f, 0.01);
    EXPECT_EQ(played().size(), 1u);
    stepTree(200);
    EXPECT_EQ(played(), (std::vector<std::string>{"SOUND_FOOD_TO_TRAY", "SOUND_FOOD_ON_TRAY"}));
    EXPECT_FLOAT_EQ(copy->getRotation(), 0.0f);
    EXPECT_FLOAT_EQ(copy->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(copy->getScaleY(), 1.0f);
    EXPECT_TRUE(copy->isObsolete());
    // The button itself is as it was.
    EXPECT_EQ(button->getCurrentFrame(), 2);
    EXPECT_FLOAT_EQ(button->getAlpha(), 0.5f);
}

TEST_F(ButtonThrowTest, TheScriptFormsChooseTheNodeTheModifierThePointAndTheDirection)
{
    SmartPtr<Ovra::GameNode> target(new Ovra::GameNode());
    target->setX(500.0f);
    target->setY(400.0f);
    m_state->getGlobal("target") = target->getLuaObject();
    const std::shared_ptr<Ovra::ModifierGroup> after = tree->addGroup("after");
    m_state->getGlobal("after") = after->getLuaObject();

    // Under the node: from the button's place on the screen to (0, 0) less the node's place.
    run("last = b:throwCopy(target)");
    EXPECT_TRUE(eval("last ~= nil").toBool());
    ASSERT_EQ(copiesUnder(target.get(), nullptr).size(), 1u);
    Ovra::GameNode* underTarget = copiesUnder(target.get(), nullptr)[0];
    EXPECT_FLOAT_EQ(underTarget->getX(), 280.0f - 500.0f);
    EXPECT_FLOAT_EQ(underTarget->getY(), 90.0f - 400.0f);

    // After the modifier: its chain, no new group.
    const size_t groups = tree->getChildren().size();
    run("last = b:throwCopy(after)");
    EXPECT_TRUE(eval("last ~= nil").toBool());
    EXPECT_EQ(tree->getChildren().size(), groups);
    EXPECT_EQ(after->getContents().size(), 1);

    // The table form, reversed: the copy starts at the point and flies back to the button.
    run("last = b:throwCopy({ 310, 140, target, true })");
    ASSERT_EQ(copiesUnder(target.get(), nullptr).size(), 2u);
    Ovra::GameNode* reversed = copiesUnder(target.get(), nullptr)[1];
    EXPECT_FLOAT_EQ(reversed->getX(), 310.0f - 500.0f);
    EXPECT_FLOAT_EQ(reversed->getY(), 140.0f - 400.0f);
    for (int frame = 0; frame < 30; ++frame)
        stepTree(20);
    EXPECT_TRUE(reversed->isObsolete());

    // Entries of the wrong type fall back to their defaults; so do values that are no table.
    for (const char* argument : {"{ 'x', 5, 7, 1, 'm' }", "nil", "3", "'tray'"}) {
        const size_t before = copiesUnder(parent.get(), button.get()).size();
        run((std::string("last = b:throwCopy(") + argument + ")").c_str());
        EXPECT_TRUE(eval("last ~= nil").toBool()) << argument;
        EXPECT_EQ(copiesUnder(parent.get(), button.get()).size(), before + 1) << argument;
    }
    run("target = nil; after = nil; last = nil");
}

TEST_F(ButtonThrowTest, WithoutAParentOrAModifierTheCallsAreRefused)
{
    SmartPtr<IngredientButton> loose(new IngredientButton());
    m_state->getGlobal("loose") = loose->getLuaObject();
    EXPECT_EQ(loose->throwCopy(0.0f, 0.0f, nullptr, false, nullptr), nullptr);
    EXPECT_TRUE(eval("loose:throwCopy() == nil").toBool());
    EXPECT_TRUE(eval("loose:throwCopy({ 1, 2 }) == nil").toBool());
    EXPECT_FALSE(tree->findChild("Throw copy")) << "no group made for nothing";
    // A loose button can still throw under a node it is given.
    EXPECT_TRUE(eval("loose:throwCopy(b) ~= nil").toBool());

    EXPECT_EQ(button->animateIncDisplayStock(1, nullptr), nullptr);
    EXPECT_TRUE(eval("b:animateIncDisplayStock(1) == nil").toBool());
    EXPECT_TRUE(eval("b:animateIncDisplayStock(1, 'later') == nil").toBool());
    EXPECT_EQ(button->getStock().displayed, 0);
    run("loose = nil");
}

TEST_F(ButtonThrowTest, TheDisplayRisesOnceWhenTheAnimationReachesTheStep)
{
    run("b.maxStock = 9; b:incStock(2)");
    takeCalls();
    const std::shared_ptr<Ovra::ModifierGroup> group = tree->addGroup("stock");
    const std::shared_ptr<Ovra::Modifier> delay = group->add(Ovra::makeModifierDelay(100));
    m_state->getGlobal("delay") = delay->getLuaObject();
    run("step = b:animateIncDisplayStock(2, delay)");
    EXPECT_TRUE(eval("step ~= nil").toBool());
    stepTree(60);
    EXPECT_EQ(button->getStock().displayed, 0);
    stepTree(60);
    EXPECT_EQ(button->getStock().displayed, 2);
    EXPECT_TRUE(button->getStock().pending.empty());
    EXPECT_EQ(takeCalls(), "display 2");
    stepTree(60);
    EXPECT_EQ(button->getStock().displayed, 2);
    run("delay = nil; step = nil");
}

} // namespace
} // namespace Cuv
