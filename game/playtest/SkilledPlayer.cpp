// SkilledPlayer: the choices of a skilled player, from the screen and its own recent clicks.
#include "playtest/SkilledPlayer.h"

#include <algorithm>
#include <utility>

namespace Cuv {

namespace {

// A person reads a box before answering it, and looks at a new screen before clicking on.
constexpr uint64_t ReadMs = 1200;
constexpr uint64_t GlanceMs = 600;
// How long a click waits to be carried out before the player tries again.
constexpr uint64_t CarriedOutMs = 4000;
// A fetch the tray has not shown by then went wrong (the machine burnt meanwhile, ...). The
// hero works through what he was asked in turn, and a busy one can take a while to come to
// it: asking again sooner fills the tray with twins. (A hero seen idle has done all he was
// asked, and what has not come then is given up at once.)
constexpr uint64_t FetchGivesUpMs = 20000;

// The components of a product name: "#pie#cream#berries" -> "#pie", "#cream", "#berries".
std::vector<std::string> componentsOf(const std::string& product)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < product.size()) {
        size_t next = product.find('#', start + 1);
        if (next == std::string::npos)
            next = product.size();
        parts.push_back(product.substr(start, next - start));
        start = next;
    }
    return parts;
}

// The day a calendar switch opens: "day2_3/play" -> 3.
int dayOf(const std::string& name)
{
    const size_t underscore = name.find('_');
    const size_t slash = name.find('/');
    if (name.rfind("day", 0) != 0 || underscore == std::string::npos || slash == std::string::npos ||
        name.substr(slash) != "/play")
        return 0;
    return std::atoi(name.substr(underscore + 1, slash - underscore - 1).c_str());
}

std::string keyOf(const SeenPoint& at)
{
    return std::to_string(at.x / 16) + "," + std::to_string(at.y / 16);
}

} // namespace

SkilledPlayer::SkilledPlayer(int difficulty, std::string profileName)
    : m_difficulty(difficulty), m_profileName(std::move(profileName))
{}

PlayerAction SkilledPlayer::click(const SeenPoint& at, const std::string& why, uint64_t nowMs, const std::string& key)
{
    m_recent[key.empty() ? keyOf(at) : key] = nowMs;
    return {PlayerAction::Click, at, "", why};
}

bool SkilledPlayer::clickedLately(const std::string& key, uint64_t nowMs, uint64_t forMs) const
{
    const auto found = m_recent.find(key);
    return found != m_recent.end() && nowMs - found->second < forMs;
}

std::map<std::string, std::string> SkilledPlayer::subjectLooks(const SeenScreen& screen) const
{
    std::map<std::string, std::string> looks;
    // A guest is known by her balloon's place; a hand-over refused there may go through once
    // she stands elsewhere, asks for something else or the tray holds otherwise.
    std::string tray;
    for (const SeenTrayItem& item : screen.tray)
        tray += item.product;
    looks["tray"] = tray;
    for (const SeenOrder& order : screen.orders) {
        std::string look = std::to_string(order.clickAt.x) + "," + std::to_string(order.clickAt.y);
        for (const std::string& want : order.wants)
            look += want;
        looks["serve" + keyOf(order.balloon)] = look;
    }
    // A table's click had its effect once the table is being wiped or clean. A refused one is
    // judged against every table's look (see refusalLook): another one wiped or left dirty
    // meanwhile may be what stood in its way (the one who wipes was busy there).
    std::string tables;
    for (const SeenTable& table : screen.tables) {
        tables += table.beingCleaned ? 'w' : table.dirty ? 'd' : 'c';
        if (table.dirty)
            looks["table" + keyOf(table.at)] = table.beingCleaned ? "wiped" : "dirty";
    }
    looks["tables"] = tables;
    for (const SeenButton& button : screen.buttons)
        looks["restart" + button.product] = std::to_string(button.look);
    return looks;
}

std::string SkilledPlayer::refusalLook(const std::string& key, const std::map<std::string, std::string>& looks)
{
    const auto lookOf = [&looks](const char* name) {
        const auto seen = looks.find(name);
        return seen != looks.end() ? seen->second : std::string();
    };
    std::string look = lookOf(key.c_str());
    if (key.rfind("table", 0) == 0)
        look += " " + lookOf("tables");
    else if (key.rfind("serve", 0) == 0)
        look += " " + lookOf("tray");
    return look;
}

