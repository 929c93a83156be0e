// The program's end in order when its X display goes away or another program destroys the
// game's window, under SDL's x11 video driver. Xlib's own answer to both is exit() from inside
// whatever call found it (a frame, the hardware check), with nothing saved and the engine's
// threads still running.
#pragma once

struct SDL_Window;

namespace Ovra {

// Starts SDL's video (SDL_InitSubSystem) with the handlers in the libX11 that SDL uses, found
// by name, so the engine needs no X libraries of its own; other video drivers are left alone.
// Where SDL is linked with libX11 the handlers are in place before SDL connects, so a server
// gone during SDL's own start ends the game in order too, and the error handler SDL puts back
// before it closes the display is the watch's; once SDL has put its own (which ends in Xlib's
// exit()), the watch's replaces it. False when SDL's video does not start.
bool startWatchedVideo();

// The game's window, or null once it goes: an X error that names it as a window or drawable
// that does not exist means it was destroyed under the game, which then ends as on a lost
// display. Once the game closes it (null), such an error means another program destroyed it
// first: the game was ending anyway and goes on with its end, saying so once. Other X errors
// are logged and the game (or its closing) goes on.
void watchGameWindow(SDL_Window* window);

// What the error handler does with one error the server reports.
enum class XErrorAnswer
{
    EndGame,       // it names the game's window as gone: the game ends as on a lost display
    ClosedGone,    // it names the window the game is closing as gone: said once, not counted
    Log,           // a line in the log, and the game goes on
    LogClosing,    // a line in the log saying it came as the game closed its window
    SayMoreFollow, // one line saying that later errors are not logged (a request that fails
                   // every frame would fill the log)
    GoOn,          // nothing more is logged
};
// The errors logged, one line each, before the line that says more follow.
inline constexpr int kMaxXErrorsLogged = 20;
// errorCode and resource as the error reports them, gameWindow the window's X id (0 while there
// is none), closedWindow the X id it had once the game closed it (else 0), closedGoneSeen whether
// an error already named the closed window as gone, errorsBefore how many errors were counted
// before this one (the closed window's are not).
XErrorAnswer answerXError(int errorCode, unsigned long resource, unsigned long gameWindow, unsigned long closedWindow,
                          bool closedGoneSeen, int errorsBefore);

} // namespace Ovra
