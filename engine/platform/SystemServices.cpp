// Message boxes, clipboard, web addresses and key state over the current platform services.
#include "platform/SystemServices.h"

#include "core/DebugLog.h"
#include "platform/KeyCodes.h"
#include "platform/PlatformServices.h"
#include "platform/TextConversion.h"
#include "platform/iServiceWindow.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {

// Forwards each request to the services getPlatformServices() returns at that moment, checking or
// converting what goes in and what comes back. An address takes two steps: shellOpen starts it and
// queues a PendingOpen, and pollShellOpens, called repeatedly, later matches the reported outcome
// to that record by its number. A refusal or failed start is told inside shellOpen itself and
// leaves no record. The queue and the two message box tasks are function-local statics without a
// lock.
OvVector<int> messageBoxButtons(int kind)
{
    switch (kind) {
    case MessageBoxOkCancel:
        return {MessageBoxResultOk, MessageBoxResultCancel};
    case MessageBoxYesNo:
        return {MessageBoxResultYes, MessageBoxResultNo};
    case MessageBoxYesNoCancel:
        return {MessageBoxResultYes, MessageBoxResultNo, MessageBoxResultCancel};
    case MessageBoxAbortRetryIgnore:
        return {MessageBoxResultAbort, MessageBoxResultRetry, MessageBoxResultIgnore};
    // An unknown kind, such as 9 or -1, counts as a plain OK box, so showMessageBox accepts just
    // OK for it.
    default:
        return {MessageBoxResultOk};
    }
}

const char* messageBoxButtonLabel(int result)
{
    switch (result) {
    case MessageBoxResultOk:
        return "OK";
    case MessageBoxResultCancel:
        return "Cancel";
    case MessageBoxResultYes:
        return "Yes";
    case MessageBoxResultNo:
        return "No";
    case MessageBoxResultAbort:
        return "Abort";
    case MessageBoxResultRetry:
        return "Retry";
    case MessageBoxResultIgnore:
        return "Ignore";
    default:
        return "";
    }
}

int showMessageBox(const utf8string& text, const utf8string& caption, int kind)
{
    int result = getPlatformServices()->showMessageBox(text, caption, kind);
    // The answer is checked against the buttons of the same kind: No to an OK box comes back as
    // Cancel, though that box has no Cancel button.
    if (!messageBoxButtons(kind).contains(result))
        return MessageBoxResultCancel;
    return result;
}

namespace {

// Returned by reference, so the setter and the runner below work on one shared object.
std::function<void()>& messageBoxWaitTask()
{
    static std::function<void()> task;
    return task;
}

std::function<void()>& messageBoxClosedTask()
{
    static std::function<void()> task;
    return task;
}

} // namespace

void setMessageBoxWaitTask(std::function<void()> task)
{
    messageBoxWaitTask() = std::move(task);
}

void runMessageBoxWaitTask()
{
    // Calling an empty std::function throws, so having no task must be tested for first.
    if (messageBoxWaitTask())
        messageBoxWaitTask()();
}

void setMessageBoxClosedTask(std::function<void()> task)
{
    messageBoxClosedTask() = std::move(task);
}

void runMessageBoxClosedTask()
{
    if (messageBoxClosedTask())
        messageBoxClosedTask()();
}

utf8string getClipboardText()
{
    std::optional<std::string> bytes = getPlatformServices()->getClipboardBytes();
    if (!bytes)
        return utf8string();
    // UTF-8 is tried first, since code page text with accents seldom forms valid sequences: in
    // "caf\xE9" the last byte lacks its continuation bytes, so the text goes to ansiToUtf8.
    if (isValidUtf8(*bytes))
        return utf8string(std::move(*bytes));
    return ansiToUtf8(*bytes);
}

bool setClipboardText(const utf8string& text)
{
    return getPlatformServices()->setClipboardText(text);
}

namespace {

// An open whose outcome is not known yet.
struct PendingOpen
{
    // Weak, so a waiting record does not keep replaced services alive; once they are gone, lock()
    // gives null and matches no current services.
    std::weak_ptr<PlatformServices> services;
    // The number openUrl returned, compared with UrlOpenOutcome::open; 0 means not started and is
    // not queued.
    int open = 0;
    bool minimized = false; // the window was minimized for it
    OpenFailure failed;
    // Why it failed, once it has: told when the window shows again.
    utf8string failure;
};

// Main thread only, as the window is.
std::vector<PendingOpen>& pendingOpens()
{
    static std::vector<PendingOpen> pending;
    return pending;
}

} // namespace

