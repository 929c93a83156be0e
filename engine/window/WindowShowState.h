// WindowShowState: what the game asked of the window system about its window (a minimize, a
// restore, full screen) and what it has seen done since, with the time from the window's clock.
// It makes no call of its own: the window tells it what happens, and it answers what the window is
// to do (a restore to make, a cover of the display to make, move or take off, a window manager to
// tell again), so that every decision is a row of a table.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace Ovra {

class WindowShowState
{
public:
    // How long a restore is waited for before what follows it goes on over a window still hidden,
    // and as long again for the frames swapped once the server shows it. A window manager on a
    // busy machine was seen to take more than a second to map the window again.
    static constexpr uint64_t RestoreWaitMs = 3000;
    // Frames swapped after the window was last exposed or placed before it counts as drawn again:
    // a window mapped again has lost its picture, and one moved or resized after its exposure too.
    static constexpr uint32_t FramesAfterRestore = 2;
    // How long a window manager has to answer a full-screen request before the game covers the
    // display itself, to place a covering window before the game looks where it stands, and to
    // unmap a window it said was minimized before a restore waiting for that goes ahead; answers
    // come within a few frames.
    static constexpr uint64_t FullscreenGraceMs = 1000;
    // How long a move of the covering window is waited for while the window stays where it stood:
    // a busy window manager was seen to answer a second and a half late. Past it, a window still
    // where it stood is asked for the same place again.
    static constexpr uint64_t CoverMoveWaitMs = 3000;
    // Moves asked of one cover before the game leaves the window where the window manager keeps
    // it: each is asked from where the one before left it, so a manager that places windows
    // consistently has it on the display's corner at the second; one that fights the moves is
    // not followed for ever.
    static constexpr int CoverMovesAtMost = 4;

    // Where a restore of the game's own stands.
    enum class Restore
    {
        // None asked, or none left to wait for (seen through, or past the bound).
        Done,
        // The window system has not shown the window yet: the game's minimize has not landed
        // (the restore is made as it lands), or SDL still has the window minimized, or the server
        // has not exposed it. The focus lost meanwhile asks for no minimize.
        Unanswered,
        // Shown, but fewer than FramesAfterRestore frames swapped since its last exposure or
        // placing.
        Drawing,
        // Drawn as far as SDL's events tell; only the server knows whether it still shows.
        AskServer,
    };

    // Where the window's drawn area stands against its display, as the server has it.
    struct Placement
    {
        // False where nothing can be measured (off X, or a display SDL cannot measure).
        bool measured = false;
        bool viewable = false;
        // The drawn area's corner less the display's, and its size and the display's.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int displayWidth = 0;
        int displayHeight = 0;

        // The drawn area is the display, from its corner and of its size: a window the screen's
        // size that a window manager put under a title bar has its foot off the screen, and one
        // larger than the display (the windowed size on a small display, left so by a window
        // manager without full screen or by none) has the picture's edges off it.
        bool coversDisplay() const
        {
            return x == 0 && y == 0 && width == displayWidth && height == displayHeight;
        }
    };

    // What the window reads of the server for a decision, asked only when one is due: each is a
    // round trip.
    class iReadings
    {
    public:
        virtual ~iReadings() = default;
        virtual Placement placement() = 0;
        virtual bool isViewable() = 0;
        // The window manager's own full-screen state for the window.
        virtual bool managerHoldsFullscreen() = 0;
    };

    // What the window is to do about its place on the screen.
    struct Action
    {
        enum Kind
        {
            None,
            // Full screen through SDL (or leaving it): asked of the window manager.
            AskSystem,
            // The window manager granted no full screen: the window covers the display itself,
            // borderless, the display's size, asked to stand at x, y from its corner. coverMade
            // or coverRefused tells how it went.
            Cover,
            // The covering window is asked to stand at x, y from the display's corner: the window
            // manager keeps it off the corner by as much as it stands off (a title bar).
            Move,
            // Full screen left while covering: the window's border, place and size back.
            // uncovered tells when it is done.
            Uncover,
            // The window manager keeps the covering window off the display's corner after every
            // move asked: it is left where it stands (told once).
            LeaveOffDisplay,
            // The window manager showed the windowed game full screen again: it is told windowed.
            TellWindowed,
            // The restore asked while the game's minimize was on its way is made now: the window
            // went off the screen after the window manager said it was minimized.
            Restore,
        };
        Kind kind = None;
        int x = 0;
        int y = 0;
        // The window was exposed after it was off the screen: its drawable is read anew.
        bool shownAgain = false;
    };

