// Tests of the tray's products: the commit with its script hooks, placement, the throw, the
// throwing a product away and delivering products. The hints are in customers/TrayHints_test.cpp.
#include "testing/TrayAnimationTesting.h"

#include "actors/Customer.h"
#include "saves/GameSettings.h"
#include "scene/Sprite.h"
#include "testing/PlayerTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

// Drives a tray through its Lua commit and through direct C++ calls, then checks the stack, the
// product containers, their animations and the sounds. A commit takes the first queued ingredient
// and then drops its task, so the order of queueing is the order on the stack. Lua globals steer
// the rest: throwDuration sets the length of a throw, and one such as hover decides whether a
// product counts as hit. Time moves by step(), whose milliseconds add up within a test.
// newSounds() hands over the sounds since its last call, so a bare call empties it beforehand.
class TrayProductsTest : public Testing::TrayAnimationFixture
{
protected:
    // Puts the first queued ingredient on the stack, as a script's commit does when the work
    // for it ends; then that work is over.
    bool commit(const char* point = "{ x = 40, y = 30 }")
    {
        // The point is pasted in as Lua source, so it has to be a table expression.
        const bool taken =
            eval((std::string("tray:commitIngredient(") + point + ", 'from script')").c_str()).toBool();
        // Dropped only after the commit, which finds its ingredient in the queued work. This also
        // runs when the commit was refused or nothing was queued.
        tasks->dropFirst();
        return taken;
    }
    // Queued work at a source giving the ingredient, whose table gets the Lua code ("src").
    Object* scriptedSource(const char* ingredient, const std::string& code)
    {
        // source() takes a Lua expression, hence the extra quotes around the name.
        Object* object = source(std::string("'") + ingredient + "'");
        // The global lives only while the code runs. Functions defined on "src" stay in the
        // object's own table, so the next source can reuse the name.
        m_state->getGlobal("src") = object->getLuaObject();
        run(code.c_str());
        m_state->getGlobal("src") = Ovra::LuaVar();
        tasks->addTask(workAt(object, hero.get()));
        return object;
    }
    std::vector<std::string> productNames() const
    {
        std::vector<std::string> names;
        for (const SmartPtr<Ovra::Sprite>& container : tray->getProducts())
            names.push_back(container->getName().bytes());
        return names;
    }
    Ovra::Sprite* productObject(int index) const
    {
        // The container holds the place on the tray and its first child is the product itself. The
        // index is not checked and must be below the product count.
        return dynamic_cast<Ovra::Sprite*>(tray->getProducts()[index]->getFirstChild());
    }
    // Makes the product object answer hit tests by the Lua global of that name.
    void hitBy(int index, const char* global)
    {
        // The function reads the global at each hit test, so a test can switch the hit on later.
        // Comparing with true makes an unset global a miss.
        m_state->getGlobal("p") = productObject(index)->getLuaObject();
        run((std::string("p.isInside = function(self, x, y) return ") + global + " == true end p = nil")
                .c_str());
    }
};

TEST_F(TrayProductsTest, ACommitGrowsTheStackAndEndsItWhereItNamesAProduct)
{
    struct Case
    {
        const char* desc;
        std::vector<const char*> stack;
        std::vector<const char*> queued;
        bool answer;
        std::string stackAfter;
        std::vector<std::string> products;
    };
    // In the first row "#a" lies on the stack and "#b" is queued: together they are the product
    // "#a#b", so it goes to the tray and the stack empties. "#x#y" empties the stack too and
    // answers true, but leaves no product. In the last row "#q" stays queued and does not hold
    // "#a#b#c" back.
    const Case cases[] = {
        {"a product for the tray", {"#a"}, {"#b"}, true, "", {"#a#b"}},
        {"a product the tray may not hold", {"#x"}, {"#y"}, true, "", {}},
        {"the start of a product", {}, {"#a"}, true, "#a", {}},
        {"nothing projected", {}, {}, false, "", {}},
        {"nothing beyond the stack", {"#a"}, {}, false, "#a", {}},
        {"a longer product, more queued", {"#a", "#b"}, {"#c", "#q"}, true, "", {"#a#b#c"}},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh tray, otherwise products and stack of the row before would count
        // in.
        restart();
        makeTray();
        for (const char* name : c.stack)
            tray->pushIngredient({name, nullptr});
        for (const char* name : c.queued)
            queue(name);
        newSounds();
        EXPECT_EQ(commit(), c.answer) << c.desc;
        EXPECT_EQ(tray->getCurrentIngredientsName(), c.stackAfter) << c.desc;
        EXPECT_EQ(productNames(), c.products) << c.desc;
        // The sound belongs to a product reaching the tray, not to the answer: the second and
        // third rows answer true in silence.
        EXPECT_EQ(newSounds(), c.products.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"SOUND_FOOD_TO_TRAY"})
            << c.desc;
    }
}

