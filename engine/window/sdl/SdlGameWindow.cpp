// The game window on SDL2: window creation, full screen on the desktop's mode (or a window
// covering the display where no window manager grants it), the event pump and the system and
// colour cursors.
#include "window/sdl/SdlGameWindow.h"

#include "core/DebugLog.h"
#include "platform/sdl/XDisplayWatch.h"
#include "platform/sdl/XDragMessages.h"
#include "platform/sdl/XWindowRequests.h"
#include "platform/sdl/XWindowWait.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace Ovra {

std::shared_ptr<SdlGameWindow> SdlGameWindow::create(MessageSender* sender, bool fullScreenAllowed)
{
    if (!startWatchedVideo())
        return nullptr;
    return std::shared_ptr<SdlGameWindow>(new SdlGameWindow(sender, fullScreenAllowed));
}

SdlGameWindow::SdlGameWindow(MessageSender* sender, bool fullScreenAllowed)
    : GameWindow(sender, fullScreenAllowed)
{
    // A close of the one window is the window's own close request, which may be refused.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    readDesktopSize();
}

SdlGameWindow::~SdlGameWindow()
{
    destroyGLContext();
    releaseCursors();
    destroyWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlGameWindow::readDesktopSize()
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
        setScreenSize(mode.w, mode.h);
}

void SdlGameWindow::destroyWindow()
{
    if (!m_window)
        return;
    destroyGLContext();
    watchGameWindow(nullptr);
    // SDL hides the window first and waits for its unmap, which a window another program
    // destroyed never gets.
    runWindowWait(m_window, AwaitedWindowEvent::Unmap, [this] { SDL_DestroyWindow(m_window); }, *m_clock);
    m_window = nullptr;
    m_drawable = DrawableSize();
    m_translator.setWindowId(0);
}

void SdlGameWindow::beginClosing()
{
    // The renderer lets go of its context on the window first, which another program may
    // already have destroyed.
    if (m_window)
        watchGameWindow(nullptr);
}

void SdlGameWindow::show()
{
    // SDL waits for the map, which a window destroyed before it was mapped never gets, nor
    // one whose window manager does not answer. A window the player minimized stays so: SDL maps
    // one it has heard was iconified, and a full-screen switch shows the window.
    if (m_window && !isSeenMinimized())
        runWindowWait(m_window, AwaitedWindowEvent::Map, [this] { SDL_ShowWindow(m_window); }, *m_clock);
}

void SdlGameWindow::hide()
{
    if (m_window)
        runWindowWait(m_window, AwaitedWindowEvent::Unmap, [this] { SDL_HideWindow(m_window); }, *m_clock);
}

