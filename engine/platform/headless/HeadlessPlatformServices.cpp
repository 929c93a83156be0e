// Headless services: logged, preset and in memory.
#include "platform/headless/HeadlessPlatformServices.h"

#include "core/DebugLog.h"
#include "platform/SystemServices.h"

#include <string>

namespace Ovra {

// Records what is asked of the platform and answers from values a test has set beforehand. One
// mutex guards the presets and the records, so calls may come from several threads, and the
// getters return copies that stay valid while recording goes on. An opened address has its outcome
// decided and queued at once, to be collected by the next poll.
int HeadlessPlatformServices::showMessageBox(const utf8string& text, const utf8string& caption, int kind)
{
    int answer;
    {
        // The lock ends with this block, before debugLog runs: the mutex is not recursive, so a
        // log sink that called back into this object would otherwise deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        m_shownBoxes.pushBack({text, caption, kind});
        answer = m_messageBoxAnswer;
    }
    // Zero means no preset, so the answer follows the buttons: a MessageBoxYesNo box then gives
    // MessageBoxResultYes.
    if (answer == 0) {
        switch (kind) {
        case MessageBoxYesNo:
        case MessageBoxYesNoCancel:
            answer = MessageBoxResultYes;
            break;
        case MessageBoxAbortRetryIgnore:
            answer = MessageBoxResultIgnore;
            break;
        default:
            answer = MessageBoxResultOk;
            break;
        }
    }
    debugLog("Message box", "[" + caption + "] " + text + " -> " + utf8string(std::to_string(answer)));
    return answer;
}

int HeadlessPlatformServices::showAssertionDialog(const AssertionReport& report)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_shownAssertions.pushBack(report);
    return m_assertionAnswer;
}

std::optional<std::string> HeadlessPlatformServices::getClipboardBytes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_clipboard;
}

bool HeadlessPlatformServices::setClipboardText(const utf8string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_clipboard = text.bytes();
    return true;
}

int HeadlessPlatformServices::openUrl(const utf8string& url)
{
    debugLog("Open address", url);
    std::lock_guard<std::mutex> guard(m_lock);
    // Recorded before the outcome is chosen, so an address that cannot start is listed too.
    m_openedUrls.pushBack(url);
    if (m_urlOpening == UrlOpening::CannotStart)
        return 0;
    // Ids count up from 1, which keeps 0 free to mean not started. After one successful open, a
    // FailsLater open returns 2 and queues {2, false}.
    m_urlOutcomes.pushBack({++m_lastOpen, m_urlOpening == UrlOpening::Opens});
    return m_lastOpen;
}

OvVector<UrlOpenOutcome> HeadlessPlatformServices::pollUrlOpens()
{
    std::lock_guard<std::mutex> guard(m_lock);
    OvVector<UrlOpenOutcome> outcomes;
    // Swapping with an empty list empties the queue, so each outcome is told once.
    outcomes.swap(m_urlOutcomes);
    return outcomes;
}

void HeadlessPlatformServices::setUrlOpening(UrlOpening opening)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Outcomes already queued keep the result they were given.
    m_urlOpening = opening;
}

bool HeadlessPlatformServices::isVirtualKeyDown(int virtualKey)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_keysDown.count(virtualKey) != 0;
}

void HeadlessPlatformServices::setMessageBoxAnswer(int result)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_messageBoxAnswer = result;
}

void HeadlessPlatformServices::setAssertionAnswer(int choice)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_assertionAnswer = choice;
}

void HeadlessPlatformServices::setClipboardBytes(std::optional<std::string> bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_clipboard = std::move(bytes);
}

void HeadlessPlatformServices::setVirtualKeyDown(int virtualKey, bool down)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (down)
        m_keysDown.insert(virtualKey);
    else
        m_keysDown.erase(virtualKey);
}

OvVector<HeadlessPlatformServices::ShownBox> HeadlessPlatformServices::getShownBoxes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_shownBoxes;
}

OvVector<AssertionReport> HeadlessPlatformServices::getShownAssertions() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_shownAssertions;
}

OvVector<utf8string> HeadlessPlatformServices::getOpenedUrls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_openedUrls;
}

} // namespace Ovra
