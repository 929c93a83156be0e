// SDL2 services: message boxes, clipboard, web addresses and keyboard state.
#include "platform/sdl/SdlPlatformServices.h"

#include "core/DebugLog.h"
#include "platform/SystemServices.h"
#include "platform/sdl/BoxProgram.h"
#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/XBoxWatch.h"
#include "platform/sdl/XClipboardOwner.h"
#include "platform/sdl/XDisplayWatch.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Ovra {

namespace {

// A clipboard owner that answers at all answers a request for its types at once; SDL's own
// wait for the text is a second.
constexpr int kClipboardOwnerTimeoutMs = 500;

// Message boxes show plain line feeds.
std::string displayText(const utf8string& text)
{
    utf8string copy = text;
    copy.replaceAll("\r\n", "\n");
    return copy.bytes();
}

// The box's buttons as the box program takes them: Enter presses the first, Escape Cancel
// where there is one, and OK in a box with OK alone.
std::vector<BoxButton> boxButtons(const OvVector<int>& results)
{
    std::vector<BoxButton> buttons;
    for (int i = 0; i < results.size(); ++i) {
        BoxButton button;
        button.id = results[i];
        button.label = messageBoxButtonLabel(results[i]);
        button.enterKey = i == 0;
        button.escapeKey =
            results[i] == MessageBoxResultCancel || (results.size() == 1 && results[i] == MessageBoxResultOk);
        buttons.push_back(button);
    }
    return buttons;
}

// Shows the box and waits for it; what the player did to the game meanwhile is dropped, in
// SDL's queue and in the game's own, and what the player did once the box had gone stays.
int showBox(const std::string& title, const std::string& message, const std::vector<BoxButton>& buttons)
{
    const unsigned long owner = findBoxOwner();
    std::optional<int> pressed;
    {
        XBoxWatch watch(owner);
        pressed = runBoxProgram(owner, title, message, buttons, [&watch] {
            watch.look();
            runMessageBoxWaitTask();
        });
        forgetEventsTakenByBox(watch.finish());
    }
    runMessageBoxClosedTask();
    if (!pressed) {
        debugLog("Message box", "could not be shown: " + utf8string(message));
        return 0;
    }
    return *pressed;
}

} // namespace

std::unique_ptr<SdlPlatformServices> SdlPlatformServices::create(iClock& clock)
{
    // SDL drops a press it reads within 10 ms of the window's focus: after a box, the window
    // manager gives the focus back as the player clicks on, and the game reads both at once. With
    // this, every press that reaches the window as it gets the focus acts, whichever window had
    // it. A window manager that takes the click that focuses a window for itself (openbox's
    // click to focus passes none on) still leaves that click without effect in the game.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (!startWatchedVideo()) {
        debugLog("Platform", utf8string("SDL video could not start: ") + SDL_GetError());
        return nullptr;
    }
    // Where SDL finds no display it runs on a driver without one, where no box could show.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!isDisplayVideoDriver(driver, std::getenv("SDL_VIDEODRIVER"))) {
        debugLog("Platform",
                 utf8string("SDL found no display (video driver ") + (driver ? driver : "none") + ")");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::unique_ptr<SdlPlatformServices>(new SdlPlatformServices(clock));
}

SdlPlatformServices::~SdlPlatformServices()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlPlatformServices::showMessageBox(const utf8string& text, const utf8string& caption, int kind)
{
    return showBox(displayText(caption), displayText(text), boxButtons(messageBoxButtons(kind)));
}

int SdlPlatformServices::showAssertionDialog(const AssertionReport& report)
{
    enum
    {
        CopyButton = 1,
        IgnoreButton,
        IgnoreForeverButton,
    };
    const std::vector<BoxButton> buttons = {
        {CopyButton, false, false, "Copy to Clipboard"},
        {IgnoreButton, false, false, "Ignore"},
        {IgnoreForeverButton, false, false, "Ignore Forever"},
    };
    const std::string message = displayText(
        "Text:\n" + report.text + "\n\nExpression:\n" + report.expression + " in function " +
        report.function + "\n\nFile: " + report.file + "\nLine: " + utf8string(std::to_string(report.line)) +
        "\n\nRecent Log Entries:\n" + report.log);
    for (;;) {
        const int pressed = showBox("Assertion Failed", message, buttons);
        switch (pressed) {
        case 0:
            return 0;
        case CopyButton:
            setClipboardText(formatAssertionClipboardText(report));
            continue;
        case IgnoreButton:
            return AssertIgnore;
        case IgnoreForeverButton:
            return AssertIgnoreForever;
        default:
            // Closed, by the player or a quit signal: the main loop ends the game after a quit.
            return AssertDebug;
        }
    }
}

std::optional<std::string> SdlPlatformServices::getClipboardBytes()
{
    if (!x11ClipboardOwnerAnswers(kClipboardOwnerTimeoutMs, m_clock)) {
        debugLog("Clipboard", "its owner did not answer; nothing is pasted and the clipboard stays with it");
        return std::nullopt;
    }
    // No SDL_HasClipboardText first: under X it fetches the whole text as well.
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    std::string bytes(text);
    SDL_free(text);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

bool SdlPlatformServices::setClipboardText(const utf8string& text)
{
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        debugLog("Clipboard", utf8string("could not be set: ") + SDL_GetError());
        return false;
    }
    noteGameClipboardOwner();
    return true;
}

int SdlPlatformServices::openUrl(const utf8string& url)
{
    // Not SDL_OpenURL: it answers success whatever becomes of the address.
    return m_urlOpener.start(url.bytes());
}

OvVector<UrlOpenOutcome> SdlPlatformServices::pollUrlOpens()
{
    return m_urlOpener.poll();
}

bool SdlPlatformServices::isVirtualKeyDown(int virtualKey)
{
    int keyCount = 0;
    const Uint8* state = SDL_GetKeyboardState(&keyCount);
    return isVirtualKeyDownIn(virtualKey, state, keyCount);
}

} // namespace Ovra