bool SdlGameWindow::isSeenMinimized() const
{
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

void SdlGameWindow::setMinimized(bool minimized)
{
    if (!m_window) {
        GameWindow::setMinimized(minimized);
        return;
    }
    // Only asked here: the game takes itself for minimized once the window system has done it
    // (the Minimized step). Without a window manager it never is, and a game that idled as
    // minimized would stop drawing and hearing clicks.
    const bool seenMinimized = isSeenMinimized();
    if (minimized) {
        m_show.askMinimize(seenMinimized);
        SDL_MinimizeWindow(m_window);
    } else if (m_show.askRestore(m_clock->now(), seenMinimized, [this] { return isWindowViewableOnX(m_window); })) {
        restoreWindow();
    }
}

void SdlGameWindow::minimizeOnFocusLoss()
{
    // The focus a full-screen window loses as the window system minimizes it for a share of the
    // game's own goes with a restore on its way, which goes on.
    if (m_window && m_show.restoreStage(m_clock->now(), isSeenMinimized()) == WindowShowState::Restore::Unanswered)
        return;
    setMinimized(true);
}

bool SdlGameWindow::isRestorePending() const
{
    if (!m_window)
        return false;
    switch (m_show.restoreStage(m_clock->now(), isSeenMinimized())) {
    case WindowShowState::Restore::Done:
        return false;
    case WindowShowState::Restore::Unanswered:
    case WindowShowState::Restore::Drawing:
        return true;
    case WindowShowState::Restore::AskServer:
        break;
    }
    // Asked on the connection the frames went down, so the server has them by its answer: a window
    // hidden again since SDL last heard is not drawn.
    return !isWindowViewable(m_window);
}

bool SdlGameWindow::readDisplayBounds(SDL_Rect& bounds) const
{
    const int display = SDL_GetWindowDisplayIndex(m_window);
    return display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0;
}

WindowShowState::Placement SdlGameWindow::readPlacement() const
{
    WindowShowState::Placement place;
    SDL_Rect bounds;
    int x = 0;
    int y = 0;
    if (!m_window || !readDisplayBounds(bounds) || !readWindowPlace(m_window, x, y, place.width, place.height))
        return place;
    place.measured = true;
    place.viewable = isWindowViewable(m_window);
    place.x = x - bounds.x;
    place.y = y - bounds.y;
    place.displayWidth = bounds.w;
    place.displayHeight = bounds.h;
    return place;
}

bool SdlGameWindow::coversDisplay() const
{
    const WindowShowState::Placement place = readPlacement();
    return !place.measured || place.coversDisplay();
}

void SdlGameWindow::restoreWindow()
{
    // SDL's own restore waits, without a bound, for a map a window manager may withhold.
    if (!mapWindowRaised(m_window))
        SDL_RestoreWindow(m_window);
}

void SdlGameWindow::setTitle(const utf8string& title)
{
    GameWindow::setTitle(title);
    if (m_window)
        SDL_SetWindowTitle(m_window, title.c_str());
}

void SdlGameWindow::onCustomCursorsChanged()
{
    // The colour cursors were made from the cursors just replaced or removed.
    if (m_shownCursor && !m_colourCursors.empty()) {
        SDL_SetCursor(systemCursor(CursorArrow));
        m_shownCursor = systemCursor(CursorArrow);
    }
    for (auto& entry : m_colourCursors)
        if (entry.second)
            SDL_FreeCursor(entry.second);
    m_colourCursors.clear();
}

void SdlGameWindow::animateCursor(int ms)
{
    const CustomCursor* cursor = currentCustomCursor();
    const int before = cursor ? cursor->getFrameIndex() : -1;
    GameWindow::animateCursor(ms);
    if (cursor && cursor->getFrameIndex() != before && getManageCursor())
        applyCursor();
}

Rectangle_t<int> SdlGameWindow::getClientRect() const
{
    if (!m_window)
        return GameWindow::getClientRect();
    return {0, 0, getWidth(), getHeight()};
}

void SdlGameWindow::acceptDroppedFiles(bool accept)
{
    m_acceptDrops = accept;
    setDropsAccepted(accept);
    const int state = accept ? SDL_ENABLE : SDL_DISABLE;
    SDL_EventState(SDL_DROPFILE, state);
    SDL_EventState(SDL_DROPBEGIN, state);
    SDL_EventState(SDL_DROPCOMPLETE, state);
    // Dropped text is never taken. SDL's windows advertise drops (XdndAware on X11) while
    // either drop event is on, and drag sources then talk to them.
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
}

bool SdlGameWindow::createWindow()
{
    // The renderer's context: GL 3.3 core, double-buffered, with alpha and a depth buffer;
    // the visual is chosen with the window.
    SdlGLContext::requestAttributes();
    // Files are taken only once someone asks for them; the window is made advertising drops
    // only then.
    acceptDroppedFiles(m_acceptDrops);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (isFullscreen())
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const Rectangle_t<int> r = getWindowRect();
    m_window = SDL_CreateWindow(getTitle().c_str(), r.x, r.y, r.width, r.height, flags);
    if (!m_window) {
        debugLogFormat("SdlGameWindow: no window: %s", SDL_GetError());
        return false;
    }
    screenDragMessages(m_window);
    // Watched before its context is made: a window another program destroyed by then ends the
    // start as on a lost display, where SDL would read the attributes the server refused and
    // crash. The context is made (or the hardware check's taken) before the window first shows;
    // the renderer's later call finds it current.
    watchGameWindow(m_window);
    m_glContext.makeCurrent(m_window);
    m_translator.setWindowId(SDL_GetWindowID(m_window));
    setTitle(getTitle());
    watchDrawableSize();
    return true;
}

void SdlGameWindow::applyWindowRect()
{
    if (!m_window)
        return;
    const Rectangle_t<int> r = getWindowRect();
    SDL_SetWindowSize(m_window, r.width, r.height);
    SDL_SetWindowPosition(m_window, r.x, r.y);
}

bool SdlGameWindow::applyFullscreen(bool fullscreen)
{
    const WindowShowState::Action action = m_show.askFullscreen(m_clock->now(), fullscreen);
    if (!m_window)
        return createWindow();
    if (action.kind == WindowShowState::Action::Uncover) {
        uncoverDisplay();
        return true;
    }
    if (action.kind != WindowShowState::Action::AskSystem)
        return true;
    // The desktop's own mode: the renderer letterboxes the game into whatever drawable the
    // window gets, which without a window manager stays the windowed one until the grace time
    // is over and the game covers the display itself.
    const bool done = SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    // SDL tells the window manager only of a window mapped, and writes the property of one
    // unmapped, which a window manager reads only as it first maps the window: a leave asked while
    // the window manager had the window iconified came back full screen with the game drawing as
    // windowed. Once more does no harm to a window mapped.
    if (done)
        askFullscreenState(m_window, fullscreen);
    watchDrawableSize();
    return done;
}

WindowShowState::Placement SdlGameWindow::placement()
{
    return readPlacement();
}

bool SdlGameWindow::isViewable()
{
    return isWindowViewable(m_window);
}

bool SdlGameWindow::managerHoldsFullscreen()
{
    return readFullscreenState(m_window);
}

void SdlGameWindow::afterEvents()
{
    // A window manager may grant a size without an event SDL passes on (it had assumed that
    // size already), so for a while after a switch the drawable is read once a frame.
    if (m_drawableChecks > 0) {
        --m_drawableChecks;
        refreshDrawableSize();
    }
    if (m_window)
        carryOut(m_show.afterEvents(m_clock->now(), isFullscreen(), *this));
}

void SdlGameWindow::carryOut(const WindowShowState::Action& action)
{
    if (action.shownAgain)
        watchDrawableSize();
    switch (action.kind) {
    case WindowShowState::Action::None:
    case WindowShowState::Action::AskSystem:
        return;
    case WindowShowState::Action::Cover:
        debugLog("SdlGameWindow", "full screen was not granted (no window manager, or one without full screen); "
                                  "the window covers the display");
        coverDisplay(action.x, action.y);
        return;
    case WindowShowState::Action::Move:
        debugLogFormat("SdlGameWindow: the window manager keeps the covering window off the display's corner; "
                       "it is asked to stand at %d,%d from it",
                       action.x, action.y);
        placeCover(action.x, action.y);
        return;
    case WindowShowState::Action::LeaveOffDisplay:
        debugLogFormat("SdlGameWindow: the window manager keeps the covering window %d,%d off the display's "
                       "corner after %d moves; it is left there",
                       action.x, action.y, WindowShowState::CoverMovesAtMost);
        return;
    case WindowShowState::Action::Uncover:
        uncoverDisplay();
        return;
    case WindowShowState::Action::TellWindowed:
        debugLog("SdlGameWindow", "the window manager showed the window full screen again; leaving it");
        askFullscreenState(m_window, false);
        return;
    case WindowShowState::Action::Restore:
        restoreWindow();
        return;
    }
}

void SdlGameWindow::coverDisplay(int x, int y)
{
    // SDL's full-screen state off first: it keeps a full-screen window's size to itself.
    SDL_SetWindowFullscreen(m_window, 0);
    // SDL changing the border of a window it takes for shown waits, without end, until the window
    // is viewable: one the window manager iconified meanwhile (SDL has not heard yet) is covered
    // once it shows again.
    if (!runWhileViewable(m_window, [this] { SDL_SetWindowBordered(m_window, SDL_FALSE); })) {
        m_show.coverRefused(m_clock->now());
        return;
    }
    placeCover(x, y);
    SDL_RaiseWindow(m_window);
    m_show.coverMade(m_clock->now());
}

void SdlGameWindow::placeCover(int x, int y)
{
    SDL_Rect bounds;
    if (!readDisplayBounds(bounds))
        return;
    // The display's size, standing at x, y from its corner, in one request on X; elsewhere the size
    // first, so that SDL's last request is the place.
    if (!askWindowPlace(m_window, bounds.x + x, bounds.y + y, bounds.w, bounds.h)) {
        SDL_SetWindowSize(m_window, bounds.w, bounds.h);
        SDL_SetWindowPosition(m_window, bounds.x + x, bounds.y + y);
    }
    watchDrawableSize();
}

void SdlGameWindow::uncoverDisplay()
{
    // As for the cover: a window off the screen stays covering until it shows again.
    if (!runWhileViewable(m_window, [this] { SDL_SetWindowBordered(m_window, SDL_TRUE); }))
        return;
    m_show.uncovered();
    applyWindowRect();
    watchDrawableSize();
}

uint32_t SdlGameWindow::getWindowId() const
{
    return m_window ? SDL_GetWindowID(m_window) : 0;
}

PointF SdlGameWindow::getMousePixels() const
{
    if (!m_window || SDL_GetMouseFocus() != m_window)
        return {-1.0f, -1.0f};
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

int SdlGameWindow::pumpEvents()
{
    int count = 0;
    while (dispatchOneEvent())
        ++count;
    return count;
}

bool SdlGameWindow::dispatchOneEvent()
{
    SDL_Event event;
    if (!SDL_PollEvent(&event)) {
        // Once a frame: the main loop asks for events one at a time until none waits.
        afterEvents();
        return false;
    }
    handleEvent(event);
    // Dropped names are the receiver's to free.
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
        SDL_free(event.drop.file);
    return true;
}

void SdlGameWindow::handleEvent(const SDL_Event& event)
{
    if (event.type == SDL_WINDOWEVENT && m_window && event.window.windowID == SDL_GetWindowID(m_window)) {
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            watchDrawableSize();
        const uint64_t now = m_clock->now();
        switch (event.window.event) {
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            m_show.hidden();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_show.placed(now);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            m_show.exposed(now);
            break;
        default:
            break;
        }
    }
    // Taken out of the member while applied: a step may send messages whose listeners pump
    // again, and that nested pass then starts from an empty list; the storage is reused.
    OvVector<WindowStep> steps;
    steps.swap(m_steps);
    steps.clear();
    m_translator.translate(event, *this, static_cast<uint16_t>(SDL_GetModState()), steps);
    for (const WindowStep& step : steps)
        applyStep(step);
    steps.clear();
    m_steps.swap(steps);
}

void SdlGameWindow::applyStep(const WindowStep& step)
{
    switch (step.kind) {
    case WindowStep::Send:
        send(step.message.getId(), step.message.getData());
        return;
    case WindowStep::Close:
        requestClose();
        return;
    case WindowStep::Minimized:
        // Read of the server only when a restore waits: a window manager may say the window is
        // minimized before it unmaps it.
        switch (m_window ? m_show.minimizeLanded(m_clock->now(), [this] { return isWindowViewableOnX(m_window); })
                         : WindowShowState::Landing::Minimized) {
        case WindowShowState::Landing::Minimized:
            onSystemMinimized();
            return;
        case WindowShowState::Landing::RestoreNow:
            restoreWindow();
            return;
        case WindowShowState::Landing::RestoreOnceOff:
            return;
        }
        return;
    case WindowStep::Restored:
        onSystemRestored();
        return;
    case WindowStep::Maximized:
        // Maximizing means full screen; a window that may not go there stays as it was.
        // SDL's restore maps a window it finds unmapped and waits, without end, for the map; one
        // the window manager has iconified meanwhile is left as it is.
        if (canGoFullscreen())
            onSystemMaximized();
        else if (m_window)
            runWhileViewable(m_window, [this] { SDL_RestoreWindow(m_window); });
        return;
    case WindowStep::Activated:
        onActivation(true);
        return;
    case WindowStep::Deactivated:
        onActivation(false);
        return;
    case WindowStep::MouseLeft:
        onMouseLeftWindow();
        return;
    case WindowStep::DisplayChanged:
        readDesktopSize();
        onDisplayChanged();
        return;
    case WindowStep::Escape:
        onEscapePressed();
        return;
    }
}

void SdlGameWindow::bringToFront()
{
    if (!m_window)
        return;
    if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED)
        restoreWindow();
    SDL_RaiseWindow(m_window);
}

SDL_Cursor* SdlGameWindow::systemCursor(StandardCursor kind)
{
    if (kind < 0 || kind >= CursorHidden)
        kind = CursorArrow;
    SDL_Cursor*& cursor = m_systemCursors[kind];
    if (!cursor) {
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        switch (kind) {
        case CursorHand:
            id = SDL_SYSTEM_CURSOR_HAND;
            break;
        case CursorTextBeam:
            id = SDL_SYSTEM_CURSOR_IBEAM;
            break;
        case CursorWait:
            id = SDL_SYSTEM_CURSOR_WAIT;
            break;
        case CursorAppStarting:
            id = SDL_SYSTEM_CURSOR_WAITARROW;
            break;
        case CursorNotAllowed:
            id = SDL_SYSTEM_CURSOR_NO;
            break;
        default: // SDL has no help cursor
            break;
        }
        cursor = SDL_CreateSystemCursor(id);
    }
    return cursor;
}

SDL_Cursor* SdlGameWindow::colourCursor(const CustomCursor& cursor)
{
    const auto key = std::make_pair(&cursor, cursor.getFrameIndex());
    auto it = m_colourCursors.find(key);
    if (it != m_colourCursors.end())
        return it->second;
    SDL_Cursor* made = nullptr;
    const CursorFrame* frame = cursor.currentFrame();
    if (frame && frame->isValid()) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame->pixels.data()), frame->width,
                                               frame->height, 32, frame->width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            made = SDL_CreateColorCursor(surface, cursor.getHotSpot().x, cursor.getHotSpot().y);
            SDL_FreeSurface(surface);
        }
    }
    m_colourCursors[key] = made;
    return made;
}