TEST_F(TrayProductsTest, ANameThatIsNoProductStaysOnTheStack)
{
    // With this as the only product "#a#b" is merely a start, so the second commit must not end
    // the stack.
    level->setProducts({{"#a#b#c", true}});
    queue("#a");
    queue("#b");
    EXPECT_TRUE(commit());
    EXPECT_TRUE(commit());
    EXPECT_EQ(tray->getCurrentIngredientsName(), "#a#b");
    EXPECT_TRUE(tray->getProducts().empty());
    // Both tasks are gone by now, so the slot shows the stack itself and not queued work.
    EXPECT_EQ(tray->getQueueSlots().front()->getName(), "#a#b");
}

TEST_F(TrayProductsTest, TheLastOnCommitDecidesAndANilOneLeavesTheDefault)
{
    struct Case
    {
        const char* second;
        std::vector<std::string> products;
        std::string stackAfter;
    };
    // The first answers true whenever it is not the last asked; only the last answer counts.
    const Case cases[] = {
        {"nil", {"#a#b"}, ""},
        {"true", {}, ""},
        {"false", {}, "#a#b"},
    };
    for (const Case& c : cases) {
        restart();
        makeTray();
        run("calls = {}");
        // For its own commit this source is the last one asked and answers false, which keeps "#a"
        // on the stack. For the second commit it answers true, which would end the stack if it
        // counted.
        scriptedSource(
            "#a",
            "function src:onCommit(name, x, y, last) "
            "calls[#calls + 1] = table.concat({ name, x, y, tostring(last) }, ' ') return not last end");
        scriptedSource("#b",
                       std::string("function src:onCommit(name, x, y, last) "
                                   "calls[#calls + 1] = table.concat({ name, x, y, tostring(last) }, ' ') "
                                   "return ") +
                           c.second + " end");
        EXPECT_TRUE(commit());
        EXPECT_TRUE(commit());
        EXPECT_EQ(productNames(), c.products) << c.second;
        EXPECT_EQ(tray->getCurrentIngredientsName(), c.stackAfter) << c.second;
        // The first commit asks the first source, the second both, the last marked.
        EXPECT_EQ(eval("table.concat(calls, ', ')").toString(),
                  "#a 40 30 true, #a#b 40 30 false, #a#b 40 30 true")
            << c.second;
    }
    run("calls = nil");
}

TEST_F(TrayProductsTest, EachProductRenameSeesTheOneBefore)
{
    // Appending shows in which order the renames run: the second commit starts from "#a#b", this
    // source makes it "#a#b#c", and the next source must see that.
    scriptedSource("#a", "function src:getProductToCommit(name) return name .. '#c' end");
    // An onCommit that is false instead of a function does not stop the commit.
    scriptedSource("#b", "function src:getProductToCommit(name) seen = name return name end "
                         "src.onCommit = false");
    EXPECT_TRUE(commit());
    // A stack of one is renamed too: "#a#c" is nothing, so the stack stays.
    EXPECT_TRUE(tray->getProducts().empty());
    EXPECT_TRUE(commit());
    EXPECT_EQ(eval("seen").toString(), "#a#b#c");
    EXPECT_EQ(productNames(), std::vector<std::string>{"#a#b#c"});
    run("seen = nil");
}

