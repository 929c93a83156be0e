// SdlPlatformServices: the services on SDL2: real message boxes and the assertion
// dialog, the desktop's clipboard, the browser and the keyboard state.
#pragma once

#include "core/Clock.h"
#include "platform/PlatformServices.h"
#include "platform/UrlOpener.h"

#include <memory>

namespace Ovra {

class SdlPlatformServices : public PlatformServices
{
public:
    // Null when SDL's video cannot start or runs on a driver without a display. The clock
    // times the wait for a clipboard owner that may not answer.
    static std::unique_ptr<SdlPlatformServices> create(iClock& clock = steadyClock());
    ~SdlPlatformServices() override;

    const char* getName() const override { return "sdl"; }
    int showMessageBox(const utf8string& text, const utf8string& caption, int kind) override;
    // Copy to Clipboard, Ignore and Ignore Forever; closing the box answers Debug. The
    // report is copied and the box shown again until another button is chosen.
    int showAssertionDialog(const AssertionReport& report) override;
    std::optional<std::string> getClipboardBytes() override;
    bool setClipboardText(const utf8string& text) override;
    // Through xdg-open, whose exit status tells whether a browser took the address.
    int openUrl(const utf8string& url) override;
    OvVector<UrlOpenOutcome> pollUrlOpens() override;
    bool isVirtualKeyDown(int virtualKey) override;

private:
    explicit SdlPlatformServices(iClock& clock) : m_clock(clock) {}

    iClock& m_clock;
    UrlOpener m_urlOpener{"xdg-open"};
};

} // namespace Ovra