void SdlGameWindow::applyCursor()
{
    SDL_Cursor* wanted = nullptr;
    bool visible = true;
    if (isCustomCursorShown()) {
        wanted = colourCursor(*currentCustomCursor());
        visible = wanted != nullptr;
    } else if (getClassCursor() == CursorHidden) {
        visible = false;
    } else {
        wanted = systemCursor(getClassCursor());
    }
    if (wanted && wanted != m_shownCursor) {
        SDL_SetCursor(wanted);
        m_shownCursor = wanted;
    }
    if (visible != m_cursorVisible) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        m_cursorVisible = visible;
    }
}

void SdlGameWindow::releaseCursors()
{
    if (m_shownCursor)
        SDL_SetCursor(SDL_GetDefaultCursor());
    m_shownCursor = nullptr;
    for (auto& entry : m_colourCursors)
        if (entry.second)
            SDL_FreeCursor(entry.second);
    m_colourCursors.clear();
    for (SDL_Cursor*& cursor : m_systemCursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
}

bool SdlGameWindow::createGLContext(bool /*depthBuffer*/)
{
    const bool made = m_glContext.makeCurrent(m_window);
    // GLX tells the drawable's real size only with the context current.
    watchDrawableSize();
    return made;
}

void SdlGameWindow::destroyGLContext()
{
    m_glContext.destroy();
}

void SdlGameWindow::swapBuffers()
{
    m_glContext.swap(m_window);
    // While a restore waits for its frames, one drawn before the window manager has put the window
    // back where it stood is not one the player sees.
    m_show.swapped(m_clock->now(), [this] { return !isFullscreen() || coversDisplay(); });
}

bool SdlGameWindow::setSwapInterval(int interval)
{
    return m_glContext.setSwapInterval(interval);
}

int SdlGameWindow::getClientPixelWidth() const
{
    return m_drawable.width > 0 ? m_drawable.width : getWidth();
}

int SdlGameWindow::getClientPixelHeight() const
{
    return m_drawable.height > 0 ? m_drawable.height : getHeight();
}

void SdlGameWindow::watchDrawableSize()
{
    // Some three seconds of frames at 60 fps after the last switch or size event.
    m_drawableChecks = 180;
    refreshDrawableSize();
}

void SdlGameWindow::refreshDrawableSize()
{
    const DrawableSize size = readDrawableSize(m_window);
    if (size.width == m_drawable.width && size.height == m_drawable.height &&
        size.pointWidth == m_drawable.pointWidth && size.pointHeight == m_drawable.pointHeight)
        return;
    m_drawable = size;
    updateLetterbox();
}

bool SdlGameWindow::isShownFullscreen() const
{
    return isFullscreen() && (!m_window || coversDisplay());
}

int SdlGameWindow::getDisplayCount() const
{
    const int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 0;
}

int SdlGameWindow::getWindowDisplay() const
{
    return m_window ? SDL_GetWindowDisplayIndex(m_window) : -1;
}

bool SdlGameWindow::getDisplayModes(int display, DisplayMode& desktop, OvVector<DisplayMode>& modes) const
{
    modes.clear();
    SDL_DisplayMode current;
    if (SDL_GetDesktopDisplayMode(display, &current) != 0)
        return false;
    desktop = {current.w, current.h, static_cast<int>(current.format)};
    const int count = SDL_GetNumDisplayModes(display);
    bool hasDesktop = false;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
            continue;
        modes.pushBack({mode.w, mode.h, static_cast<int>(mode.format)});
        hasDesktop =
            hasDesktop || (mode.w == current.w && mode.h == current.h && mode.format == current.format);
    }
    // Some video drivers list no modes at all; the desktop's own is always there.
    if (!hasDesktop)
        modes.pushBack(desktop);
    return true;
}

void SdlGameWindow::setPresentation(const DisplayModeRecord& mode, const LetterboxTransform& transform)
{
    m_presentMode = mode;
    m_presentTransform = transform;
    updateLetterbox();
}

void SdlGameWindow::updateLetterbox()
{
    LetterboxTransform t = m_presentTransform;
    // The transform is in the pixels of the frame the renderer laid out; the mouse comes in
    // the window's coordinates.
    scaleLetterboxToWindow(t.scaleX, t.scaleY, m_presentMode.width, m_presentMode.height,
                           m_drawable.pointWidth, m_drawable.pointHeight);
    setLetterbox(t.offsetX, t.offsetY, t.scaleX, t.scaleY);
}

} // namespace Ovra