TEST_F(TrayProductsTest, ProductsTakeThePlacesAfterTheLastAlsoBeyondAFullTray)
{
    // Starts at a value other than 0 so that the reset by addProduct shows.
    tray->setCustomerChainCount(4);
    for (int i = 0; i < 4; ++i)
        tray->addProduct("#a#b", Ovra::LuaVar());
    EXPECT_EQ(tray->getCustomerChainCount(), 0);
    EXPECT_TRUE(tray->isFull());
    ASSERT_EQ(tray->getProducts().size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Places are 60 apart, so the four products stand at 0, 60, 120 and 180.
        EXPECT_FLOAT_EQ(tray->getProducts()[i]->getX(), 60.0f * static_cast<float>(i)) << i;
        EXPECT_EQ(tray->getProducts()[i]->getTag(), Tray::TagRemovable);
        EXPECT_EQ(tray->getProducts()[i]->getParent(), icons.get());
    }
    // The products stand in front of the queued slots, in their own order.
    Ovra::GameNode* child = icons->getFirstChild();
    // Ends at the first child that is no queued slot, or at null when there is none.
    while (child && child->getTag() == Tray::TagQueueSlot)
        child = child->getSibling();
    // Children and products are walked side by side. A missing child turns into null, so the
    // comparison fails instead of the walk crashing.
    for (const SmartPtr<Ovra::Sprite>& product : tray->getProducts()) {
        EXPECT_EQ(child, product.get());
        child = child ? child->getSibling() : nullptr;
    }
}

TEST_F(TrayProductsTest, TheThrowFliesInTheGuiLayerAndFlashesOnLanding)
{
    run("throwDuration = 500");
    queue("#a");
    queue("#b");
    // Leaves "#a" on the stack; its point plays no part in the throw checked below.
    commit();
    newSounds();
    commit("{ x = 10, y = 20 }");
    ASSERT_EQ(tray->getProducts().size(), 1);
    Ovra::Sprite* product = productObject(0);
    // The product already stands on the tray, half transparent, while its flyer is still under
    // way.
    EXPECT_FLOAT_EQ(product->getAlpha(), 0.5f);
    ASSERT_NE(gui->getLastChild(), nullptr);
    auto* flyer = dynamic_cast<Ovra::Sprite*>(gui->getLastChild());
    ASSERT_NE(flyer, nullptr);
    EXPECT_FLOAT_EQ(flyer->getX(), 10.0f);
    EXPECT_FLOAT_EQ(flyer->getY(), 20.0f);
    // The flash waits on the product from the start, invisible until the landing.
    auto* flash = dynamic_cast<Ovra::Sprite*>(product->getFirstChild());
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->getBlendMode(), 1);
    EXPECT_FLOAT_EQ(flash->getAlpha(), 0.0f);
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Commit ingredient"});
    EXPECT_EQ(newSounds(), std::vector<std::string>{"SOUND_FOOD_TO_TRAY"});

    // The throw waits 15 ms and flies 500, so it lands at 515 ms. At 510 it is still in the air,
    // and the next step passes the landing.
    step(510);
    EXPECT_FALSE(flyer->isObsolete());
    EXPECT_TRUE(newSounds().empty());
    step(10);
    // Landed where the product stands on the screen.
    EXPECT_TRUE(flyer->isObsolete());
    EXPECT_EQ(newSounds(), std::vector<std::string>{"SOUND_FOOD_ON_TRAY"});
    EXPECT_FLOAT_EQ(product->getAlpha(), 1.0f);
    // Two blinks of 100 ms up and 100 ms down from the landing at 515 ms.
    step(100);
    // Now at 620 ms, about 105 ms after the landing, the first blink is at or just past its top;
    // the tolerance covers that distance.
    EXPECT_NEAR(flash->getAlpha(), 1.0f, 0.11f);
    // Two blinks take 400 ms and end at 915 ms. This step reaches 900, the next one 920.
    step(280);
    EXPECT_FALSE(flash->isObsolete());
    step(20);
    EXPECT_TRUE(flash->isObsolete());
    run("throwDuration = nil");
}