    // The game asks for a minimize; seenMinimized: SDL has the window minimized already. It ends
    // the restore followed so far.
    void askMinimize(bool seenMinimized);
    // The game asks for a restore; answers whether to make it now. SDL ignores the restore of a
    // window it has not seen minimized: one asked before the game's own minimize lands waits for
    // it (minimizeLanded). One asked of a window SDL has minimized that the server still shows
    // (shownStill, asked only then) waits for the window to go off the screen, as after a landing
    // (Landing::RestoreOnceOff).
    bool askRestore(uint64_t now, bool seenMinimized, const std::function<bool()>& shownStill);
    // What a minimize that lands leaves to do.
    enum class Landing
    {
        // Nothing: the game is minimized.
        Minimized,
        // The restore asked meanwhile is made now; the game does not take itself for minimized.
        RestoreNow,
        // As much, but the restore is made by afterEvents once the server has the window off the
        // screen (or once the grace time is over, for a manager that keeps minimized windows
        // mapped; made again if the window goes off the screen within the restore's wait after
        // all): a window manager may say the window is minimized before it unmaps it, and a map
        // asked of the window still shown does nothing; the unmap that follows would leave it
        // iconified for good.
        RestoreOnceOff,
    };
    // SDL says the window system minimized the window; shownStill, asked only when a restore
    // waits, whether the server still shows it.
    Landing minimizeLanded(uint64_t now, const std::function<bool()>& shownStill);

    // What SDL tells of the window on the server.
    void hidden();
    void exposed(uint64_t now);
    // Moved or resized: a window manager places a window it shows again after the map (a
    // full-screen one mapped in its frame first, then made the screen's size), so once exposed
    // this counts as exposed anew; a covering window is looked at again after the grace time.
    void placed(uint64_t now);
    // A frame went to the screen. While a restore's frames are counted, one drawn before the
    // window stands where it shows (placedAsShown, asked only then) counts for nothing.
    void swapped(uint64_t now, const std::function<bool()>& placedAsShown);

    // Where the restore followed stands. It is followed until the bound after its window's last
    // exposure; exposures later than that are the window's own, not the restore's.
    Restore restoreStage(uint64_t now, bool seenMinimized) const;

    // The game asks for full screen or to leave it: AskSystem, Uncover (leaving while covering),
    // or None (asked while still covering: it covers as it stands). Full screen asked is judged
    // once the grace time is over.
    Action askFullscreen(uint64_t now, bool fullscreen);
    // The cover was made, asked to stand at the display's corner, or could not be (the window went
    // off the screen meanwhile): judged again after the grace time.
    void coverMade(uint64_t now);
    void coverRefused(uint64_t now);
    // The border is back: the window no longer covers the display.
    void uncovered() { m_cover.reset(); }
    // The window covers its display without the window system's full screen (also while it waits
    // off the screen to be put back).
    bool isCovering() const { return m_cover.has_value(); }

    // Once a frame, after the window's events: what the window is to do now, read through
    // readings only when a decision is due; fullscreen is what the game asks for.
    Action afterEvents(uint64_t now, bool fullscreen, iReadings& readings);

    bool isExposed() const { return m_exposed; }
    uint32_t framesSwapped() const { return m_framesSwapped; }

private:
    struct Cover
    {
        // Where the window was last asked to stand, from the display's corner, and where it stood
        // as that was asked; moves asked so far.
        int askedX = 0;
        int askedY = 0;
        std::optional<std::pair<int, int>> placeAtAsk;
        uint64_t askedAt = 0;
        int moves = 0;
        // Left where the window manager keeps it, after the moves allowed.
        bool leftOffDisplay = false;
    };

    bool isRestoreUnanswered(uint64_t now, bool seenMinimized) const;
    // A restore of a window SDL has minimized: whether it waits for the window to go off the
    // screen, which it does while the server still shows the window.
    bool restoreOnceOff(uint64_t now, const std::function<bool()>& shownStill);
    // A restore past its bound is over.
    void closeRestorePastItsBound(uint64_t now);
    void judgeLater(uint64_t now) { m_judgeAt = now + FullscreenGraceMs; }
    // Full screen asked and its grace time over: granted, or the display to cover.
    Action judgeFullscreen(const Placement& place);
    // A covering window looked at: where the window manager left it.
    Action judgeCover(uint64_t now, const Placement& place);

    // A minimize asked for that SDL has not seen carried out yet, and a restore asked since, to be
    // made as it lands.
    bool m_minimizeAsked = false;
    bool m_restoreOnLanding = false;
    // A restore to make once the window is off the screen, and when it began to wait.
    bool m_restoreWhenOff = false;
    uint64_t m_offWaitSince = 0;
    // When a restore was made at the grace time over the window still shown: made again should
    // the window go off the screen within the restore's wait.
    std::optional<uint64_t> m_restoreMadeShownAt;
    // The restore followed: when it was asked.
    std::optional<uint64_t> m_restoreAskedAt;
    // Whether the server exposed the window since it last went off the screen, when it was last
    // exposed or placed, and the frames swapped since then and ever: passes of the main loop that
    // draw nothing put nothing on the screen.
    bool m_exposed = false;
    bool m_shownAgain = false;
    uint64_t m_exposedAt = 0;
    uint32_t m_framesSinceExposed = 0;
    uint32_t m_framesSwapped = 0;
    // When the window's place is next judged (full screen asked, or the cover); none when nothing
    // is to be judged.
    std::optional<uint64_t> m_judgeAt;
    // The cover made, while the window covers the display itself, and where the window stood as
    // the last full-screen request was judged not granted.
    std::optional<Cover> m_cover;
    std::optional<std::pair<int, int>> m_readBeforeCover;
    std::pair<int, int> m_coverAsk;
};

} // namespace Ovra
