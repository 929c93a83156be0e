// The game window's minimize, restore and full-screen state, apart from the window system.
#include "window/WindowShowState.h"

#include <algorithm>

namespace Ovra {

void WindowShowState::askMinimize(bool seenMinimized)
{
    m_minimizeAsked = !seenMinimized;
    m_restoreOnLanding = false;
    m_restoreAskedAt.reset();
}

bool WindowShowState::askRestore(uint64_t now, bool seenMinimized)
{
    m_restoreAskedAt = now;
    m_restoreOnLanding = !seenMinimized && m_minimizeAsked;
    return seenMinimized;
}

bool WindowShowState::minimizeLanded()
{
    m_minimizeAsked = false;
    const bool restoreNow = m_restoreOnLanding;
    m_restoreOnLanding = false;
    return restoreNow;
}

void WindowShowState::hidden()
{
    m_exposed = false;
}

void WindowShowState::exposed(uint64_t now)
{
    closeRestorePastItsBound(now);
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
    // one frames it late): where it leaves it is looked at again.
    if (m_covering)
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
    if (m_restoreAskedAt && restore(now, false) == Restore::Done)
        m_restoreAskedAt.reset();
}

bool WindowShowState::isRestoreUnanswered(uint64_t now, bool seenMinimized) const
{
    if (!m_restoreAskedAt || now - *m_restoreAskedAt >= RestoreWaitMs)
        return false;
    // A window manager may say the window is restored before it maps it again.
    return m_restoreOnLanding || seenMinimized || !m_exposed;
}

WindowShowState::Restore WindowShowState::restore(uint64_t now, bool seenMinimized) const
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

void WindowShowState::askFullscreen(uint64_t now, bool fullscreen)
{
    if (fullscreen)
        m_fullscreenAskedAt = now;
    else
        m_fullscreenAskedAt.reset();
}

bool WindowShowState::takeFullscreenDue(uint64_t now)
{
    if (!m_fullscreenAskedAt || now - *m_fullscreenAskedAt < FullscreenGraceMs)
        return false;
    m_fullscreenAskedAt.reset();
    return true;
}

} // namespace Ovra
