// Level's Lua class "Level": its properties, then its methods, in the order they are bound.
// The methods that name objects, characters or desks are bound onto the class by those
// layers' registrations (objects/LevelObjectBindings.cpp, actors/LevelCharacterBindings.cpp,
// kitchen/LevelDeskBindings.cpp), which the game runs with every other before any script.
#include "world/Level.h"

#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"
#include "world/LevelEvent.h"
#include "world/Target.h"

#include <functional>
#include <optional>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// A body that runs only with a level as self; without one the call is reported through the
// bridge and yields R's default.
template <typename R, typename... A, typename F> std::function<R(Level*, A...)> onLevel(F body)
{
    return Ovra::withSelf<Level, R, A...>(body);
}
// The same for a value result, which is nil without a level.
template <typename R, typename... A, typename F> std::function<std::optional<R>(Level*, A...)> valueOn(F body)
{
    return Ovra::withSelfOrNil<Level, R, A...>(body);
}

using Ovra::bindSelfGetter;
using Ovra::bindSelfMethod;
using Ovra::bindSelfSetter;

} // namespace

void Level::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Level", state, "Sprite");
    if (!cls.isNil())
        bindLuaMembers(cls);
}

// Every entry runs only with a live level as self: a '.' call, a destroyed level or too few
// values reach no level and yield nothing (nil for an entry with a result).
//
// Read-only properties register no setter at all, and timerActive and allowSkipStory no
// getter. The class library then decides: reading a name without a getter finds the method of
// that name or nil, and writing a name without a setter stores a plain field in the level's
// table, which from then on hides the getter for that level. So writing a read-only property
// from a script shadows it; the native value is untouched.
void Level::bindLuaMembers(LuaVar& cls)
{
    Ovra::LuaState* state = cls.getState();
    Ovra::iInputListener::bindLuaMembers(cls);
    bindSelfGetter(cls, "gameLayer", onLevel<SpriteExt*>([](Level& l) { return l.getGameLayer().get(); }));
    bindSelfGetter(cls, "event",
                   onLevel<LevelEvent*>([](Level& l) { return l.getCurrentEvent<LevelEvent>().get(); }));
    bindSelfGetter(cls, "isGamePlayLevel", &Level::getIsGamePlayLevel);
    // Objects, as the sprites they are: the same tables.
    bindSelfGetter(cls, "selectedObject", &Level::getSelectedObject<SpriteExt>);
    bindSelfGetter(cls, "elapsedTime", &Level::getElapsedTime);
    bindSelfGetter(cls, "levelDuration", &Level::getLevelDuration);
    bindSelfGetter(cls, "music", valueOn<utf8string>([](Level& l) { return l.getMusic(); }));
    bindSelfGetter(cls, "musicMood", valueOn<utf8string>([](Level& l) { return l.getMusicMood(); }));
    bindSelfGetter(cls, "quickFade", &Level::getQuickFade);
    bindSelfGetter(cls, "systemLayer", &Level::getSystemLayer);
    bindSelfGetter(cls, "dragLayer", &Level::getDragLayer);
    bindSelfGetter(cls, "topLayer", &Level::getTopLayer);
    bindSelfGetter(cls, "floaterLayer", &Level::getFloaterLayer);
    bindSelfGetter(cls, "needsToAddLevelTime", &Level::needsToAddLevelTime);
    bindSelfGetter(cls, "inStoryMode", &Level::inStoryMode);
    bindSelfGetter(cls, "storyFadeAlpha", &Level::getStoryFadeAlpha);
    bindSelfGetter(cls, "iconSection", &Level::iconSection);
    bindSelfGetter(cls, "mouseDownObject", &Level::getMouseDownObject<SpriteExt>);
    bindSelfGetter(cls, "mouseOverObject", &Level::getMouseOverObject<SpriteExt>);
    bindSelfSetter(cls, "timerActive", &Level::setTimerActive);
    bindSelfSetter(cls, "allowSkipStory", &Level::setAllowSkipStory);
    bindSelfSetter(cls, "isGamePlayLevel", &Level::setIsGamePlayLevel);
    // Anything but an object clears the selection.
    bindSelfSetter(cls, "selectedObject", &Level::setSelectedObject);
    bindSelfSetter(cls, "music",
                   onLevel<void, utf8string>([](Level& l, utf8string music) { l.setMusic(music); }));
    bindSelfSetter(cls, "musicMood",
                   onLevel<void, utf8string>([](Level& l, utf8string mood) { l.setMusicMood(mood); }));
    bindSelfSetter(cls, "quickFade", &Level::setQuickFade);

    bindSelfMethod(cls, "setMusicAndMood", &Level::setMusicAndMood);
    bindSelfMethod(cls, "fadeMusic",
                   onLevel<void, LuaVar>([](Level&, LuaVar value) { Level::fadeMusic(value); }));
    bindSelfMethod(cls, "pauseMusic", &Level::pauseMusic);
    bindSelfMethod(cls, "incPaused", &Level::incPaused);
    bindSelfMethod(cls, "decPaused", &Level::decPaused);
    bindSelfMethod(cls, "handleTrigger", &Level::handleTrigger);
    bindSelfMethod(cls, "resetSelectedObject", &Level::resetSelectedObject);
    bindSelfMethod(cls, "cancelSelectedObject", &Level::cancelSelectedObject);
    bindSelfMethod(cls, "addScore", &Level::addScore);
    bindSelfMethod(cls, "addShowObjectKeyword", &Level::addShowObjectKeyword);
    bindSelfMethod(cls, "getSpriteExt", onLevel<SpriteExt*, utf8string>([](Level& l, utf8string name) {
                       return l.getSpriteExt(name);
                   }));
    bindSelfMethod(cls, "getSpritesByExactType",
                   onLevel<LuaVar, utf8string>(
                       [](Level& l, utf8string className) { return l.getSpritesByExactType(className); }));
    // The sprite's table; nil when the description makes none.
    bindSelfMethod(cls, "add", onLevel<LuaVar, LuaVar>([state](Level& l, LuaVar desc) {
                       const Ovra::SmartPtr<SpriteExt> sprite = l.add(desc);
                       return sprite ? sprite->getLuaObject() : LuaVar(state);
                   }));
    bindSelfMethod(cls, "startStory", &Level::startStory);
    bindSelfMethod(cls, "endStory", &Level::endStory);
    bindSelfMethod(cls, "getPointInMask", onLevel<LuaVar, utf8string>([](Level&, utf8string name) {
                       return Level::getPointInMask(name);
                   }));
    bindSelfMethod(cls, "canWalkFromTo", &Level::canWalkFromTo);
    bindSelfMethod(cls, "canWalkTo", &Level::canWalkTo);
    Level::bindValueMethods(cls);
    // No self: the first value of the call is converted, so ':' converts the level itself.
    Ovra::bindMethod(cls, "targetToWorldPos", std::function<LuaVar(LuaVar)>([](LuaVar value) {
                         return Ovra::pointToLuaTable(Target::fromLua(value).getWorldPos());
                     }));
    bindSelfMethod(cls, "hasResource", valueOn<bool, utf8string>([](Level& l, utf8string name) {
                       return l.hasResource(name, true);
                   }));
}

} // namespace Cuv
