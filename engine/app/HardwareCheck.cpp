// The hardware check's steps, the level of each adapter and the report.
#include "app/HardwareCheck.h"

#include "core/DebugLog.h"
#include "lua/LuaVar.h"
#include "platform/SystemServices.h"
#include "render/iHardwareProbe.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Ovra {

namespace {

// Runs the start-up checks in a fixed order (driver, graphics library, adapter scan, render test)
// and stops at the first that fails. The scan and the render test each answer 0 or a step number,
// and run passes that number to reportError, which turns it into the code at the end of the
// message box. The hardware is reached only through the probe. The order matters, as the scan
// creates and prepares a device before renderTest asks for textures.
constexpr int kMinTextureSize = 1024;
constexpr int kMaxMessageLength = 1023;
// The level an adapter reaches in the scan; 7 is a usable adapter.
constexpr int kUsableLevel = 7;
// The scan's error number for the highest level reached, when no adapter is usable.
constexpr int kErrorForLevel[] = {3, 4, 5, 6, 7, 9, 8};

} // namespace

HardwareCheck::HardwareCheck(LuaState* state, iHardwareProbe& probe)
    : m_luaState(state), m_probe(probe),
      m_sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{}

bool HardwareCheck::run(bool usingBuffering)
{
    if (!m_probe.hasDisplayDriver()) {
        reportError("CTEXT_ERROR_NO_DRIVER", "ND", -1);
        return false;
    }
    if (!m_probe.loadGraphicsLibrary()) {
        reportError("CTEXT_ERROR_WRONG_DIRECTX", "DX", -1);
        return false;
    }
    if (const int error = scanAdapters()) {
        reportError("CTEXT_ERROR_NO_HARDWARESUPPORT", "HS", error);
        return false;
    }
    if (const int error = renderTest(usingBuffering)) {
        reportError("CTEXT_ERROR_WRONG_DRIVER", "WD", error);
        return false;
    }
    return true;
}

int HardwareCheck::scanAdapters()
{
    if (!m_probe.hasEntryPoints())
        return 1;
    if (!m_probe.createInstance())
        return 2;
    // Stays 0 when there are no adapters, which picks the first table entry, error 3.
    int highest = 0;
    const int count = m_probe.getAdapterCount();
    // The loop ends as soon as one adapter reaches level 7, so later adapters are not probed and
    // no further device is created after the chosen one.
    for (int i = 0; i < count && highest < kUsableLevel; ++i) {
        AdapterCaps caps;
        // The chain below lowers the level at the first test that fails, so createDevice runs only
        // for an adapter that passed the cheaper tests before it.
        int level = kUsableLevel;
        if (!m_probe.getAdapterCaps(i, caps))
            level = 1;
        else if (!m_probe.has32BitMode())
            level = 2;
        else if (caps.maxTextureWidth < kMinTextureSize || caps.maxTextureHeight < kMinTextureSize)
            level = 3;
        else if (m_probe.isPalettedDisplay(i))
            level = 4;
        else if (!m_probe.createDevice(i))
            level = 5;
        else if (!m_probe.supportsRenderTargetFormat(i))
            level = 6;
        else
            m_adapter = i;
        // Keeping the maximum makes the adapter order irrelevant: levels 5 and 1 give 5, and so
        // error 9, either way round.
        highest = std::max(highest, level);
    }
    // The level is 0 to 6 here, which matches the table's seven entries. A 512-pixel texture limit
    // gives level 3 and so error 6.
    if (highest < kUsableLevel)
        return kErrorForLevel[highest];
    return m_probe.prepareDevice() ? 0 : 10;
}

bool HardwareCheck::tryTenTimes(const std::function<bool()>& create)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (create())
            return true;
        // The wait follows the tenth failure too, so giving up costs ten waits, 100 ms in all.
        m_sleep(10);
    }
    return false;
}

int HardwareCheck::renderTest(bool usingBuffering)
{
    // The steps sit in a lambda so that each early return still reaches releaseTestObjects below.
    const int result = [&] {
        if (usingBuffering) {
            if (!tryTenTimes([this] { return m_probe.createRenderTarget(); }))
                return 1;
            if (!m_probe.getRenderTargetSurface())
                return 2;
        }
        if (!tryTenTimes([this] { return m_probe.createStagingTexture(); }))
            return 3;
        if (!m_probe.lockStagingTexture())
            return 5;
        if (!m_probe.unlockStagingTexture())
            return 6;
        if (usingBuffering && !m_probe.updateRenderTarget())
            return 7;
        if (!m_probe.createTexture())
            return 8;
        if (!m_probe.lockTexture())
            return 9;
        if (!m_probe.unlockTexture())
            return 10;
        if (usingBuffering && !m_probe.drawAndReadBack())
            return 11;
        return 0;
    }();
    m_probe.releaseTestObjects();
    return result;
}

utf8string HardwareCheck::codeText(const char* code, int number)
{
    utf8string text(code);
    // Only a negative number means none; 0 would be appended.
    if (number >= 0)
        text += utf8string(std::to_string(number));
    return text;
}

utf8string HardwareCheck::messageText(const utf8string& text, const utf8string& help, const utf8string& code)
{
    utf8string message = text + "\n\n" + help + " " + code;
    // The limit counts characters, not bytes: 1023 two-byte characters are kept as 2046 bytes.
    if (message.length() > kMaxMessageLength)
        message = message.substr(0, kMaxMessageLength);
    return message;
}

utf8string HardwareCheck::text(const char* key) const
{
    const LuaVar texts = m_luaState->getGlobal("texts");
    utf8string value;
    // Without a texts table the value stays empty, and the box still appears with its code.
    if (texts.isTable())
        LuaVar(texts[key]).asString(value);
    return value;
}

void HardwareCheck::reportError(const char* key, const char* code, int number)
{
    const utf8string shortCode = codeText(code, number);
    // Logged before the Lua test below, so a failure that shows no box still leaves its code in
    // the log.
    debugLog("HardwareCheck", utf8string("the machine failed the hardware check: ") + key + " " + shortCode);
    if (!m_luaState || !m_luaState->interpreter())
        return;
    const utf8string message = messageText(text(key), text("CTEXT_ERROR_HELP"), shortCode);
    showMessageBox(message, text("CTEXT_ERROR"), MessageBoxOk);
}

} // namespace Ovra
