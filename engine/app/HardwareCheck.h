// HardwareCheck: tests at start-up whether the machine can run the game. The first failing
// step shows one message box with the game's texts and a short code for support.
#pragma once

#include "core/utf8string.h"

#include <functional>

namespace Ovra {

class LuaState;
class iHardwareProbe;

class HardwareCheck
{
public:
    // Neither is owned. Without a Lua state a failure is silent.
    HardwareCheck(LuaState* state, iHardwareProbe& probe);

    // True when every step passes; the first failure is reported and gives false.
    bool run(bool usingBuffering);

    // How the check waits between tries of a texture creation (milliseconds).
    void setSleep(std::function<void(int)> sleep) { m_sleep = std::move(sleep); }

    // 0, or the number of the failed scan step (1-10).
    int scanAdapters();
    // 0, or the number of the failed render step (1-3, 5-11).
    int renderTest(bool usingBuffering);
    // The adapter that passed the scan; -1 before.
    int getAdapter() const { return m_adapter; }

    // The code text: the two letters and, when number is not negative, the number ("HS6").
    static utf8string codeText(const char* code, int number);
    // "<text>\n\n<help> <code>", at most 1023 characters.
    static utf8string messageText(const utf8string& text, const utf8string& help, const utf8string& code);

private:
    void reportError(const char* key, const char* code, int number);
    // Tries a creation up to ten times, waiting 10 ms after each failure.
    bool tryTenTimes(const std::function<bool()>& create);
    utf8string text(const char* key) const;

    LuaState* m_luaState;
    iHardwareProbe& m_probe;
    int m_adapter = -1;
    std::function<void(int)> m_sleep;
};

} // namespace Ovra
