// Message boxes, clipboard, web addresses and key state over the current platform services.
#include "platform/SystemServices.h"

#include "core/DebugLog.h"
#include "platform/KeyCodes.h"
#include "platform/PlatformServices.h"
#include "platform/TextConversion.h"
#include "platform/iServiceWindow.h"

#include <cctype>
#include <string>

namespace Ovra {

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
    if (!messageBoxButtons(kind).contains(result))
        return MessageBoxResultCancel;
    return result;
}

utf8string getClipboardText()
{
    std::optional<std::string> bytes = getPlatformServices()->getClipboardBytes();
    if (!bytes)
        return utf8string();
    if (isValidUtf8(*bytes))
        return utf8string(std::move(*bytes));
    return ansiToUtf8(*bytes);
}

bool setClipboardText(const utf8string& text)
{
    return getPlatformServices()->setClipboardText(text);
}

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
    for (unsigned char c : bytes)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

int shellOpen(iServiceWindow* window, const utf8string& file, const utf8string& /*directory*/,
              const utf8string& parameters)
{
    if (!isOpenableUrl(file) || !parameters.empty()) {
        debugLog("shellOpen", "refused: only http and https addresses without parameters are opened: \"" +
                                  file + "\"" + (parameters.empty() ? utf8string() : " " + parameters));
        return ShellOpenRefused;
    }
    if (window && window->isFullscreen())
        window->setMinimized(true);
    if (!getPlatformServices()->openUrl(file)) {
        debugLog("shellOpen", "could not open \"" + file + "\"");
        return ShellOpenFailed;
    }
    return ShellOpenDone;
}

bool isKeyDown(int engineKey)
{
    int virtualKey = engineKeyToVirtualKey(engineKey);
    if (virtualKey == 0)
        return false;
    return getPlatformServices()->isVirtualKeyDown(virtualKey);
}

} // namespace Ovra