void SkilledPlayer::settleAsked(const std::map<std::string, std::string>& looks, bool heroStill, uint64_t nowMs)
{
    for (auto it = m_asked.begin(); it != m_asked.end();) {
        Asked& asked = it->second;
        asked.heroStillLooks = heroStill ? asked.heroStillLooks + 1 : 0;
        const auto seen = looks.find(it->first);
        const std::string look = seen != looks.end() ? seen->second : std::string();
        const bool shows = asked.byHero ? asked.heroStillLooks >= 2 : nowMs - asked.at >= GlanceMs;
        if (look != asked.look) {
            it = m_asked.erase(it);
        } else if (shows) {
            // Only a click met by the same screen was refused: one whose products went elsewhere
            // meanwhile (the courier's) failed for want of them, and may be made again.
            const std::string context = refusalLook(it->first, looks);
            if (context == asked.context)
                m_refused[it->first] = context;
            it = m_asked.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_refused.begin(); it != m_refused.end();)
        it = looks.count(it->first) == 0 || refusalLook(it->first, looks) != it->second ? m_refused.erase(it)
                                                                                        : std::next(it);
}

bool SkilledPlayer::mayAsk(const std::string& key, const std::map<std::string, std::string>& looks,
                           uint64_t nowMs) const
{
    // The hero works through what he was asked in turn: asking again would queue a twin. (A click
    // still unsettled after as long as a fetch may take is taken to be lost.)
    if (const auto asked = m_asked.find(key); asked != m_asked.end() && nowMs - asked->second.at < FetchGivesUpMs)
        return false;
    const auto refused = m_refused.find(key);
    return refused == m_refused.end() || refusalLook(key, looks) != refused->second;
}

PlayerAction SkilledPlayer::ask(const SeenPoint& at, const std::string& why, uint64_t nowMs, const std::string& key,
                                const std::map<std::string, std::string>& looks, bool byHero)
{
    const auto seen = looks.find(key);
    m_asked[key] = {nowMs, seen != looks.end() ? seen->second : std::string(), refusalLook(key, looks), byHero, 0};
    return click(at, why, nowMs, key);
}

std::optional<PlayerAction> SkilledPlayer::next(const SeenScreen& screen, uint64_t nowMs)
{
    // Boxes no longer up are forgotten, so that the next one of the name is read again.
    for (auto it = m_boxSeen.begin(); it != m_boxSeen.end();)
        it = std::find(screen.dialogs.begin(), screen.dialogs.end(), it->first) == screen.dialogs.end()
                 ? m_boxSeen.erase(it)
                 : std::next(it);
    for (const std::string& box : screen.dialogs)
        m_boxSeen.emplace(box, nowMs);
    for (auto it = m_pressSeen.begin(); it != m_pressSeen.end();)
        it = screen.press(it->first) ? std::next(it) : m_pressSeen.erase(it);
    for (const SeenScreen::Press& press : screen.presses)
        m_pressSeen.emplace(press.name, nowMs);
    if (screen.shiftRunning)
        return inShift(screen, nowMs);
    // A box over the shift (a tip, the pause menu) leaves what was fetched on its way: only
    // leaving the game scene ends the shift's bookkeeping. A click just made may have met the
    // box instead: it is not taken as refused.
    m_asked.clear();
    if (screen.scene == "game")
        return inMenus(screen, nowMs);
    m_refused.clear();
    m_fetching.clear();
    m_compound.clear();
    m_firstSeen.clear();
    m_trayBefore.clear();
    m_heroStillLooks = 0;
    return inMenus(screen, nowMs);
}

std::optional<PlayerAction> SkilledPlayer::inMenus(const SeenScreen& screen, uint64_t nowMs)
{
    auto pressAfter = [&](const std::string& name, uint64_t waitMs, const std::string& why) -> std::optional<PlayerAction> {
        const SeenScreen::Press* press = screen.press(name);
        const std::string box = name.substr(0, name.find('/'));
        const auto seen = m_boxSeen.find(box);
        const uint64_t since = seen != m_boxSeen.end() ? seen->second : 0;
        if (!press || nowMs - since < waitMs || clickedLately(name, nowMs, CarriedOutMs))
            return std::nullopt;
        return click(press->at, why, nowMs, name);
    };

    if (!screen.dialogs.empty()) {
        const std::string& top = screen.dialogs.back();
        if (top == "gamecompleted") {
            m_weekOver = true;
            return std::nullopt;
        }
        if (top == "NEW_PLAYER")
            return pressAfter("NEW_PLAYER/BUTTON_NO", GlanceMs, "no, never played before");
        if (top == "player_select")
            return pressAfter(m_profileMade ? "player_select/BUTTON_OK" : "player_select/BUTTON_ADD", GlanceMs,
                              "a profile of my own");
        if (top == "new_player") {
            if (!m_difficultyClicked) {
                auto chosen = pressAfter("new_player/D" + std::to_string(m_difficulty), GlanceMs, "the difficulty");
                m_difficultyClicked = chosen.has_value();
                return chosen;
            }
            if (!m_nameTyped && nowMs - m_boxSeen["new_player"] > ReadMs) {
                m_nameTyped = m_profileMade = true;
                return PlayerAction{PlayerAction::Type, {}, m_profileName, "my name"};
            }
            return std::nullopt;
        }
        // Hints, help and any other box: read, then OK.
        for (const char* answer : {"/BUTTON_OK", "/continue", "/BUTTON_CONTINUE", "/BUTTON_CLOSE"})
            if (auto pressed = pressAfter(top + answer, ReadMs, "read: " + top))
                return pressed;
        return std::nullopt;
    }
    if (screen.scene == "calendar") {
        if (!m_profileMade) {
            if (m_profileAsked)
                return std::nullopt;
            const SeenScreen::Press* players = screen.press("players");
            if (!players)
                return std::nullopt;
            m_profileAsked = true;
            return click(players->at, "the profiles", nowMs, "players");
        }
        // The latest day open.
        const SeenScreen::Press* latest = nullptr;
        for (const SeenScreen::Press& press : screen.presses)
            if (dayOf(press.name) > (latest ? dayOf(latest->name) : 0))
                latest = &press;
        if (!latest || clickedLately(latest->name, nowMs, CarriedOutMs))
            return std::nullopt;
        m_dayStarted = dayOf(latest->name);
        return click(latest->at, "play day " + std::to_string(m_dayStarted), nowMs, latest->name);
    }
    if (screen.scene == "shop") {
        if (const SeenScreen::Press* go = screen.press("continue"); go && !clickedLately("continue", nowMs, CarriedOutMs))
            return click(go->at, "on to the calendar", nowMs, "continue");
        return std::nullopt;
    }
    // The day's end: on to the next (a lost day is played again); the helper choice: the
    // cleaner, who clears the tables.
    for (const char* name : {"dayend/continue", "dayend/retry", "choice/0"}) {
        const SeenScreen::Press* press = screen.press(name);
        if (!press || clickedLately(name, nowMs, CarriedOutMs))
            continue;
        if (nowMs - m_pressSeen[name] < ReadMs)
            return std::nullopt;
        // A day lost three times running is as far as this player gets.
        if (screen.press("dayend/retry") && ++m_losses[m_dayStarted] >= MaxTries) {
            m_gaveUp = true;
            return std::nullopt;
        }
        return click(press->at, name, nowMs, name);
    }
    return std::nullopt;
}

std::optional<PlayerAction> SkilledPlayer::inShift(const SeenScreen& screen, uint64_t nowMs)
{
    // The hero stands still for a moment between two tasks: he is free once he is seen
    // standing on two looks running.
    m_heroStillLooks = screen.heroBusy ? 0 : m_heroStillLooks + 1;
    m_heroBusy = m_heroStillLooks < 2;
    const std::map<std::string, std::string> looks = subjectLooks(screen);
    settleAsked(looks, !screen.heroBusy, nowMs);

    // Each product new on the tray settles the fetch of that product (another product that
    // arrives settles nothing: its own fetch may have been given up on).
    std::vector<std::string> before = m_trayBefore;
    m_trayBefore.clear();
    for (const SeenTrayItem& item : screen.tray) {
        m_trayBefore.push_back(item.product);
        if (auto kept = std::find(before.begin(), before.end(), item.product); kept != before.end()) {
            before.erase(kept);
            continue;
        }
        const auto fetch = std::find_if(m_fetching.begin(), m_fetching.end(),
                                        [&](const auto& each) { return each.first == item.product; });
        if (fetch != m_fetching.end())
            m_fetching.erase(fetch);
    }
    m_fetching.erase(std::remove_if(m_fetching.begin(), m_fetching.end(),
                                    [&](const auto& fetch) { return nowMs - fetch.second > FetchGivesUpMs; }),
                     m_fetching.end());
    if (!m_heroBusy)
        m_fetching.clear();

    // Money first: a click on the counter, no walking.
    if (screen.someonePays && !clickedLately("counter", nowMs, 1000))
        return click(screen.counter, "take the money", nowMs, "counter");

    const std::vector<const SeenOrder*> orders = oldestFirst(screen, nowMs);

    // A product made of several is asked for in one go: its first part, then each topping,
    // while the first is still on its way (the pie waits on the tray for what is to come).
    if (!m_compound.empty()) {
        const std::string part = m_compound.front();
        if (nowMs - m_compoundSince > CarriedOutMs) {
            m_compound.clear();
        } else {
            for (const SeenButton& button : screen.buttons)
                if (button.product == part && button.look == SeenButton::Ready) {
                    m_compound.erase(m_compound.begin());
                    return click(button.at, "top with " + part, nowMs, "fetch" + part);
                }
            return std::nullopt;
        }
    }

    // A product half made on the tray is finished with its next part, when a balloon still
    // wants it (the tray takes nothing else meanwhile).
    if (!screen.trayStack.empty() && m_compound.empty()) {
        const size_t done = componentsOf(screen.trayStack).size();
        for (const SeenOrder* order : orders)
            for (const std::string& want : order->wants) {
                const std::vector<std::string> parts = componentsOf(want);
                if (want.rfind(screen.trayStack, 0) != 0 || parts.size() <= done)
                    continue;
                for (const SeenButton& button : screen.buttons)
                    if (button.product == parts[done] && button.look == SeenButton::Ready &&
                        !clickedLately("fetch" + parts[done], nowMs, CarriedOutMs))
                        return click(button.at, "finish with " + parts[done], nowMs, "fetch" + parts[done]);
            }
    }

    // A dirty table is cleared (by the cleaner, when there is one, else by the hero).
    for (const SeenTable& table : screen.tables) {
        const std::string key = "table" + keyOf(table.at);
        if (table.dirty && !table.beingCleaned && mayAsk(key, looks, nowMs))
            return ask(table.at, "clear the table", nowMs, key, looks, true);
    }

    // The tray is filled for every balloon it can serve before anyone is served: hand-overs
    // in a row earn the chain bonus, and the hero walks the kitchen once.
    if (auto fetch = fetchFor(screen, orders, looks, nowMs))
        return fetch;

    // Hand over what the tray holds whole, oldest first: the tray's products are shared out
    // in that order, as the fetches counted them, so that two balloons never count on one cup
    // and a younger guest is not handed what an older order (the courier's) is being put
    // together from, as long as the tray has room for the rest of that order (else it could
    // never be finished, and what it holds goes to whoever it makes whole). A hand-over
    // already asked for keeps its products and is not asked for again while the hero is on
    // the way.
    std::vector<std::string> onTray;
    for (const SeenTrayItem& item : screen.tray)
        onTray.push_back(item.product);
    for (const SeenOrder* order : orders) {
        std::vector<std::string> left = onTray;
        size_t missing = 0;
        for (const std::string& want : order->wants) {
            auto found = std::find(left.begin(), left.end(), want);
            if (found == left.end())
                ++missing;
            else
                left.erase(found);
        }
        if (missing > 0) {
            if (screen.tray.size() + missing <= static_cast<size_t>(screen.trayPlaces))
                onTray = left;
            continue;
        }
        onTray = left;
        const std::string key = "serve" + keyOf(order->balloon);
        if (!mayAsk(key, looks, nowMs))
            continue;
        return ask(order->clickAt, order->where == SeenOrder::Hatch ? "hand to the courier" : "serve", nowMs, key,
                   looks, true);
    }

    // With nothing else to do, a burnt machine is started again: the next guest who wants its
    // product need not wait a whole bake.
    for (const SeenButton& button : screen.buttons) {
        const std::string key = "restart" + button.product;
        if (button.look == SeenButton::Spoilt && mayAsk(key, looks, nowMs))
            return ask(button.at, "start " + button.product + " again", nowMs, key, looks, false);
    }

    return throwAway(screen, nowMs);
}

std::vector<const SeenOrder*> SkilledPlayer::oldestFirst(const SeenScreen& screen, uint64_t nowMs)
{
    auto placeOf = [](const SeenOrder* order) { return std::make_pair(order->balloon.x / 32, order->balloon.y / 32); };
    // A place with no balloon in this look is forgotten: the next order there (a new guest at
    // the table, the courier's next shout) is a new one, not as old as the first ever seen there.
    std::map<std::pair<int, int>, uint64_t> seen;
    std::vector<const SeenOrder*> orders;
    for (const SeenOrder& order : screen.orders) {
        const auto place = placeOf(&order);
        const auto before = m_firstSeen.find(place);
        seen.emplace(place, before != m_firstSeen.end() ? before->second : nowMs);
        orders.push_back(&order);
    }
    m_firstSeen = std::move(seen);
    // The courier's order comes before the guests': his next shout waits until it is handed over.
    std::stable_sort(orders.begin(), orders.end(), [&](auto* a, auto* b) {
        const bool hatchA = a->where == SeenOrder::Hatch, hatchB = b->where == SeenOrder::Hatch;
        if (hatchA != hatchB)
            return hatchA;
        return m_firstSeen[placeOf(a)] < m_firstSeen[placeOf(b)];
    });
    return orders;
}

std::optional<PlayerAction> SkilledPlayer::fetchFor(const SeenScreen& screen,
                                                    const std::vector<const SeenOrder*>& orders,
                                                    const std::map<std::string, std::string>& looks, uint64_t nowMs)
{
    if (screen.tray.size() + m_fetching.size() >= static_cast<size_t>(screen.trayPlaces))
        return std::nullopt;
    // Nothing is fetched while a product of several is being put together.
    for (const auto& fetch : m_fetching)
        if (componentsOf(fetch.first).size() > 1)
            return std::nullopt;
    std::vector<std::string> have;
    for (const SeenTrayItem& item : screen.tray)
        have.push_back(item.product);
    for (const auto& fetch : m_fetching)
        have.push_back(fetch.first);

    auto buttonFor = [&](const std::string& product) -> const SeenButton* {
        for (const SeenButton& button : screen.buttons)
            if (button.product == product)
                return &button;
        return nullptr;
    };
    // What an older order still lacks keeps a place of the tray for it: a younger order's
    // fetch never fills the tray before the older one can be finished.
    size_t keptForOlder = 0;
    for (const SeenOrder* order : orders) {
        size_t lacking = 0;
        for (const std::string& want : order->wants) {
            auto held = std::find(have.begin(), have.end(), want);
            if (held != have.end()) {
                have.erase(held);
                continue;
            }
            ++lacking;
            const std::vector<std::string> parts = componentsOf(want);
            const SeenButton* first = buttonFor(parts.front());
            if (!first)
                continue;
            if (first->look == SeenButton::Spoilt) {
                const std::string key = "restart" + first->product;
                if (mayAsk(key, looks, nowMs))
                    return ask(first->at, "start " + first->product + " again", nowMs, key, looks, false);
                continue;
            }
            if (first->look != SeenButton::Ready || !screen.trayStack.empty())
                continue;
            if (screen.tray.size() + m_fetching.size() + keptForOlder >= static_cast<size_t>(screen.trayPlaces))
                continue;
            bool allThere = true;
            for (size_t i = 1; i < parts.size(); ++i)
                allThere = allThere && buttonFor(parts[i]) != nullptr;
            if (!allThere)
                continue;
            // One trip to a machine at a time: a second click would find it empty.
            if (clickedLately("fetch" + parts.front(), nowMs, CarriedOutMs) && m_heroBusy)
                continue;
            // A product made of several is started with the hero free, so that its parts come
            // one after the other with nothing between them; younger orders are not fetched for
            // meanwhile, or the hero would never be free for it.
            if (parts.size() > 1 && (m_heroBusy || !m_fetching.empty()))
                return std::nullopt;
            m_fetching.emplace_back(want, nowMs);
            if (parts.size() > 1) {
                m_compound.assign(parts.begin() + 1, parts.end());
                m_compoundSince = nowMs;
            }
            return click(first->at, "fetch " + parts.front() + " for " + want, nowMs, "fetch" + parts.front());
        }
        keptForOlder += lacking;
    }
    return std::nullopt;
}

std::optional<PlayerAction> SkilledPlayer::throwAway(const SeenScreen& screen, uint64_t nowMs)
{
    if (m_heroBusy || screen.tray.size() < static_cast<size_t>(screen.trayPlaces))
        return std::nullopt;
    std::vector<std::string> wanted;
    for (const SeenOrder& order : screen.orders)
        wanted.insert(wanted.end(), order.wants.begin(), order.wants.end());
    for (const SeenTrayItem& item : screen.tray) {
        auto found = std::find(wanted.begin(), wanted.end(), item.product);
        if (found != wanted.end()) {
            wanted.erase(found);
            continue;
        }
        const std::string key = "throw" + keyOf(item.at);
        if (!clickedLately(key, nowMs, 1500))
            return click(item.at, "throw away " + item.product, nowMs, key);
    }
    return std::nullopt;
}

} // namespace Cuv
