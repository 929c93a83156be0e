// Level's Lua class "Level": its properties, then its methods, in the order they are bound.
#include "level/Level.h"

#include "level/Event.h"
#include "lua/LuaClass.h"

#include <functional>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// A body that runs only with a level as self; without one the call is reported through the
// bridge and yields R's default.
template <typename R, typename... A, typename F> std::function<R(Level*, A...)> on(F body)
{
    return Ovra::withSelf<Level, R, A...>(body);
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
    if (cls.isNil())
        return;

    Ovra::iInputListener::bindLuaMembers(cls);
    // Read-only properties register no setter at all; timerActive and allowSkipStory are
    // write-only.
    bindSelfGetter(cls, "gameLayer", on<SpriteExt*>([](Level& l) { return l.getGameLayer().get(); }));
    bindSelfGetter(cls, "event", on<Event*>([](Level& l) { return l.getCurrentEvent().get(); }));
    bindSelfGetter(cls, "isGamePlayLevel", &Level::getIsGamePlayLevel);
    bindSelfGetter(cls, "elapsedTime", &Level::getElapsedTime);
    bindSelfGetter(cls, "levelDuration", &Level::getLevelDuration);
    bindSelfGetter(cls, "music", on<utf8string>([](Level& l) { return l.getMusic(); }));
    bindSelfGetter(cls, "musicMood", on<utf8string>([](Level& l) { return l.getMusicMood(); }));
    bindSelfGetter(cls, "quickFade", &Level::getQuickFade);
    bindSelfGetter(cls, "systemLayer", &Level::getSystemLayer);
    bindSelfGetter(cls, "dragLayer", &Level::getDragLayer);
    bindSelfGetter(cls, "topLayer", &Level::getTopLayer);
    bindSelfGetter(cls, "floaterLayer", &Level::getFloaterLayer);
    bindSelfGetter(cls, "needsToAddLevelTime", &Level::needsToAddLevelTime);
    bindSelfGetter(cls, "inStoryMode", &Level::inStoryMode);
    bindSelfGetter(cls, "storyFadeAlpha", &Level::getStoryFadeAlpha);
    bindSelfSetter(cls, "timerActive", &Level::setTimerActive);
    bindSelfSetter(cls, "allowSkipStory", &Level::setAllowSkipStory);
    bindSelfSetter(cls, "isGamePlayLevel", &Level::setIsGamePlayLevel);
    bindSelfSetter(cls, "music", on<void, utf8string>([](Level& l, utf8string music) { l.setMusic(music); }));
    bindSelfSetter(cls, "musicMood",
                   on<void, utf8string>([](Level& l, utf8string mood) { l.setMusicMood(mood); }));
    bindSelfSetter(cls, "quickFade", &Level::setQuickFade);

    bindSelfMethod(cls, "setMusicAndMood", &Level::setMusicAndMood);
    // Needs no level: the music belongs to the sound manager.
    Ovra::bindMethod(cls, "fadeMusic", std::function<void(Level*, LuaVar)>([](Level*, LuaVar value) {
                         Level::fadeMusic(value);
                     }));
    bindSelfMethod(cls, "pauseMusic", &Level::pauseMusic);
    bindSelfMethod(cls, "incPaused", &Level::incPaused);
    bindSelfMethod(cls, "decPaused", &Level::decPaused);
    bindSelfMethod(cls, "addScore", &Level::addScore);
    bindSelfMethod(cls, "startStory", &Level::startStory);
    bindSelfMethod(cls, "endStory", &Level::endStory);
    bindSelfMethod(cls, "hasResource",
                   on<bool, utf8string>([](Level& l, utf8string name) { return l.hasResource(name, true); }));
}

} // namespace Cuv
