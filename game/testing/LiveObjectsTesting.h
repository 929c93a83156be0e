// The native objects still alive in a running game, found through their Lua tables: every object
// with a table holds a registry reference to it for as long as it lives, and the state maps each
// such table back to its object. Made by a factory, copied or built by hand, each is found.
#pragma once

#include "actors/Character.h"
#include "core/Interface.h"
#include "frontend/CuvApp.h"
#include "lua/LuaState.h"
#include "scene/Dialog.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "screens/SceneTransition.h"
#include "world/Level.h"

extern "C" {
#include <lua.h>
}

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace Cuv::Testing {

inline std::vector<Ovra::Interface*> liveObjects(Ovra::LuaState& state)
{
    lua_State* L = state.interpreter();
    std::vector<Ovra::Interface*> found;
    std::set<Ovra::Interface*> seen;
    const int top = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_istable(L, -1))
            if (Ovra::Interface* object = state.objectOfTable(lua_topointer(L, -1)))
                if (seen.insert(object).second)
                    found.push_back(object);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return found;
}

// The live objects that are a T.
template <typename T> std::vector<T*> liveObjectsOf(Ovra::LuaState& state)
{
    std::vector<T*> found;
    for (Ovra::Interface* object : liveObjects(state))
        if (T* typed = dynamic_cast<T*>(object))
            found.push_back(typed);
    return found;
}

// The class name of an object, for a failure's message.
template <typename T> std::string className(const T* object)
{
    const char* mangled = typeid(*object).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && plain ? plain.get() : mangled;
}

// What is alive of the play once the game is back between days: every level and character, every
// scene the scene manager no longer lists (nor runs as its transition), every dialog outside the
// scenes it lists. Each as its class and name; none when nothing was kept. Garbage the script
// holds is collected first: what only that holds goes with it.
inline std::vector<std::string> objectsLeftFromPlay(CuvApp& app)
{
    std::vector<std::string> left;
    Ovra::LuaState* state = app.getLuaState().get();
    if (!state)
        return left;
    lua_gc(state->interpreter(), LUA_GCCOLLECT, 0);
    const Ovra::SceneManager* manager = app.getSceneManager().get();
    const auto listed = [manager](const Ovra::Scene* scene) {
        if (!manager)
            return false;
        if (scene == manager->getTransition().get())
            return true;
        for (const auto& kept : manager->getScenes())
            if (kept.get() == scene)
                return true;
        return false;
    };
    const auto name = [](const auto* object) { return className(object) + " \"" + object->getName().bytes() + "\""; };
    for (Ovra::Scene* scene : liveObjectsOf<Ovra::Scene>(*state))
        if (!listed(scene))
            left.push_back(name(scene));
    for (Ovra::Dialog* dialog : liveObjectsOf<Ovra::Dialog>(*state)) {
        // Scenes are dialogs too, seen above.
        if (dynamic_cast<Ovra::Scene*>(dialog))
            continue;
        const Ovra::GameNode* above = dialog->getParent();
        while (above && !dynamic_cast<const Ovra::Scene*>(above))
            above = above->getParent();
        if (!above || !listed(static_cast<const Ovra::Scene*>(above)))
            left.push_back(name(dialog));
    }
    for (Character* character : liveObjectsOf<Character>(*state))
        left.push_back(name(character));
    for (Level* level : liveObjectsOf<Level>(*state))
        left.push_back(name(level));
    return left;
}

inline std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += "\n  " + name;
    return text;
}

} // namespace Cuv::Testing
