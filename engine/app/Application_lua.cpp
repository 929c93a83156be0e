// The application's functions in the engine table qvf: folders, exit and file names at
// the Lua start-up, the text functions once the components are connected.
#include "app/Application.h"

#include "app/DataManager.h"
#include "core/FileNames.h"
#include "core/Formatting.h"
#include "files/FileSystem.h"
#include "lua/FormattingLua.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"

namespace Ovra {

namespace {

// Stores the value on top of the stack as qvf[name] and pops it.
void storeEngineEntry(LuaState& state, const char* name)
{
    LuaVar value(&state);
    value.popFromStack();
    LuaVar engine = state.getEngineTable();
    engine[name] = value;
}

} // namespace

void Application::registerEngineFunctions()
{
    LuaState* state = m_luaState.get();
    pushFunction(state, &Ovra::getSavedDataDir);
    storeEngineEntry(*state, "getSavedDataDir");
    pushFunction(state, &Ovra::getTempDir);
    storeEngineEntry(*state, "getTempDir");
    pushFunction(state, std::function<void()>([this] { setRunning(false); }));
    storeEngineEntry(*state, "exitApp");
    pushFunction(state, &Ovra::getFileNameOnly);
    storeEngineEntry(*state, "getFileNameOnly");
    pushFunction(state, &Ovra::getFileNameOnlyWithoutExtension);
    storeEngineEntry(*state, "getFileNameOnlyWithoutExtension");
}

void Application::registerTextFunctions()
{
    LuaState* state = m_luaState.get();
    // The data manager is released before the Lua state closes: a script that calls in
    // between gets no text rather than a dangling object.
    std::weak_ptr<DataManager> texts = m_dataManager;
    pushFunction(state, std::function<utf8string(const utf8string&)>([texts](const utf8string& key) {
                     const std::shared_ptr<DataManager> manager = texts.lock();
                     return manager ? manager->getText(key) : utf8string();
                 }));
    storeEngineEntry(*state, "getText");
    pushFunction(state, std::function<bool(const utf8string&)>([texts](const utf8string& key) {
                     const std::shared_ptr<DataManager> manager = texts.lock();
                     return manager && manager->hasText(key);
                 }));
    storeEngineEntry(*state, "hasText");
    lua_pushcfunction(state->interpreter(), luaToNumberString);
    storeEngineEntry(*state, "toNumberString");

    // Number formatting finds the grouping and fraction symbols among the same texts.
    setTextLookup([texts](const utf8string& key, utf8string& text) {
        const std::shared_ptr<DataManager> manager = texts.lock();
        return manager && manager->lookupText(key, text);
    });
}

} // namespace Ovra
