// Tests of the tray's hints about the ordering groups: a product offered to a guest who ordered
// something else, treats for the last ordering group, and when hints wait.
#include "testing/TrayAnimationTesting.h"

#include "actors/Customer.h"
#include "customers/CustomerGroup.h"
#include "customers/Order.h"
#include "customers/Step.h"
#include "saves/GameSettings.h"
#include "scene/Sprite.h"
#include "testing/PlayerTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

class TrayHintTest : public Testing::TrayAnimationFixture
{
protected:
    void SetUp() override
    {
        TrayAnimationFixture::SetUp();
        Customer::registerLuaClass(m_state.get());
        CustomerGroup::registerLuaClass(m_state.get());
        Order::registerLuaClass(m_state.get());
        players = std::make_unique<Testing::ScopedPlayerApp>();
        settings = std::make_shared<Ovra::GameSettings>(m_state.get(), "tray");
        players->setSettings(settings);
        level->setProducts({{"#a#b", true}, {"#treat", true}, {"#watercan", true}, {"#c#d", true}});
        level->setTray(tray);
        addNamedSound("SOUND_FLOATER_NEGATIVE_1");
    }
    void TearDown() override
    {
        groups.clear();
        customers.clear();
        orders.clear();
        players.reset();
        settings.reset();
        TrayAnimationFixture::TearDown();
    }
    // A group of two in the game layer ordering the names.
    Customer* orderingGroup(std::vector<const char*> wanted, const char* state = "Ordering")
    {
        SmartPtr<CustomerGroup> group(new CustomerGroup());
        for (int i = 0; i < 2; ++i) {
            SmartPtr<Customer> customer(new Customer());
            game->addChild(customer);
            group->addCustomer(customer.get());
            customers.push_back(customer);
        }
        group->setState(state);
        auto order = std::make_shared<Order>();
        order->addEmptyStep();
        for (const char* name : wanted)
            order->getCurrentStep()->addProduct(name);
        Ovra::LuaTableRef(group->getLuaObject(), "order") = order->getLuaObject();
        orders.push_back(order);
        groups.push_back(group);
        return group->getMain();
    }
    Ovra::Sprite* productObject(int index) const
    {
        return dynamic_cast<Ovra::Sprite*>(tray->getProducts()[index]->getFirstChild());
    }
    std::vector<std::string> hintIds() const
    {
        std::vector<std::string> ids;
        for (const auto& call : hintManager()->openCalls())
            ids.push_back(call.hintId.bytes());
        return ids;
    }

    std::unique_ptr<Testing::ScopedPlayerApp> players;
    std::shared_ptr<Ovra::GameSettings> settings;
    std::vector<SmartPtr<CustomerGroup>> groups;
    std::vector<SmartPtr<Customer>> customers;
    std::vector<std::shared_ptr<Order>> orders;
};

// The wrong item is told of when it is offered to a guest who ordered something else, not when
// it reaches the tray: made before anybody has ordered (the guests still think), it may well be
// what the next guest asks for.
TEST_F(TrayHintTest, AProductNobodyWantsYetOpensNoHintUntilAGuestWhoOrderedOtherwiseIsOffered)
{
    orderingGroup({"#a#b"}, "Thinking");
    orderingGroup({"#a#b"}, "Eating");
    tray->addProduct("#a#b", Ovra::LuaVar());
    tray->addProduct("#c#d", Ovra::LuaVar());
    EXPECT_TRUE(hintIds().empty()) << "nobody ordered yet";

    // A guest ordering what the tray holds takes it: nothing was wrong.
    orderingGroup({"#c#d"});
    orders.back()->deliver(groups.back()->getLuaObject());
    EXPECT_TRUE(hintIds().empty());
    // One who ordered something else takes none of it: the hint, at the product to throw away.
    orderingGroup({"#x"});
    orders.back()->deliver(groups.back()->getLuaObject());
    ASSERT_EQ(hintIds(), std::vector<std::string>{"WrongItemOnTray"});
    const HintManager::OpenCall& call = hintManager()->openCalls().front();
    EXPECT_EQ(call.subject, productObject(0));
    EXPECT_EQ(call.target, productObject(0));
    EXPECT_EQ(call.flags, 319u);
    EXPECT_EQ(call.tip, 8);
    EXPECT_EQ(call.dialogId, "hint");
    EXPECT_FALSE(call.ignorePlayerSettings);
    // Its box points at the product's top from above: the product it speaks of stays in sight.
    EXPECT_FLOAT_EQ(call.offset.x, 0.0f);
    EXPECT_LT(call.offset.y, -productObject(0)->getHeight() * 0.5f);

    // An empty tray offered is no wrong item.
    resetHintManager();
    createHintManager();
    level->setTray(SmartPtr<Tray>(new Tray()));
    orders.back()->deliver(groups.back()->getLuaObject());
    EXPECT_TRUE(hintIds().empty());
}

