// The services scripts and widgets call: message boxes, the clipboard, opening web
// addresses and the keyboard state, all through the current PlatformServices.
#pragma once

#include "core/MessageBoxCodes.h"
#include "core/OvVector.h"
#include "core/utf8string.h"

namespace Ovra {

class iServiceWindow;

// The buttons of a kind, in the order shown.
OvVector<int> messageBoxButtons(int kind);
// "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"; empty for other values.
const char* messageBoxButtonLabel(int result);

// A modal box with the text, the caption and the buttons of kind; returns the
// MessageBoxResult, Cancel (2) for any unexpected answer.
int showMessageBox(const utf8string& text, const utf8string& caption, int kind);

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

// Opens an http or https address in the browser (never through a shell). A full-screen
// window is minimized first. Anything else, and any parameters, are refused and logged;
// the directory means nothing to an address and is not used.
int shellOpen(iServiceWindow* window, const utf8string& file, const utf8string& directory,
              const utf8string& parameters);
// Whether shellOpen would open it: "http://" or "https://" (any case), a host, and no
// blanks or control characters.
bool isOpenableUrl(const utf8string& url);

// Whether the key with this engine key code is held down now.
bool isKeyDown(int engineKey);

} // namespace Ovra