bool isOpenableUrl(const utf8string& url)
{
    const std::string& bytes = url.bytes();
    std::string lower;
    for (std::size_t i = 0; i < bytes.size() && i < 8; ++i)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(bytes[i])));
    std::size_t hostStart;
    if (lower.rfind("http://", 0) == 0)
        hostStart = 7;
    else if (lower.rfind("https://", 0) == 0)
        hostStart = 8;
    else
        return false;
    if (hostStart >= bytes.size() || bytes[hostStart] == '/')
        return false;
    // Read as unsigned, or bytes from 0x80 up could be negative and be refused as control
    // characters.
    for (unsigned char c : bytes)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

int shellOpen(iServiceWindow* window, const utf8string& file, const utf8string& /*directory*/,
              const utf8string& parameters, OpenFailure failed)
{
    if (!isOpenableUrl(file) || !parameters.empty()) {
        debugLog("shellOpen", "refused: only http and https addresses without parameters are opened: \"" +
                                  file + "\"" + (parameters.empty() ? utf8string() : " " + parameters));
        if (failed)
            failed("it is not a web address");
        return ShellOpenRefused;
    }
    // Held in a local so that the record names the very services that gave out the number.
    const std::shared_ptr<PlatformServices> services = getPlatformServices();
    const int open = services->openUrl(file);
    if (open == 0) {
        debugLog("shellOpen", "could not open \"" + file + "\"");
        if (failed)
            failed("no program to open web addresses could be started");
        return ShellOpenFailed;
    }
    // Kept in the record, so that a failure restores just a window that was minimized here.
    const bool minimized = window && window->isFullscreen();
    if (minimized)
        window->setMinimized(true);
    // An empty failure text marks the outcome as still unknown.
    pendingOpens().push_back({services, open, minimized, std::move(failed), {}});
    return ShellOpenDone;
}

void pollShellOpens(iServiceWindow* window)
{
    std::vector<PendingOpen>& pending = pendingOpens();
    if (pending.empty())
        return;
    const std::shared_ptr<PlatformServices> services = getPlatformServices();
    // Opens of services replaced since (a test's) are never told of.
    std::erase_if(pending, [&services](const PendingOpen& each) { return each.services.lock() != services; });
    // Success drops the record silently and leaves the window minimized; failure keeps it, now
    // with a text, until it can be told.
    for (const UrlOpenOutcome& outcome : services->pollUrlOpens()) {
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&outcome](const PendingOpen& each) { return each.open == outcome.open; });
        if (it == pending.end())
            continue;
        if (outcome.opened) {
            pending.erase(it);
            continue;
        }
        debugLog("shellOpen", "the program that opens web addresses failed");
        if (it->minimized && window)
            window->setMinimized(false);
        it->failure = "the program that opens web addresses reported an error";
    }
    // A failure is told once the window shows again: a box put up over a window still minimized
    // would stand on a bare desktop, with the game back only after it closed.
    const bool anyFailed =
        std::any_of(pending.begin(), pending.end(), [](const PendingOpen& each) { return !each.failure.empty(); });
    // Returning here loses nothing: failed records stay queued and the next poll looks again.
    // Without a window there is nothing to wait for.
    if (!anyFailed || (window && window->isRestorePending()))
        return;
    std::vector<PendingOpen> failed;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->failure.empty()) {
            ++it;
            continue;
        }
        // Only the moved-from shell is erased, and erase gives the next position, so the iterator
        // is not advanced as well.
        failed.push_back(std::move(*it));
        it = pending.erase(it);
    }
    // Told after they are taken out: the caller told may open another address.
    for (PendingOpen& ended : failed)
        if (ended.failed)
            ended.failed(ended.failure);
}

bool isKeyDown(int engineKey)
{
    int virtualKey = engineKeyToVirtualKey(engineKey);
    // A key without a virtual key counts as up, and the platform is not asked.
    if (virtualKey == 0)
        return false;
    return getPlatformServices()->isVirtualKeyDown(virtualKey);
}

} // namespace Ovra