TEST_F(TrayHintTest, WantedProductsWaterAndTreatsFollowTheirOwnRules)
{
    struct Case
    {
        const char* product;
        std::vector<std::string> hints;
    };
    const Case cases[] = {
        // Placing a product opens only the treat's hint, whether the product is wanted or not.
        {"#c#d", {}},
        {"#c#d[hot]", {}},
        {"#watercan", {}},
        {"#treat", {"SpecialTreatGroup"}},
        {"#a#b", {}},
    };
    orderingGroup({"#c#d#e"});
    Customer* last = orderingGroup({"#x"});
    for (const Case& c : cases) {
        resetHintManager();
        createHintManager();
        tray->addProduct(c.product, Ovra::LuaVar());
        EXPECT_EQ(hintIds(), c.hints) << c.product;
        if (!c.hints.empty() && c.hints.front() == "SpecialTreatGroup") {
            EXPECT_EQ(hintManager()->openCalls().front().subject, last);
        }
    }
}

TEST_F(TrayHintTest, HintsWaitForThePlayerAndTheSettings)
{
    struct Case
    {
        const char* desc;
        bool playerHints;
        bool settingHints;
        bool retired;
    };
    const Case cases[] = {{"player's hints off", false, true, false},
                          {"setting off", true, false, false},
                          {"hint retired", true, true, true}};
    orderingGroup({"#x"});
    tray->addProduct("#a#b", Ovra::LuaVar());
    for (const Case& c : cases) {
        resetHintManager();
        createHintManager();
        players->player->showHints = c.playerHints;
        settings->setUseHints(c.settingHints);
        if (c.retired)
            players->player->setNeverShowHint("WrongItemOnTray");
        orders.back()->deliver(groups.back()->getLuaObject());
        EXPECT_TRUE(hintIds().empty()) << c.desc;
    }
    // No treat hint without a player either.
    players->dropPlayer();
    tray->addProduct("#treat", Ovra::LuaVar());
    EXPECT_TRUE(hintIds().empty());
}

// A hand-over the guest refuses is told once by the wrong-item tip; whenever no tip speaks of
// it (seen before, hints off, an empty tray offered), the tray refuses it as the kitchen refuses
// a click: it shakes, with its sound. A hand-over taken, in part or whole, is no refusal.
TEST_F(TrayHintTest, ARefusedHandOverThatNoTipExplainsShakesTheTray)
{
    struct Case
    {
        const char* desc;
        std::vector<const char*> onTray;
        std::vector<const char*> wanted;
        bool tipRetired;
        bool hintsOn;
        bool tip;
        bool shakes;
    };
    const Case cases[] = {
        {"the tip's first time", {"#a#b"}, {"#x"}, false, true, true, false},
        {"the tip seen before", {"#a#b"}, {"#x"}, true, true, false, true},
        {"hints off", {"#a#b"}, {"#x"}, false, false, false, true},
        {"an empty tray offered", {}, {"#x"}, false, true, false, true},
        {"what was ordered taken", {"#a#b"}, {"#a#b"}, true, true, false, false},
        {"a part of the order taken", {"#a#b"}, {"#a#b", "#x"}, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        resetHintManager();
        createHintManager();
        players->player->showHints = c.hintsOn;
        players->player->neverShowHints.clear();
        if (c.tipRetired)
            players->player->setNeverShowHint("WrongItemOnTray");
        for (const char* product : c.onTray)
            tray->addProduct(product, Ovra::LuaVar());
        orderingGroup(c.wanted);
        newSounds();
        orders.back()->deliver(groups.back()->getLuaObject());
        EXPECT_EQ(hintIds(),
                  c.tip ? std::vector<std::string>{"WrongItemOnTray"} : std::vector<std::string>());
        EXPECT_EQ(tray->isShaking(), c.shakes);
        EXPECT_EQ(newSounds(), c.shakes ? std::vector<std::string>{"SOUND_FLOATER_NEGATIVE_1"}
                                        : std::vector<std::string>());
        // The next case starts from a still, empty tray.
        step(400);
        EXPECT_FALSE(tray->isShaking());
        run("tray:removeProductsToTarget(tray.products, nil)");
        step(400);
        ASSERT_TRUE(tray->getProducts().empty());
    }
}

// The hero reaching a group that takes nothing now (it began to leave while he walked, or was
// served meanwhile) hands nothing over: that offer is refused with the tray's shake and sound
// too, as any other declined hand-over. A group ordering what the tray holds takes it, unshaken.
TEST_F(TrayHintTest, AHandOverReachingAGroupThatNoLongerOrdersShakesTheTray)
{
    struct Case
    {
        const char* state;
        bool shakes;
    };
    for (const Case& c : {Case{"Leaving", true}, Case{"Eating", true}, Case{"LookingForCounterPositionToPay", true},
                          Case{"Ordering", false}}) {
        SCOPED_TRACE(c.state);
        tray->addProduct("#a#b", Ovra::LuaVar());
        Customer* guest = orderingGroup({"#a#b"}, c.state);
        newSounds();
        guest->getGroup()->receiveDelivery();
        EXPECT_EQ(tray->isShaking(), c.shakes);
        EXPECT_EQ(newSounds(), c.shakes ? std::vector<std::string>{"SOUND_FLOATER_NEGATIVE_1"}
                                        : std::vector<std::string>());
        step(400);
        run("tray:removeProductsToTarget(tray.products, nil)");
        step(400);
        ASSERT_TRUE(tray->getProducts().empty());
    }
}

} // namespace
} // namespace Cuv