TEST_F(TrayProductsTest, AFlyerEndsOnTheProductsScreenPlace)
{
    run("throwDuration = 0");
    queue("#a");
    queue("#b");
    commit();
    commit("{ x = 10, y = 20 }");
    auto* flyer = dynamic_cast<Ovra::Sprite*>(gui->getLastChild());
    ASSERT_NE(flyer, nullptr);
    // A zero throw lands in the frame after the 15 ms wait.
    step(20);
    // The flyer hangs in the GUI layer and not on the tray, so its position is compared with the
    // product's place on the screen.
    const Ovra::PointF place = tray->getProducts()[0]->getScreenLocation();
    EXPECT_FLOAT_EQ(flyer->getX(), place.x);
    EXPECT_FLOAT_EQ(flyer->getY(), place.y);
    EXPECT_TRUE(flyer->isObsolete());
    run("throwDuration = nil");
}

TEST_F(TrayProductsTest, AClickThrowsAwayOnlyTheFirstRemovableProductUnderIt)
{
    // The setting is looked up by the product's full name and has to exist before addProduct,
    // which gives the container its tag.
    run("level.productSettings = { ['#x#y'] = { canBeRemovedFromTray = false } }");
    level->setProducts({{"#a#b", true}, {"#x#y", true}});
    tray->addProduct("#x#y", Ovra::LuaVar());
    tray->addProduct("#a#b", Ovra::LuaVar());
    tray->addProduct("#a#b", Ovra::LuaVar());
    EXPECT_EQ(tray->getProducts()[0]->getTag(), Tray::TagFixed);
    // All three products answer the hit test, so only tag and order decide which one goes.
    for (int i = 0; i < 3; ++i)
        hitBy(i, "hover");
    run("hover = true");
    newSounds();
    EXPECT_TRUE(eval("tray:onClick()").toBool());
    const SmartPtr<Ovra::Sprite> kept = tray->getProducts()[0];
    // No mouse without an application: nothing was under it.
    EXPECT_EQ(tray->getProducts().size(), 3);
    // Index 0 is hit as well but is fixed, so the search goes on and takes index 1.
    EXPECT_TRUE(tray->removeProductAt(0, 0));
    ASSERT_EQ(tray->getProducts().size(), 2);
    EXPECT_EQ(tray->getProducts()[0], kept);
    EXPECT_EQ(newSounds(), std::vector<std::string>{"SOUND_REMOVE_FROM_TRAY"});
    // The fixed one never goes; the last removable one does.
    EXPECT_TRUE(tray->removeProductAt(0, 0));
    EXPECT_FALSE(tray->removeProductAt(0, 0));
    EXPECT_EQ(tray->getProducts().size(), 1);
    EXPECT_EQ(tray->getProducts()[0], kept);
    run("hover = nil; level.productSettings = nil");
}

TEST_F(TrayProductsTest, AThrownAwayProductGrowsFadesAndGoes)
{
    tray->addProduct("#a#b", Ovra::LuaVar());
    // Held here because the tray lets go of the container on removal, while its tag and end are
    // still checked.
    const SmartPtr<Ovra::Sprite> container = tray->getProducts()[0];
    auto* product = dynamic_cast<Object*>(container->getFirstChild());
    ASSERT_NE(product, nullptr);
    EXPECT_TRUE(product->isClickable());
    hitBy(0, "hover");
    run("hover = true");
    ASSERT_TRUE(tray->removeProductAt(0, 0));
    EXPECT_EQ(container->getTag(), Tray::TagLeaving);
    // A second click must not reach a product that is already leaving.
    EXPECT_FALSE(product->isClickable());
    // Without a "DELETE" picture the burst lasts one frame of 60 ms.
    ASSERT_NE(product->getSibling(), nullptr);
    // Half of the 60 ms: alpha is down to 0.5 and the scale up to 1.15. The next step reaches 70
    // ms, past the end.
    step(30);
    EXPECT_NEAR(product->getAlpha(), 0.5f, 0.01f);
    EXPECT_NEAR(product->getScaleX(), 1.15f, 0.01f);
    EXPECT_FALSE(container->isObsolete());
    step(40);
    EXPECT_TRUE(container->isObsolete());
    run("hover = nil");
}

