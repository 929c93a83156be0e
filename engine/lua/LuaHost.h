// LuaHost: what the Lua layer needs from the program around it. The application fills it in
// when it starts and empties it when it ends; tests set only what they use.
#pragma once

#include "core/utf8string.h"

#include <functional>
#include <string>
#include <string_view>

namespace Ovra {

class LuaState;
class LuaVar;

struct LuaHost
{
    // The program's interpreter; null before the application made it and after it closed.
    LuaState* luaState = nullptr;

    // Runs a script file for the global loadfile; out receives its first result. Without it
    // loadfile gives nil.
    std::function<void(LuaState& state, const utf8string& name, LuaVar& out)> runScriptFile;

    // Unscrambles a buffer of the content scrambler in place; source text that does not
    // compile is tried once more through it.
    std::function<void(char* bytes, int length)> descrambleBuffer;

    // Shows a modal message box (text, caption, MessageBoxKind) and answers the
    // MessageBoxResult. The platform fills it in; see showHostMessageBox.
    std::function<int(const utf8string& text, const utf8string& caption, int kind)> showMessageBox;

    // Replaces a file whole (the engine's one atomic writer, which lives above this layer);
    // LuaVar::saveToFile writes through it. Without it nothing is saved.
    std::function<bool(const utf8string& path, std::string_view bytes)> writeFile;

    // Told of every script error as it is written out (a traceback, or a compile error's
    // message); a long unattended run counts them here.
    std::function<void(const std::string& report)> errorReported;
};

// The one process-wide host.
LuaHost& luaHost();

// The host's message box; without one the text goes to the debug log and the answer is
// Cancel, as for a box nobody could answer.
int showHostMessageBox(const utf8string& text, const utf8string& caption, int kind);

} // namespace Ovra
