// The skilled player's hand-overs and fetches: the tray's products go to the orders oldest
// first, the courier's before the guests', as its fetches counted them. What an unfinished
// older order holds stays on the tray for it while the tray has room for the rest of it; with
// no room, it goes to whoever it makes whole. A younger order's fetch leaves the tray's last
// places to what the older ones still lack. A click is not repeated while the hero has still to
// carry it out, nor after the screen showed it refused, until its subject looks otherwise (for
// a table, until any table does); a click that met a box coming up over the shift was not refused.
#include "playtest/SeenScreen.h"
#include "playtest/SkilledPlayer.h"

#include <gtest/gtest.h>

#include <functional>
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

// A stretch of the shift the player looks at every 300 ms: from fromMs to toMs the screen is
// made by look(ms), and the hero is seen working or not as heroBusy(ms) says.
struct Stretch
{
    uint64_t fromMs, toMs;
    std::function<SeenScreen()> look;
    bool heroBusy;
};

struct RepeatCase
{
    const char* what;
    std::vector<Stretch> stretches;
    const char* action; // the start of the clicks' reason counted
    int clicks;
};

SeenScreen dirtyTable()
{
    SeenScreen screen = shift({}, {});
    screen.tables.push_back({{640, 476}, true, false});
    return screen;
}

SeenScreen twoDirtyTables(bool firstBeingWiped)
{
    SeenScreen screen = dirtyTable();
    screen.tables.front().beingCleaned = firstBeingWiped;
    screen.tables.push_back({{864, 476}, true, false});
    return screen;
}

SeenScreen coffee(SeenButton::Look look)
{
    SeenScreen screen = shift({}, {});
    screen.buttons = {button("#coffee", 608, look)};
    return screen;
}

// The screen with a box up over the shift (a tip): the shift takes no click meanwhile.
SeenScreen underABox(SeenScreen screen)
{
    screen.shiftRunning = false;
    screen.dialogs = {"HINT"};
    return screen;
}

TEST(SkilledPlayer, DoesNotRepeatAClickTheScreenShowedRefusedOrThatTheHeroStillHasToCarryOut)
{
    const auto juiceGuest = [] { return shift({order(SeenOrder::Counter, 224, {"#juice"})}, {"#juice"}); };
    const auto juiceAndCoffeeGuest = [] {
        return shift({order(SeenOrder::Counter, 224, {"#juice", "#coffee"})}, {"#juice", "#coffee"});
    };
    const std::vector<RepeatCase> cases = {
        {"a hand-over the hero is busy with is not asked for twice", {{10000, 30000, juiceGuest, true}}, "serve", 1},
        {"a hand-over the hero stood still through is not asked for again while the guest looks the same",
         {{10000, 30000, juiceGuest, false}}, "serve", 1},
        {"a hand-over whose products went elsewhere meanwhile is asked for again once they are back",
         {{10000, 10300, juiceGuest, false},
          {10300, 12000, [] { return shift({order(SeenOrder::Counter, 224, {"#juice"})}, {}); }, false},
          {12000, 14000, juiceGuest, false}},
         "serve", 2},
        {"the same guest asking for something else is served again",
         {{10000, 20000, juiceGuest, false}, {20000, 30000, juiceAndCoffeeGuest, false}}, "serve", 2},
        {"a dirty table the hero is busy with is not clicked twice", {{10000, 30000, dirtyTable, true}},
         "clear the table", 1},
        {"a dirty table nobody went to is not clicked again while the tables look the same",
         {{10000, 30000, dirtyTable, false}}, "clear the table", 1},
        {"a dirty table is not clicked twice when the hero starts wiping another",
         {{10000, 15000, [] { return twoDirtyTables(false); }, true},
          {15000, 30000, [] { return twoDirtyTables(true); }, true}},
         "clear the table", 2},
        {"a dirty table the screen showed refused while another was being wiped is clicked again once "
         "that one is clean",
         {{10000, 15000, [] { return twoDirtyTables(true); }, false},
          {15000, 30000,
           [] {
               SeenScreen screen = twoDirtyTables(true);
               screen.tables.front() = {screen.tables.front().at, false, false};
               return screen;
           },
           false}},
         "clear the table", 2},
        {"a burnt machine that stays burnt after a click is not clicked again",
         {{10000, 20000, [] { return coffee(SeenButton::Spoilt); }, false}}, "start #coffee again", 1},
        {"a machine burnt again after brewing is clicked again",
         {{10000, 14000, [] { return coffee(SeenButton::Spoilt); }, false},
          {14000, 20000, [] { return coffee(SeenButton::Busy); }, false},
          {20000, 25000, [] { return coffee(SeenButton::Spoilt); }, false}},
         "start #coffee again", 2},
        // The click went to the box, not to the shift: it was never refused.
        {"a machine clicked as a box came up over the shift is clicked again once the box is gone",
         {{10000, 10300, [] { return coffee(SeenButton::Spoilt); }, false},
          {10300, 12000, [] { return underABox(coffee(SeenButton::Spoilt)); }, false},
          {12000, 20000, [] { return coffee(SeenButton::Spoilt); }, false}},
         "start #coffee again", 2},
        {"a hand-over asked for as a box came up over the shift is asked for again once the box is gone",
         {{10000, 10300, juiceGuest, false},
          {10300, 12000, [=] { return underABox(juiceGuest()); }, false},
          {12000, 20000, juiceGuest, false}},
         "serve", 2},
    };
    for (const RepeatCase& c : cases) {
        SkilledPlayer player(1, "cook");
        int clicks = 0;
        for (const Stretch& stretch : c.stretches)
            for (uint64_t ms = stretch.fromMs; ms < stretch.toMs; ms += 300) {
                SeenScreen screen = stretch.look();
                screen.heroBusy = stretch.heroBusy;
                const std::optional<PlayerAction> action = player.next(screen, ms);
                if (action && action->why.rfind(c.action, 0) == 0)
                    ++clicks;
            }
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

} // namespace
} // namespace Cuv
