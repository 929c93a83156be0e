// The character's Lua class "Character": its properties, the state methods and the defaults
// behind the state and station callbacks scripts may replace per character.
#include "actors/Character.h"

#include "actors/LevelCharacterBindings.h"
#include "actors/Station.h"
#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaValueTypes.h"
#include "world/Level.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

using Ovra::bindSelfGetter;
using Ovra::bindSelfMethod;
using Ovra::bindSelfSetter;

// R and the pack are spelled out at each use because they cannot be deduced from a lambda; F,
// behind the pack, is taken from the argument. onCharacter<void, LuaVar>(body) thus yields a
// function of (Character*, LuaVar).
template <typename R, typename... A, typename F> std::function<R(Character*, A...)> onCharacter(F body)
{
    return Ovra::withSelf<Character, R, A...>(body);
}

} // namespace

int Character::directionFromLua(const LuaVar& value)
{
    if (value.isNumber()) {
        const double number = value.toNumber();
        // Both bounds are open and tested before the cast: -0.5 becomes 0 (up) and 3.9 becomes 3
        // (right), while -1 and 4 give -1. Written as a negated range, the test also turns down
        // NaN, for which both comparisons are false.
        if (!(number > -1.0 && number < 4.0))
            return -1;
        return static_cast<int>(number);
    }
    return value.isString() ? value.toEnumIndex(Character::directionNames) : -1;
}

void Character::registerLuaClass(Ovra::LuaState* state)
{
    // Object has to be there first because the new class names it as its parent; the check avoids
    // registering it a second time.
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Character", state, "Object");
    if (cls.isNil())
        return;
    bindLevelCharacterMembers(state);

    using C = Character;
    // Reads the base animation's name, as every appearance lookup of the sprite does: the key
    // is not looked at.
    bindSelfGetter(cls, "emotion", onCharacter<utf8string>([](C& c) { return c.getAnimation(EmotionKey); }));
    // Taken as a raw value so that the type can be checked here: anything but a string leaves the
    // emotion as it is.
    bindSelfSetter(cls, "emotion", onCharacter<void, LuaVar>([](C& c, const LuaVar& value) {
                       if (value.isString())
                           c.setEmotion(value.toString());
                   }));
    // A LuaVar result leaves room for nil. setDirection stores any int it is given, and
    // directionNames[4] is a null pointer, so a facing outside 0 to 3 must not be looked up.
    bindSelfGetter(cls, "direction", onCharacter<LuaVar>([](C& c) {
                       const int direction = c.getDirection();
                       if (direction < Up || direction > Right)
                           return LuaVar();
                       return LuaVar(directionNames[direction], c.getLuaObject().getState());
                   }));
    bindSelfSetter(cls, "direction", onCharacter<void, LuaVar>([](C& c, const LuaVar& value) {
                       const int direction = directionFromLua(value);
                       if (direction >= 0)
                           c.setDirection(direction);
                   }));
    bindSelfGetter(cls, "curWalkSpeed", onCharacter<float>([](C& c) { return c.curWalkSpeed(); }));
    // Not the mirror of the getter: this stores the base speed, while reading gives the speed
    // after the level's values, the vertical multiplier and the lower limit of 1. Writing 0.3 can
    // read back as 1.
    bindSelfSetter(cls, "curWalkSpeed",
                   onCharacter<void, float>([](C& c, float speed) { c.setCurWalkSpeed(speed); }));
    bindSelfGetter(cls, "state", onCharacter<utf8string>([](C& c) { return c.getState(); }));
    // c.state = 5 is dropped, whereas a string goes through setState and so runs the leave and
    // enter callbacks, even for the state already set.
    bindSelfSetter(cls, "state", onCharacter<void, LuaVar>([](C& c, const LuaVar& value) {
                       if (value.isString())
                           c.setState(value.toString());
                   }));
    bindSelfGetter(cls, "previousState", onCharacter<utf8string>([](C& c) { return c.getPreviousState(); }));
    Ovra::bindReadOnly(cls, "previousState");
    bindSelfGetter(cls, "station", &C::getStation);
    bindSelfGetter(cls, "needsToExitForLevelEnd", &C::getNeedsToExitForLevelEnd);
    bindSelfSetter(cls, "needsToExitForLevelEnd", &C::setNeedsToExitForLevelEnd);
    bindSelfGetter(cls, "doWalkToLock", &C::getDoWalkToLock);
    bindSelfSetter(cls, "doWalkToLock", &C::setDoWalkToLock);
    bindSelfSetter(cls, "walkFrameDistanceHor", &C::setWalkFrameDistanceHor);
    bindSelfSetter(cls, "walkFrameDistanceVer", &C::setWalkFrameDistanceVer);
    bindSelfSetter(cls, "selectSound", &C::setSelectSound);

    bindSelfMethod(cls, "getState", onCharacter<utf8string>([](C& c) { return c.getState(); }));
    bindSelfMethod(cls, "setState",
                   onCharacter<void, utf8string>([](C& c, const utf8string& name) { c.setState(name); }));
    bindSelfMethod(cls, "resetQueueSpot", onCharacter<void>([](C& c) { c.resetQueueSpot(); }));
    // setState calls whatever the character's table yields under this name, so this entry and the
    // next serve until a script sets its own function there; that function then hides the C++
    // virtual unless it calls it.
    bindSelfMethod(cls, "onStateEnter",
                   onCharacter<void, utf8string, utf8string>(
                       [](C& c, const utf8string& state, const utf8string& previous) {
                           c.onStateEnter(state, previous);
                       }));
    bindSelfMethod(
        cls, "onStateLeave",
        onCharacter<void, utf8string, utf8string>(
            [](C& c, const utf8string& state, const utf8string& next) { c.onStateLeave(state, next); }));
    bindSelfMethod(cls, "onComeToStation", &C::onComeToStation);
    bindSelfMethod(cls, "onEnterStation", &C::onEnterStation);
    bindSelfMethod(cls, "onLeaveStation", &C::onLeaveStation);
}

// The members of "Level" that name characters and stations; the rest of the class is in world/Level_lua.cpp.
void bindLevelCharacterMembers(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Level", state))
        Level::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::getLuaClass("Level", state);
    if (cls.isNil())
        return;
    // As for the rest of the class: only a live level as self runs an entry.
    Ovra::bindSelfMethod(cls, "getStation",
                         Ovra::withSelf<Level, Station*, Ovra::utf8string>(
                             [](Level& l, Ovra::utf8string name) { return l.getStation<Station>(name); }));
    Ovra::bindSelfMethod(
        cls, "getCharacter",
        Ovra::withSelf<Level, Character*, Ovra::utf8string>(
            [](Level& l, Ovra::utf8string name) { return l.getCharacter<Character>(name); }));
    // The array is new on each call, so a script may change it without touching the level, and it
    // is an empty table, not nil, when there are no characters.
    Ovra::bindSelfMethod(cls, "getCharacters", Ovra::withSelf<Level, Ovra::LuaVar>([state](Level& l) {
                             Ovra::OvVector<Character*> characters;
                             l.collectCharacters(characters);
                             Ovra::LuaVar array = Ovra::LuaVar::newTable(state);
                             for (Character* character : characters)
                                 array.pushBack(character->getLuaObject());
                             return array;
                         }));
}

} // namespace Cuv
