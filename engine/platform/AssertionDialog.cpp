// The hook between the core's assertions and the platform's dialog.
#include "platform/AssertionDialog.h"

#include "core/DebugLog.h"
#include "platform/PlatformServices.h"
#include "platform/SystemServices.h"
#include "platform/iServiceWindow.h"

#include <atomic>

namespace Ovra {

namespace {

std::atomic<iServiceWindow*> g_window{nullptr};

} // namespace

void installAssertionDialog()
{
    setAssertionDialog(&showAssertionDialog);
}

void setAssertionWindow(iServiceWindow* window)
{
    g_window = window;
}

int showAssertionDialog(const AssertionReport& report)
{
    // The dialog could not be seen behind a full-screen game.
    if (iServiceWindow* window = g_window.load(); window && window->isFullscreen())
        window->setFullscreen(false);
    debugLog("Assertion failed", formatAssertionMessage(report));
    int choice = getPlatformServices()->showAssertionDialog(report);
    if (choice >= AssertDebug && choice <= AssertExit)
        return choice;
    // No dialog: the plain message box instead, then carry on as after Debug.
    showMessageBox(formatAssertionMessage(report), "Assert", MessageBoxOk);
    return AssertDebug;
}

} // namespace Ovra
