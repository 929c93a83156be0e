// The X display's handlers, put into the libX11 SDL loaded, found by name.
#include "platform/sdl/XDisplayWatch.h"

#include "core/DebugLog.h"
#include "platform/DisplayLoss.h"
#include "platform/PlatformServices.h"
#include "platform/sdl/X11Functions.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace Ovra {

namespace {

// The game window's X id; 0 while there is none.
std::atomic<unsigned long> g_gameWindow{0};
// The id the game window had once the game closed it; 0 before.
std::atomic<unsigned long> g_closedWindow{0};
// Whether the closed window was said to be gone.
std::atomic<bool> g_closedGoneSaid{false};
// Errors counted so far.
std::atomic<int> g_errorsAnswered{0};

bool onX11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

// Called when the connection to the X server breaks. Xlib ends the process with exit() once it
// returns, so it never does.
int onXConnectionLost(Display* /*display*/)
{
    endForLostDisplay("X server connection closed");
}

// Called for each error the server reports. Nothing here may make a request of the server.
int onXError(Display* /*display*/, XErrorEvent* error)
{
    const XErrorAnswer answer = answerXError(error->error_code, error->resourceid, g_gameWindow.load(),
                                             g_closedWindow.load(), g_closedGoneSaid.load(), g_errorsAnswered.load());
    if (answer != XErrorAnswer::ClosedGone)
        g_errorsAnswered.fetch_add(1);
    switch (answer) {
    case XErrorAnswer::EndGame:
        endForLostDisplay("the game window was destroyed");
    case XErrorAnswer::ClosedGone:
        // Each of the closing's requests on the window fails alike.
        if (!g_closedGoneSaid.exchange(true))
            debugLogFormat("X error %d on request %d.%d (resource 0x%lx): another program destroyed the game "
                           "window as the game closed it; the closing goes on",
                           error->error_code, error->request_code, error->minor_code, error->resourceid);
        break;
    case XErrorAnswer::Log:
        debugLogFormat("X error %d on request %d.%d (resource 0x%lx): the game goes on", error->error_code,
                       error->request_code, error->minor_code, error->resourceid);
        break;
    case XErrorAnswer::LogClosing:
        debugLogFormat("X error %d on request %d.%d (resource 0x%lx) as the game closed its window: the closing "
                       "goes on",
                       error->error_code, error->request_code, error->minor_code, error->resourceid);
        break;
    case XErrorAnswer::SayMoreFollow:
        debugLog("", "More X errors follow; they are not logged");
        break;
    case XErrorAnswer::GoOn:
        break;
    }
    return 0;
}

// A connection of the watch's own to the same server, never used: the server's end of it
// closes when the server goes, which a signal handler can see. Kept for the process's life.
struct WatchConnection
{
    std::atomic<void*> connection{nullptr};
    std::atomic<int> fd{-1};
};
WatchConnection g_watch;

const char* xServerGone()
{
    const int fd = g_watch.fd.load();
    if (!g_watch.connection.load() || fd < 0)
        return nullptr;
    pollfd closed{fd, POLLRDHUP, 0};
    const bool gone = ::poll(&closed, 1, 0) == 1 && (closed.revents & (POLLRDHUP | POLLHUP | POLLERR));
    return gone ? "X server connection closed" : nullptr;
}

// Through the libxcb that SDL's libX11 loaded: one connection set-up, no requests.
void openWatchConnection()
{
    if (g_watch.connection.load())
        return;
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_get_file_descriptor) fileDescriptor = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    if (!findXcbFunction(connect, "xcb_connect") || !findXcbFunction(hasError, "xcb_connection_has_error") ||
        !findXcbFunction(fileDescriptor, "xcb_get_file_descriptor") ||
        !findXcbFunction(disconnect, "xcb_disconnect"))
        return;
    xcb_connection_t* connection = connect(nullptr, nullptr);
    if (connection && hasError(connection) == 0) {
        g_watch.fd = fileDescriptor(connection);
        g_watch.connection = connection;
        setDisplayGoneCheck(&xServerGone);
    } else if (connection) {
        disconnect(connection);
    }
}

// Into the libX11 already loaded; without one, nothing.
void setXHandlers()
{
    decltype(&XSetIOErrorHandler) setIoErrorHandler = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    if (findX11Function(setIoErrorHandler, "XSetIOErrorHandler"))
        setIoErrorHandler(&onXConnectionLost);
    // Before SDL connects, so that the handler SDL keeps and puts back before it closes the
    // display is this one: errors the closing meets (the window destroyed by another program
    // as the game ends) would otherwise reach Xlib's own, which calls exit() in the middle of
    // the program's end. Once SDL has connected, this one replaces SDL's, which restores the
    // desktop's mode and goes on to the handler it kept. SDL's calls that expect an error put
    // their own handler in place for the call and then this one back.
    if (findX11Function(setErrorHandler, "XSetErrorHandler"))
        setErrorHandler(&onXError);
}

} // namespace

XErrorAnswer answerXError(int errorCode, unsigned long resource, unsigned long gameWindow, unsigned long closedWindow,
                          bool closedGoneSeen, int errorsBefore)
{
    // A window that was destroyed is reported as a window or, by drawing requests, a drawable.
    const bool missing = errorCode == BadWindow || errorCode == BadDrawable;
    if (missing && gameWindow != 0 && resource == gameWindow)
        return XErrorAnswer::EndGame;
    // Once the closed window was found gone, the closing's later requests on ids it meant to
    // read from that window (its parent, its root, left unset when the read failed) fail alike.
    if (missing && closedWindow != 0 && (resource == closedWindow || closedGoneSeen))
        return XErrorAnswer::ClosedGone;
    if (errorsBefore < kMaxXErrorsLogged)
        return closedWindow != 0 ? XErrorAnswer::LogClosing : XErrorAnswer::Log;
    return errorsBefore == kMaxXErrorsLogged ? XErrorAnswer::SayMoreFollow : XErrorAnswer::GoOn;
}

bool startWatchedVideo()
{
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (std::getenv("DISPLAY") && (!requested || !requested[0] || isVideoDriverRequested("x11", requested))) {
        // A request written to a server that has gone raises SIGPIPE, which would end the game
        // where it stands, unsaved; ignored, the write fails and Xlib calls the handler below.
        std::signal(SIGPIPE, SIG_IGN);
        setXHandlers();
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    if (onX11()) {
        setXHandlers();
        openWatchConnection();
    }
    return true;
}

void watchGameWindow(SDL_Window* window)
{
    const unsigned long id = x11Window(window).id;
    const unsigned long before = g_gameWindow.exchange(id);
    if (id != 0) {
        g_closedWindow = 0;
        g_closedGoneSaid = false;
    } else if (before != 0) {
        g_closedWindow = before;
    }
}

} // namespace Ovra