TEST_F(TrayProductsTest, TheLevelMayTakeARemovalOver)
{
    // Answering true hands the container over to the script: the tray drops it from its products
    // but starts no sound and no animation, and leaves the tag as it was.
    run("function level:onRemoveProductFromTray(c) removed = c.name return true end");
    tray->addProduct("#a#b", Ovra::LuaVar());
    const SmartPtr<Ovra::Sprite> container = tray->getProducts()[0];
    hitBy(0, "hover");
    run("hover = true");
    newSounds();
    EXPECT_TRUE(tray->removeProductAt(0, 0));
    EXPECT_TRUE(tray->getProducts().empty());
    EXPECT_EQ(container->getTag(), Tray::TagRemovable);
    EXPECT_EQ(eval("removed").toString(), "#a#b");
    EXPECT_TRUE(newSounds().empty());
    // Far longer than the usual removal takes, so a hidden animation would have ended the
    // container by now.
    step(500);
    EXPECT_FALSE(container->isObsolete());
    run("hover = nil; removed = nil; level.onRemoveProductFromTray = nil");
}

TEST_F(TrayProductsTest, WithoutATargetAProductShrinksAway)
{
    tray->addProduct("#a#b", Ovra::LuaVar());
    const SmartPtr<Ovra::Sprite> container = tray->getProducts()[0];
    Ovra::Sprite* product = productObject(0);
    tray->removeProductsToTarget({container}, nullptr);
    EXPECT_TRUE(tray->getProducts().empty());
    EXPECT_EQ(container->getTag(), Tray::TagLeaving);
    // Shrinking takes 240 ms, so the scale is 0.5 after 120, and the second step lands exactly on
    // the end.
    step(120);
    EXPECT_NEAR(product->getScaleX(), 0.5f, 0.01f);
    EXPECT_FALSE(container->isObsolete());
    step(120);
    EXPECT_TRUE(container->isObsolete());
}

TEST_F(TrayProductsTest, ADeliveryFliesToTheTargetAndFadesOverItsLast240Ms)
{
    struct Case
    {
        const char* throwDuration;
        int fadeFrom;
        int goneAt;
    };
    // A throw shorter than the fade fades from the start, for the fade's whole length.
    const Case cases[] = {{"500", 260, 500}, {"100", 0, 240}, {"0", 0, 240}, {"nil", 0, 240}};
    SmartPtr<Ovra::Sprite> target(new Ovra::Sprite());
    target->setLocation(700.0f, 300.0f);
    level->addChild(target);
    for (const Case& c : cases) {
        run((std::string("throwDuration = ") + c.throwDuration).c_str());
        tray->addProduct("#a#b", Ovra::LuaVar());
        const SmartPtr<Ovra::Sprite> container = tray->getProducts()[0];
        // The delivery moves the product out of its container into another parent, so it can't be
        // found through the container afterwards and is held here.
        const SmartPtr<Ovra::Sprite> product(productObject(0));
        tray->removeProductsToTarget({container}, target.get());
        EXPECT_TRUE(tray->getProducts().empty());
        EXPECT_EQ(product->getParent(), top.get()) << c.throwDuration;
        int t = 0;
        // Stops one step short of the end: for 500 the loop covers 490 ms, and the step after it
        // must finish the delivery.
        for (; t < c.goneAt - 10; t += 10) {
            step(10);
            // The step has already run, so the time is t + 10. At 260 alpha is still 1, at 270 it
            // must be lower.
            if (t + 10 <= c.fadeFrom)
                EXPECT_FLOAT_EQ(product->getAlpha(), 1.0f) << c.throwDuration << " at " << t + 10;
            else
                EXPECT_LT(product->getAlpha(), 1.0f) << c.throwDuration << " at " << t + 10;
            EXPECT_FALSE(container->isObsolete()) << c.throwDuration << " at " << t + 10;
        }
        step(10);
        EXPECT_TRUE(product->isObsolete()) << c.throwDuration;
        EXPECT_TRUE(container->isObsolete()) << c.throwDuration;
        // It reached the target.
        EXPECT_NEAR(product->getScreenLocation().x, 700.0f, 0.5f) << c.throwDuration;
        EXPECT_NEAR(product->getScreenLocation().y, 300.0f, 0.5f) << c.throwDuration;
        // Takes the finished nodes out of the tree before the next row starts.
        Ovra::GameNode::purgeObsolete(level.get());
    }
    run("throwDuration = nil");
}

} // namespace
} // namespace Cuv
