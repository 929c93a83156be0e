// The services scripts and widgets call: message boxes, the clipboard, opening web
// addresses and the keyboard state, all through the current PlatformServices.
#pragma once

#include "core/MessageBoxCodes.h"
#include "core/OvVector.h"
#include "core/utf8string.h"

#include <functional>

namespace Ovra {

class iServiceWindow;

// The buttons of a kind, in the order shown.
OvVector<int> messageBoxButtons(int kind);
// "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"; empty for other values.
const char* messageBoxButtonLabel(int result);

// A modal box with the text, the caption and the buttons of kind; returns the
// MessageBoxResult, Cancel (2) for any unexpected answer.
int showMessageBox(const utf8string& text, const utf8string& caption, int kind);
// Runs while a message box is up, between looks at it (the application answers second starts
// there); empty for none.
void setMessageBoxWaitTask(std::function<void()> task);
void runMessageBoxWaitTask();
// Runs once a message box has closed: the application drops the input it queued for the game
// before the box came or while it was up, which was meant for the game as it stood then (a second
// SHARE clicked before the first one's box showed would show a box of its own); empty for none.
void setMessageBoxClosedTask(std::function<void()> task);
void runMessageBoxClosedTask();

// The clipboard's text; text that is not UTF-8 is taken as the system's code page.
// Empty without text.
utf8string getClipboardText();
bool setClipboardText(const utf8string& text);

// shellOpen results, in the shell's manner: above 32 is success.
enum ShellOpenResult
{
    ShellOpenRefused = 5,
    ShellOpenFailed = 31,
    ShellOpenDone = 33,
};
// Whether a shellOpen result says the address is on its way to the browser.
constexpr bool shellOpenSucceeded(int result)
{
    return result > 32;
}

// Told, once, that an address did not open, with why in words for the player.
using OpenFailure = std::function<void(const utf8string& why)>;

// Opens an http or https address in the browser (never through a shell) without waiting for
// the program that opens it. Anything else, and any parameters, are refused and logged; the
// directory means nothing to an address and is not used. A full-screen window is minimized
// once that program started, so the browser shows. When the address does not open (refused,
// no program could be started, or the program said it failed, which pollShellOpens learns
// later) failed is called; a window minimized for it is restored first.
int shellOpen(iServiceWindow* window, const utf8string& file, const utf8string& directory,
              const utf8string& parameters, OpenFailure failed = nullptr);
// Once per pass of the main loop, minimized or not: the outcomes of the opens still running,
// told as shellOpen says, window being the one they were opened over. Never waits.
void pollShellOpens(iServiceWindow* window);
// Whether shellOpen would open it: "http://" or "https://" (any case), a host, and no
// blanks or control characters.
bool isOpenableUrl(const utf8string& url);

// Whether the key with this engine key code is held down now.
bool isKeyDown(int engineKey);

} // namespace Ovra
