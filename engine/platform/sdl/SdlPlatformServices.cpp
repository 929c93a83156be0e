// SDL2 services: message boxes, clipboard, web addresses and keyboard state.
#include "platform/sdl/SdlPlatformServices.h"

#include "core/DebugLog.h"
#include "platform/SystemServices.h"
#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/XClipboardOwner.h"
#include "platform/sdl/XDisplayWatch.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Ovra {

namespace {

// Answer of a box closed without a button.
constexpr int kClosed = -1;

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

// Keeps every event but the game window's focus changes.
int keepAllButFocusChanges(void* /*unused*/, SDL_Event* event)
{
    return !(event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                                event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED));
}

} // namespace

void forgetFocusTakenByBox()
{
    SDL_PumpEvents();
    SDL_FilterEvents(&keepAllButFocusChanges, nullptr);
}

std::unique_ptr<SdlPlatformServices> SdlPlatformServices::create(iClock& clock)
{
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
    OvVector<int> results = messageBoxButtons(kind);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int i = 0; i < results.size(); ++i) {
        SDL_MessageBoxButtonData button{};
        button.buttonid = results[i];
        button.text = messageBoxButtonLabel(results[i]);
        if (i == 0)
            button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape means Cancel where there is one, and OK in a box with OK alone.
        if (results[i] == MessageBoxResultCancel || (results.size() == 1 && results[i] == MessageBoxResultOk))
            button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(button);
    }
    std::string message = displayText(text);
    std::string title = displayText(caption);
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = nullptr;
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = kClosed;
    const int shown = SDL_ShowMessageBox(&data, &pressed);
    forgetFocusTakenByBox();
    if (shown != 0) {
        debugLog("Message box", utf8string("could not be shown: ") + SDL_GetError());
        return 0;
    }
    return pressed;
}

int SdlPlatformServices::showAssertionDialog(const AssertionReport& report)
{
    enum
    {
        CopyButton = 1,
        IgnoreButton,
        IgnoreForeverButton,
    };
    const SDL_MessageBoxButtonData buttons[] = {
        {0, CopyButton, "Copy to Clipboard"},
        {0, IgnoreButton, "Ignore"},
        {0, IgnoreForeverButton, "Ignore Forever"},
    };
    std::string message = displayText("Text:\n" + report.text + "\n\nExpression:\n" + report.expression +
                                      " in function " + report.function + "\n\nFile: " + report.file +
                                      "\nLine: " + utf8string(std::to_string(report.line)) +
                                      "\n\nRecent Log Entries:\n" + report.log);
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = "Assertion Failed";
    data.message = message.c_str();
    data.numbuttons = 3;
    data.buttons = buttons;
    for (;;) {
        int pressed = kClosed;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) {
            debugLog("Assertion dialog", utf8string("could not be shown: ") + SDL_GetError());
            return 0;
        }
        switch (pressed) {
        case CopyButton:
            setClipboardText(formatAssertionClipboardText(report));
            continue;
        case IgnoreButton:
            return AssertIgnore;
        case IgnoreForeverButton:
            return AssertIgnoreForever;
        default:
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
