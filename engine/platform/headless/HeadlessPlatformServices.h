// HeadlessPlatformServices: the services for tests and runs without a display. Nothing
// blocks: message boxes and the assertion dialog are logged and answer a preset, the
// clipboard lives in memory, opened addresses and held keys are recorded, and how an open goes
// is a test's to choose.
#pragma once

#include "core/OvVector.h"
#include "platform/PlatformServices.h"

#include <mutex>
#include <set>

namespace Ovra {

class HeadlessPlatformServices : public PlatformServices
{
public:
    struct ShownBox
    {
        utf8string text;
        utf8string caption;
        int kind = 0;
    };

    const char* getName() const override { return "headless"; }

    // Answers OK for kinds 0 and 1, Yes for 2 and 3, Ignore for 4, unless a preset is set.
    int showMessageBox(const utf8string& text, const utf8string& caption, int kind) override;
    // Answers AssertDebug (carry on), unless a preset is set.
    int showAssertionDialog(const AssertionReport& report) override;
    std::optional<std::string> getClipboardBytes() override;
    bool setClipboardText(const utf8string& text) override;
    // Records the address; opens as set by setUrlOpening.
    int openUrl(const utf8string& url) override;
    OvVector<UrlOpenOutcome> pollUrlOpens() override;
    bool isVirtualKeyDown(int virtualKey) override;

    // Every later box answers this value (even one that is not among its buttons);
    // 0 restores the defaults.
    void setMessageBoxAnswer(int result);
    void setAssertionAnswer(int choice);
    // Puts bytes on the clipboard as another program might (not necessarily UTF-8);
    // nullopt empties it.
    void setClipboardBytes(std::optional<std::string> bytes);
    void setVirtualKeyDown(int virtualKey, bool down);
    // How the next opens go: opened (the default), not started at all, or started and then
    // failed, as the next pollUrlOpens tells.
    enum class UrlOpening
    {
        Opens,
        CannotStart,
        FailsLater,
    };
    void setUrlOpening(UrlOpening opening);

    OvVector<ShownBox> getShownBoxes() const;
    OvVector<AssertionReport> getShownAssertions() const;
    OvVector<utf8string> getOpenedUrls() const;

private:
    // Assertions may fail on any thread.
    mutable std::mutex m_lock;
    int m_messageBoxAnswer = 0;
    int m_assertionAnswer = AssertDebug;
    std::optional<std::string> m_clipboard;
    std::set<int> m_keysDown;
    OvVector<ShownBox> m_shownBoxes;
    OvVector<AssertionReport> m_shownAssertions;
    OvVector<utf8string> m_openedUrls;
    UrlOpening m_urlOpening = UrlOpening::Opens;
    int m_lastOpen = 0;
    OvVector<UrlOpenOutcome> m_urlOutcomes;
};

} // namespace Ovra
