// SkilledPlayer: the playtest's player. It looks at the screen (SeenScreen) and answers the
// next thing a skilled person would do there: a click at a point, or a name typed. In a shift
// it takes the money first, then hands over what the tray holds, clears dirty tables and
// fetches what the waiting guests want, oldest balloon first; out of a shift it makes its
// profile at the chosen difficulty, answers the boxes and plays the next open day. Besides
// the screen it knows only what a person remembers: its own recent clicks, and which of them
// the screen showed refused (the guest, table or machine looking just as before once the
// click's effect would show), which it does not make again while their subject looks so.
#pragma once

#include "playtest/SeenScreen.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Cuv {

struct PlayerAction
{
    enum Kind
    {
        Click,
        // The text typed into the field with the focus, then Return.
        Type,
    };
    Kind kind = Click;
    SeenPoint at;
    std::string text;
    // What the click is for, for the trace.
    std::string why;
};

class SkilledPlayer
{
public:
    // difficulty 0 easy, 1 normal, 2 hard, chosen for the profile it makes.
    SkilledPlayer(int difficulty, std::string profileName);

    // The next action for what the screen shows at nowMs (game time), or none for now.
    std::optional<PlayerAction> next(const SeenScreen& screen, uint64_t nowMs);

    // The week's end was announced on the calendar.
    bool isWeekOver() const { return m_weekOver; }
    // A day was lost MaxTries times: the player goes no further.
    bool hasGivenUp() const { return m_gaveUp; }
    static constexpr int MaxTries = 3;
    // The day the player last started from the calendar (1 to 4), 0 before.
    int dayStarted() const { return m_dayStarted; }

private:
    std::optional<PlayerAction> inMenus(const SeenScreen& screen, uint64_t nowMs);
    std::optional<PlayerAction> inShift(const SeenScreen& screen, uint64_t nowMs);
    // The balloons on screen, the one seen longest first (a balloon is known by its place).
    std::vector<const SeenOrder*> oldestFirst(const SeenScreen& screen, uint64_t nowMs);
    std::optional<PlayerAction> fetchFor(const SeenScreen& screen, const std::vector<const SeenOrder*>& orders,
                                         const std::map<std::string, std::string>& looks, uint64_t nowMs);
    // Something on the tray nobody on screen wants, thrown away when the tray is full.
    std::optional<PlayerAction> throwAway(const SeenScreen& screen, uint64_t nowMs);
    // Not twice at the same spot while the first click is still being carried out.
    bool clickedLately(const std::string& key, uint64_t nowMs, uint64_t forMs) const;
    PlayerAction click(const SeenPoint& at, const std::string& why, uint64_t nowMs, const std::string& key = "");
    // What the screen shows of each thing a click asks for (a guest's balloon and place, a
    // dirty table, a machine), by the click's key: the click had its effect once that changes.
    std::map<std::string, std::string> subjectLooks(const SeenScreen& screen) const;
    // What a refused click's subject is judged by: its own look, for a hand-over with the tray's,
    // for a table with every table's.
    static std::string refusalLook(const std::string& key, const std::map<std::string, std::string>& looks);
    // Settles the clicks asked for: one whose subject changed was carried out; one whose subject
    // still looks the same once its effect would show (the hero has stood still since, having
    // done all he was asked; a machine at the next look) was refused.
    void settleAsked(const std::map<std::string, std::string>& looks, bool heroStill, uint64_t nowMs);
    // A click on the subject is neither repeated while the one asked for is pending, nor made
    // again while the subject looks as it did when the screen showed it refused.
    bool mayAsk(const std::string& key, const std::map<std::string, std::string>& looks, uint64_t nowMs) const;
    PlayerAction ask(const SeenPoint& at, const std::string& why, uint64_t nowMs, const std::string& key,
                     const std::map<std::string, std::string>& looks, bool byHero);

    int m_difficulty;
    std::string m_profileName;
    bool m_profileAsked = false, m_nameTyped = false, m_difficultyClicked = false, m_profileMade = false;
    bool m_weekOver = false, m_gaveUp = false;
    std::map<int, int> m_losses;
    int m_dayStarted = 0;
    // When each box was first seen, so that a person has read it before answering.
    std::map<std::string, uint64_t> m_boxSeen;
    // When each button of a screen was first seen.
    std::map<std::string, uint64_t> m_pressSeen;
    // The player's clicks still being carried out: the spot and when.
    std::map<std::string, uint64_t> m_recent;
    // Products fetched that have not reached the tray yet, with when they were asked for.
    std::vector<std::pair<std::string, uint64_t>> m_fetching;
    // The components still to fetch, in turn, for a product made of several.
    std::vector<std::string> m_compound;
    uint64_t m_compoundSince = 0;
    // When each balloon was first seen (by its place), oldest served first.
    std::map<std::pair<int, int>, uint64_t> m_firstSeen;
    // The tray's products at the last look.
    std::vector<std::string> m_trayBefore;
    // Looks running on which the hero was seen neither walking nor working, and whether he is
    // taken to be busy on this look.
    int m_heroStillLooks = 0;
    bool m_heroBusy = false;
    // Clicks whose effect has not shown yet: when each was made, what its subject looked like
    // and what it is judged by (refusalLook), whether the hero carries it out (else it shows at
    // once, as a machine's does), and the looks running since on which he was seen standing.
    struct Asked
    {
        uint64_t at = 0;
        std::string look, context;
        bool byHero = false;
        int heroStillLooks = 0;
    };
    std::map<std::string, Asked> m_asked;
    // Clicks the screen showed refused, with what their subject looked like then.
    std::map<std::string, std::string> m_refused;
};

} // namespace Cuv
