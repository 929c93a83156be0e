// PlatformServices: the machine-facing services that differ between the SDL back end
// and the headless one (message boxes, the clipboard, opening web addresses, the
// keyboard state), and the one place where the current implementation is kept.
#pragma once

#include "core/Assert.h"
#include "core/OvVector.h"
#include "core/utf8string.h"

#include <memory>
#include <optional>
#include <string>

namespace Ovra {

// How an address handed to the browser went, once that is known.
struct UrlOpenOutcome
{
    int open = 0; // the number openUrl answered
    bool opened = false;
};

class PlatformServices
{
public:
    virtual ~PlatformServices() = default;

    // "sdl" or "headless".
    virtual const char* getName() const = 0;

    // A modal box with the buttons of kind (MessageBoxKind); answers the MessageBoxResult
    // pressed, or 0 when no box could be shown.
    virtual int showMessageBox(const utf8string& text, const utf8string& caption, int kind) = 0;
    // The assertion dialog; answers an AssertionChoice.
    virtual int showAssertionDialog(const AssertionReport& report) = 0;

    // The clipboard's text as it is stored (normally UTF-8); nullopt without text.
    virtual std::optional<std::string> getClipboardBytes() = 0;
    virtual bool setClipboardText(const utf8string& text) = 0;

    // Starts opening an http or https address in the user's browser, without waiting for it;
    // shellOpen has checked it. Answers a number (above 0) for pollUrlOpens to tell of, or 0
    // when nothing could be started.
    virtual int openUrl(const utf8string& url) = 0;
    // The opens whose outcome came since the last call, each told once; never waits. The
    // program that opens an address may say it failed some time after it started.
    virtual OvVector<UrlOpenOutcome> pollUrlOpens() = 0;

    // Whether the key with this virtual-key number is held down now.
    virtual bool isVirtualKeyDown(int virtualKey) = 0;
};

// The services in use. Made by choosePlatformServices on first use; installing or
// creating services also installs the assertion dialog that shows reports through them.
std::shared_ptr<PlatformServices> getPlatformServices();
// Tests install the headless services here; null makes the next use choose again.
void setPlatformServices(std::shared_ptr<PlatformServices> services);

// The choice: headless when SDL_VIDEODRIVER is "offscreen" or "dummy", when SDL's video
// cannot start or when SDL found no display and fell back on one of those drivers by itself;
// SDL otherwise.
std::shared_ptr<PlatformServices> choosePlatformServices();
bool isHeadlessVideoDriver(const char* driver);
// Whether the request (SDL_VIDEODRIVER: one driver name or a comma-separated list) names the
// driver; names compare without case.
bool isVideoDriverRequested(const char* driver, const char* request);
// Whether the video driver SDL runs on shows a picture to someone: any real driver does; the
// offscreen and dummy drivers count only when the request asked for them, since SDL falls
// back on its offscreen driver by itself where it finds no display.
bool isDisplayVideoDriver(const char* driver, const char* request);

} // namespace Ovra
