// The skilled player's hand-overs and fetches: the tray's products go to the orders oldest
// first, the courier's before the guests', as its fetches counted them. What an unfinished
// older order holds stays on the tray for it while the tray has room for the rest of it; with
// no room, it goes to whoever it makes whole. A younger order's fetch leaves the tray's last
// places to what the older ones still lack.
#include "playtest/SeenScreen.h"
#include "playtest/SkilledPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

SeenOrder order(SeenOrder::Where where, int x, std::vector<std::string> wants)
{
    SeenOrder seen;
    seen.where = where;
    seen.clickAt = {x, 280};
    seen.balloon = {x, 220};
    seen.wants = std::move(wants);
    return seen;
}

// A running shift with these balloons and the tray holding these products; no machine is on
// screen, so the player can only hand over.
SeenScreen shift(std::vector<SeenOrder> orders, const std::vector<std::string>& tray)
{
    SeenScreen screen;
    screen.scene = "game";
    screen.shiftRunning = true;
    screen.trayPlaces = 3;
    screen.orders = std::move(orders);
    int x = 400;
    for (const std::string& product : tray)
        screen.tray.push_back({product, {x += 40, 722}});
    return screen;
}

struct HandOverCase
{
    const char* what;
    SeenScreen screen;
    int servedAt; // the x of the order handed to, or -1 for none
};

TEST(SkilledPlayer, HandsTheTraysProductsToTheOldestOrdersFirst)
{
    const std::vector<HandOverCase> cases = {
        {"a guest whose juice is the courier's stays waiting",
         shift({order(SeenOrder::Hatch, 928, {"#juice", "#pie", "#coffee"}), order(SeenOrder::Counter, 224, {"#juice"})},
               {"#juice"}),
         -1},
        {"a juice the courier does not want goes to the guest",
         shift({order(SeenOrder::Hatch, 928, {"#pie", "#coffee"}), order(SeenOrder::Counter, 224, {"#juice"})},
               {"#juice"}),
         224},
        {"with no room left for the courier's coffee, his pie and cake go to the table they make whole",
         shift({order(SeenOrder::Hatch, 928, {"#juice", "#pie", "#coffee"}),
                order(SeenOrder::Table, 560, {"#pie", "#cake"})},
               {"#cake", "#pie", "#juice"}),
         560},
        {"the courier's whole order before an older guest's",
         shift({order(SeenOrder::Counter, 224, {"#juice"}), order(SeenOrder::Hatch, 928, {"#juice"})}, {"#juice"}),
         928},
    };
    for (const HandOverCase& c : cases) {
        SkilledPlayer player(1, "cook");
        const std::optional<PlayerAction> action = player.next(c.screen, 10000);
        if (c.servedAt < 0) {
            EXPECT_FALSE(action.has_value()) << c.what << ": " << (action ? action->why : "");
            continue;
        }
        ASSERT_TRUE(action.has_value()) << c.what;
        EXPECT_EQ(action->at.x, c.servedAt) << c.what << ": " << action->why;
    }
}

SeenButton button(const char* product, int x, SeenButton::Look look)
{
    SeenButton seen;
    seen.product = product;
    seen.at = {x, 144};
    seen.look = look;
    return seen;
}

struct FetchCase
{
    const char* what;
    SeenButton::Look coffee;
    int trayPlaces;
    int fetchedAt; // the x of the machine clicked, or -1 for none
};

TEST(SkilledPlayer, FetchesForAYoungerOrderOnlyWithRoomLeftForWhatTheOlderOnesLack)
{
    // The courier holds juice and a pie on the tray and lacks a coffee; a guest after him wants
    // a cake.
    const std::vector<FetchCase> cases = {
        {"the coffee brewing, the last place is kept for it", SeenButton::Busy, 3, -1},
        {"the coffee ready, it is fetched first", SeenButton::Ready, 3, 608},
        {"a larger tray has a place for the cake too", SeenButton::Busy, 4, 740},
    };
    for (const FetchCase& c : cases) {
        SeenScreen screen = shift({order(SeenOrder::Hatch, 928, {"#juice", "#pie", "#coffee"}),
                                   order(SeenOrder::Counter, 224, {"#cake"})},
                                  {"#juice", "#pie"});
        screen.trayPlaces = c.trayPlaces;
        screen.buttons = {button("#coffee", 608, c.coffee), button("#cake", 740, SeenButton::Ready)};
        SkilledPlayer player(1, "cook");
        const std::optional<PlayerAction> action = player.next(screen, 10000);
        if (c.fetchedAt < 0) {
            EXPECT_FALSE(action.has_value()) << c.what << ": " << (action ? action->why : "");
            continue;
        }
        ASSERT_TRUE(action.has_value()) << c.what;
        EXPECT_EQ(action->at.x, c.fetchedAt) << c.what << ": " << action->why;
    }
}

} // namespace
} // namespace Cuv
