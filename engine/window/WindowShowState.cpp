// The game window's minimize, restore and full-screen state, apart from the window system.
#include "window/WindowShowState.h"

#include <algorithm>

namespace Ovra {

void WindowShowState::askMinimize(bool seenMinimized)
{
    m_minimizeAsked = !seenMinimized;
    m_restoreOnLanding = false;
    m_restoreWhenOff = false;
    m_restoreMadeShownAt.reset();
    m_restoreAskedAt.reset();
}

bool WindowShowState::askRestore(uint64_t now, bool seenMinimized, const std::function<bool()>& shownStill)
{
    m_restoreAskedAt = now;
    m_restoreOnLanding = !seenMinimized && m_minimizeAsked;
    return seenMinimized && !restoreOnceOff(now, shownStill);
}

WindowShowState::Landing WindowShowState::minimizeLanded(uint64_t now, const std::function<bool()>& shownStill)
{
    m_minimizeAsked = false;
    const bool restore = m_restoreOnLanding;
    m_restoreOnLanding = false;
    if (!restore)
        return Landing::Minimized;
    return restoreOnceOff(now, shownStill) ? Landing::RestoreOnceOff : Landing::RestoreNow;
}

bool WindowShowState::restoreOnceOff(uint64_t now, const std::function<bool()>& shownStill)
{
    // A window manager may say the window is minimized before it unmaps it: a map asked of the
    // window still shown does nothing, and the unmap that follows leaves it iconified for good.
    if (!shownStill())
        return false;
    m_restoreWhenOff = true;
    m_restoreMadeShownAt.reset();
    m_offWaitSince = now;
    return true;
}

void WindowShowState::hidden()
{
    m_exposed = false;
}

void WindowShowState::exposed(uint64_t now)
{
    closeRestorePastItsBound(now);
    m_shownAgain = m_shownAgain || !m_exposed;
    // Drawn from the next swap on; what was swapped before is gone or covered.
    m_exposed = true;
    m_exposedAt = now;
    m_framesSinceExposed = 0;
}

void WindowShowState::placed(uint64_t now)
{
    if (m_exposed)
        exposed(now);
    // A window manager may move a covering window after the game looked where it stood (a busy
    // one frames it late): it is looked at once the moves have stopped for the grace time.
    if (m_cover)
        judgeLater(now);
}

void WindowShowState::swapped(uint64_t now, const std::function<bool()>& placedAsShown)
{
    ++m_framesSwapped;
    if (!m_exposed)
        return;
    closeRestorePastItsBound(now);
    if (!m_restoreAskedAt || m_framesSinceExposed >= FramesAfterRestore || placedAsShown())
        ++m_framesSinceExposed;
}

void WindowShowState::closeRestorePastItsBound(uint64_t now)
{
    // Later exposures are the window's own, and cost no look at where it stands.
    if (m_restoreAskedAt && restoreStage(now, false) == Restore::Done)
        m_restoreAskedAt.reset();
}

bool WindowShowState::isRestoreUnanswered(uint64_t now, bool seenMinimized) const
{
    if (!m_restoreAskedAt || now - *m_restoreAskedAt >= RestoreWaitMs)
        return false;
    // A window manager may say the window is restored before it maps it again.
    return m_restoreOnLanding || seenMinimized || !m_exposed;
}

WindowShowState::Restore WindowShowState::restoreStage(uint64_t now, bool seenMinimized) const
{
    if (!m_restoreAskedAt)
        return Restore::Done;
    if (isRestoreUnanswered(now, seenMinimized))
        return Restore::Unanswered;
    // A window the server never showed again (no window manager to hide it, or one that withholds
    // the map) is not waited for past the bound, nor a game that draws no frame in as long once it
    // is shown.
    if (!m_exposed || now - std::max(*m_restoreAskedAt, m_exposedAt) >= RestoreWaitMs)
        return Restore::Done;
    // A game that never swapped a frame has none to wait for.
    if (m_framesSwapped > 0 && m_framesSinceExposed < FramesAfterRestore)
        return Restore::Drawing;
    return Restore::AskServer;
}

WindowShowState::Action WindowShowState::askFullscreen(uint64_t now, bool fullscreen)
{
    if (!fullscreen) {
        m_judgeAt.reset();
        return {m_cover ? Action::Uncover : Action::AskSystem};
    }
    judgeLater(now);
    // A window still covering (its border was not back yet) covers the display as it stands.
    return {m_cover ? Action::None : Action::AskSystem};
}

void WindowShowState::coverMade(uint64_t now)
{
    Cover cover;
    cover.askedX = m_coverAsk.first;
    cover.askedY = m_coverAsk.second;
    cover.placeAtAsk = m_readBeforeCover;
    cover.askedAt = now;
    m_cover = cover;
    judgeLater(now);
}

void WindowShowState::coverRefused(uint64_t now)
{
    judgeLater(now);
}

WindowShowState::Action WindowShowState::afterEvents(uint64_t now, bool fullscreen, iReadings& readings)
{
    Action action;
    action.shownAgain = m_shownAgain;
    m_shownAgain = false;
    if (m_restoreWhenOff) {
        const bool off = !readings.isViewable();
        if (off || now - m_offWaitSince >= FullscreenGraceMs) {
            m_restoreWhenOff = false;
            if (!off)
                m_restoreMadeShownAt = now;
            action.kind = Action::Restore;
            return action;
        }
    }
    if (m_restoreMadeShownAt) {
        // A restore made over the window still shown is lost if a window manager later than the
        // grace time unmaps the window after it: made again once the window is off the screen.
        if (now - *m_restoreMadeShownAt >= RestoreWaitMs) {
            m_restoreMadeShownAt.reset();
        } else if (!readings.isViewable()) {
            m_restoreMadeShownAt.reset();
            action.kind = Action::Restore;
            return action;
        }
    }
    if (m_cover && !fullscreen) {
        // Full screen left while the window was off the screen: its border comes back once it
        // shows (SDL would wait for it without end).
        if (readings.isViewable())
            action.kind = Action::Uncover;
        return action;
    }
    if (action.shownAgain && !fullscreen && readings.managerHoldsFullscreen()) {
        // Left while the window manager kept the window off the screen: SDL told it nothing.
        action.kind = Action::TellWindowed;
        return action;
    }
    if (!m_judgeAt || now < *m_judgeAt)
        return action;
    m_judgeAt.reset();
    if (!fullscreen)
        return action;
    const Placement place = readings.placement();
    // Nothing to measure leaves the request as the answer.
    if (!place.measured)
        return action;
    // A window the window manager has not shown yet (or iconified meanwhile) is judged once it
    // shows: SDL would wait for it without end to change its border.
    if (!place.viewable) {
        judgeLater(now);
        return action;
    }
    const Action judged = m_cover ? judgeCover(now, place) : judgeFullscreen(place);
    action.kind = judged.kind;
    action.x = judged.x;
    action.y = judged.y;
    return action;
}

WindowShowState::Action WindowShowState::judgeFullscreen(const Placement& place)
{
    if (place.coversDisplay())
        return {};
    m_readBeforeCover = std::make_pair(place.x, place.y);
    // A window already the display's size was asked to stand at its corner (SDL places a
    // full-screen window there): one that stands off it stands in a window manager's frame, which
    // keeps it off the place asked by as much, so the cover asks for as much the other way. One
    // of another size (a larger one stands centred over the display) is asked for the corner
    // itself; the looks that follow correct either.
    m_coverAsk = {0, 0};
    if (place.width == place.displayWidth && place.height == place.displayHeight)
        m_coverAsk = {-place.x, -place.y};
    return {Action::Cover, m_coverAsk.first, m_coverAsk.second};
}

WindowShowState::Action WindowShowState::judgeCover(uint64_t now, const Placement& place)
{
    Cover& cover = *m_cover;
    if (place.x == 0 && place.y == 0)
        return {};
    // One move is asked at a time, and judged once the window manager has answered it: a window
    // that still stands where it stood as it was asked is waited for, until the wait is past.
    const std::pair<int, int> at(place.x, place.y);
    const bool answered = cover.placeAtAsk != at;
    if (!answered && now - cover.askedAt < CoverMoveWaitMs) {
        judgeLater(now);
        return {};
    }
    if (cover.moves >= CoverMovesAtMost) {
        if (cover.leftOffDisplay)
            return {};
        cover.leftOffDisplay = true;
        return {Action::LeaveOffDisplay, place.x, place.y};
    }
    ++cover.moves;
    // A window moved since the ask is asked from the place that ask put it: a window manager that
    // keeps the window by as much off the place asked (its title bar) puts it on the corner. One
    // that has not moved is asked for the same place again: a manager answering later than the
    // wait carries out every ask in the end, and asks made from a place it had not answered yet
    // would add up and leave the window as far off the other way.
    if (answered) {
        cover.askedX -= place.x;
        cover.askedY -= place.y;
        cover.placeAtAsk = at;
    }
    cover.askedAt = now;
    judgeLater(now);
    return {Action::Move, cover.askedX, cover.askedY};
}

} // namespace Ovra
