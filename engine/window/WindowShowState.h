// WindowShowState: what the game asked of the window system about its window (a minimize, a
// restore, full screen) and what it has seen done since, with the time from the window's clock.
// It makes no call of its own: the window tells it what happens and asks it what to do.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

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
    // display itself; answers come within a few frames.
    static constexpr uint64_t FullscreenGraceMs = 1000;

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

    // The game asks for a minimize; seenMinimized: SDL has the window minimized already. It ends
    // the restore followed so far.
    void askMinimize(bool seenMinimized);
    // The game asks for a restore; answers whether to make it now. SDL ignores the restore of a
    // window it has not seen minimized: one asked before the game's own minimize lands waits for
    // it (minimizeLanded).
    bool askRestore(uint64_t now, bool seenMinimized);
    // SDL says the window system minimized the window; answers whether a restore asked meanwhile
    // is to be made now, in which case the game does not take itself for minimized.
    bool minimizeLanded();

    // What SDL tells of the window on the server.
    void hidden();
    void exposed(uint64_t now);
    // Moved or resized: a window manager places a window it shows again after the map (a
    // full-screen one mapped in its frame first, then made the screen's size), so once exposed
    // this counts as exposed anew; a covering window is judged again after the grace time.
    void placed(uint64_t now);
    // A frame went to the screen. While a restore's frames are counted, one drawn before the
    // window stands where it shows (placedAsShown, asked only then) counts for nothing.
    void swapped(uint64_t now, const std::function<bool()>& placedAsShown);

    // A restore is followed until the bound after its window's last exposure; exposures later
    // than that are the window's own, not the restore's.
    Restore restore(uint64_t now, bool seenMinimized) const;

    // A full-screen request made (judged once the grace time is over) or leaving it (nothing to
    // judge).
    void askFullscreen(uint64_t now, bool fullscreen);
    // Judges the request again after a new grace time: the window was off the screen, or the
    // game just covered the display and looks at where the window manager left it.
    void judgeLater(uint64_t now) { m_fullscreenAskedAt = now; }
    // Whether a request's grace time is over; it is then judged, and not again until asked anew.
    bool takeFullscreenDue(uint64_t now);
    // The window covers its display without the window system's full screen (also while it waits
    // off the screen to be put back).
    bool isCovering() const { return m_covering; }
    void setCovering(bool covering) { m_covering = covering; }

    bool isExposed() const { return m_exposed; }
    uint32_t framesSwapped() const { return m_framesSwapped; }

private:
    bool isRestoreUnanswered(uint64_t now, bool seenMinimized) const;
    // A restore past its bound is over.
    void closeRestorePastItsBound(uint64_t now);

    // A minimize asked for that SDL has not seen carried out yet, and a restore asked since, to be
    // made as it lands.
    bool m_minimizeAsked = false;
    bool m_restoreOnLanding = false;
    // The restore followed: when it was asked.
    std::optional<uint64_t> m_restoreAskedAt;
    // Whether the server exposed the window since it last went off the screen, when it was last
    // exposed or placed, and the frames swapped since then and ever: passes of the main loop that
    // draw nothing put nothing on the screen.
    bool m_exposed = false;
    uint64_t m_exposedAt = 0;
    uint32_t m_framesSinceExposed = 0;
    uint32_t m_framesSwapped = 0;
    // When the full-screen request to judge was made; none once judged.
    std::optional<uint64_t> m_fullscreenAskedAt;
    bool m_covering = false;
};

} // namespace Ovra
