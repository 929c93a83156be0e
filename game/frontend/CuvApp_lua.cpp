// The game's Lua functions: qvf.showQuitMessage, qvf.getMouseCursorPos, qvf.getShiftFiles and
// the floaters in the table "effects".
#include "frontend/CuvApp.h"

#include "core/FileNames.h"
#include "files/FileSystem.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "sprites/Effects.h"
#include "window/GameWindow.h"

namespace Cuv {

namespace {

// Stores the value on top of the stack as qvf[name] and pops it.
void storeEngineEntry(Ovra::LuaState& state, const char* name)
{
    // pushWrapper leaves one value on the stack and this takes it off again, so a store has to
    // follow its push directly. The value is popped before the engine table is fetched.
    Ovra::LuaVar value(&state);
    value.popFromStack();
    Ovra::LuaVar engine = state.getEngineTable();
    engine[name] = value;
}

} // namespace

Ovra::LuaVar getShiftFiles(Ovra::LuaState* state, const Ovra::utf8string& prefix, const Ovra::utf8string& folder)
{
    Ovra::LuaVar result = Ovra::LuaVar::newTable(state);
    // An empty folder name is the current folder; its files come without a folder part.
    const bool current = folder.empty();
    Ovra::OvVector<Ovra::utf8string> files;
    // The last argument keeps the listing out of sub-folders. A folder that cannot be listed gives
    // an empty table, not nil, so a script can loop over the result without a check.
    if (!Ovra::listFiles(current ? Ovra::utf8string(".") : folder, files, false))
        return result;
    const std::string& wanted = prefix.bytes();
    for (const Ovra::utf8string& path : files) {
        const Ovra::utf8string name = Ovra::getFileNameOnly(path);
        // Compares bytes, so case counts: "shift" takes "shift1.lua" but not "Shift2.lua". A name
        // shorter than the prefix never matches, and an empty prefix matches every name.
        if (name.bytes().compare(0, wanted.size(), wanted) != 0)
            continue;
        result.pushBack(current ? name : path);
    }
    return result;
}

void CuvApp::registerGameFunctions()
{
    // The functions below keep this plain pointer, and some also the application's, so both must
    // outlive any call from a script.
    Ovra::LuaState* state = getLuaState().get();
    if (!state || !state->interpreter())
        return;
    Ovra::pushWrapper(state, std::function<void()>([this] { showQuitMessage(); }));
    storeEngineEntry(*state, "showQuitMessage");
    Ovra::pushWrapper(state, std::function<Ovra::LuaVar()>([this, state] {
                          const Ovra::PointF at = getWindow() ? getWindow()->getCursorPosition() : Ovra::PointF();
                          Ovra::LuaVar position = Ovra::LuaVar::newTable(state);
                          position["x"] = at.x;
                          position["y"] = at.y;
                          return position;
                      }));
    storeEngineEntry(*state, "getMouseCursorPos");

    // No storeEngineEntry follows here, because the floaters go into the table "effects" and not
    // into qvf.
    Effects::registerLuaTable(state);

    Ovra::pushWrapper(state, std::function<Ovra::LuaVar(Ovra::utf8string, Ovra::utf8string)>(
                                 [state](const Ovra::utf8string& prefix, const Ovra::utf8string& folder) {
                                     return getShiftFiles(state, prefix, folder);
                                 }));
    storeEngineEntry(*state, "getShiftFiles");
}

} // namespace Cuv
