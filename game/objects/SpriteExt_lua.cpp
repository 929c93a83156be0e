// The extended sprite's Lua class "SpriteExt": its getters, setters and methods in the order
// they are registered, with the argument rules of those that take tables.
#include "objects/SpriteExt.h"

#include "actors/SoundPan.h"
#include "level/Target.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "media/ParticleEffect.h"
#include "modifiers/ModifierGroup.h"
#include "objects/Effects.h"
#include "objects/PlaySound.h"

#include <functional>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

namespace {

using Ovra::LuaIndexing::truncateToInt;

// A body that runs only with an extended sprite as self; without one the call is reported
// through the bridge and yields R's default.
template <typename R, typename... A, typename F> std::function<R(SpriteExt*, A...)> on(F body)
{
    // R and A are spelled out by the caller while F is deduced, so lambdas and plain function
    // pointers both fit. For example, on<void, LuaVar>(&luaPlayAnimation) gives a std::function
    // taking (SpriteExt*, LuaVar), although the body itself takes the sprite by reference.
    return Ovra::withSelf<SpriteExt, R, A...>(body);
}

// Members bound directly report a call without a sprite as self the same way.
template <typename F> void getter(LuaVar& cls, const char* property, F function)
{
    // Bodies already wrapped by on() pass through here as well as plain member pointers, so the
    // registration list can mix both kinds freely.
    Ovra::requireSelf(Ovra::bindGetter(cls, property, nullptr, function));
}
template <typename F> void setter(LuaVar& cls, const char* property, F function)
{
    Ovra::requireSelf(Ovra::bindSetter(cls, property, nullptr, function));
}
template <typename F> void method(LuaVar& cls, const char* name, F function)
{
    Ovra::requireSelf(Ovra::bindMethod(cls, name, function));
}

LuaVar pointTable(const PointF& point)
{
    // The table is filled anew on each call and holds plain coordinates. A script that changes a
    // field of the table it got from "center" changes that table and does not move the sprite.
    LuaVar table(Ovra::luaHost().luaState);
    Ovra::pointToLua(point, table);
    return table;
}

// The point of a table; coordinates it does not give as numbers keep the start's.
PointF pointFrom(const LuaVar& value, PointF start)
{
    // The start is taken by value and overwritten in place, so the caller's point stays as it was.
    // With a start of {10, 20} and a table giving just x = 5, the result is {5, 20}.
    Ovra::pointFromLua(value, start);
    return start;
}

// A table's field when it has the kind wanted, else its element at the position.
LuaVar fieldOrAt(const LuaVar& table, const char* key, int index, bool (LuaVar::*wanted)() const)
{
    // The kind decides here, not mere presence: with isString wanted, {id = true, "glow"} skips
    // the named field and answers "glow" from position 1.
    LuaVar value = Ovra::LuaTableRef(table, key).toLuaVar();
    if ((value.*wanted)())
        return value;
    // The element is handed back without testing its kind, and it may be missing altogether.
    // Callers therefore have to test the result again before converting it.
    return table.getAt(index);
}

utf8string stringFieldOrAt(const LuaVar& table, const char* key, int index)
{
    const LuaVar value = fieldOrAt(table, key, index, &LuaVar::isString);
    // This second test covers the positional element, which fieldOrAt does not check. A missing or
    // wrongly typed entry becomes an empty string, so callers cannot tell it from an empty string
    // the script gave.
    return value.isString() ? value.toString() : utf8string();
}

// A plain key with default 0; a table {id or [1], default or [2]} with default 1.
double luaCalcValue(SpriteExt& sprite, const LuaVar& argument)
{
    // The two call forms differ in their fallback: "speed" asks calcValue with default 0, while
    // {id = "speed"} asks with default 1. Merging the branches would change what scripts get for
    // keys that have no value.
    if (argument.isString())
        return sprite.calcValue(argument.toString(), 0.0f);
    if (!argument.isTable())
        return 0.0;
    const LuaVar key = fieldOrAt(argument, "id", 1, &LuaVar::isString);
    if (!key.isString())
        return 0.0;
    const LuaVar defaultValue = fieldOrAt(argument, "default", 2, &LuaVar::isNumber);
    return sprite.calcValue(key.toString(),
                            defaultValue.isNumber() ? static_cast<float>(defaultValue.toNumber()) : 1.0f);
}

// {id or [1], value or [2], worth or [3], mandatory or [4]}: a worth is a number, "high" (the
// default's 512) or any other string (1); mandatory parts carry the mandatory bit.
void luaSetAppearance(SpriteExt& sprite, const LuaVar& argument)
{
    if (!argument.isTable())
        return;
    // Neither string is checked for being empty, so a table lacking the id or the value still
    // reaches setAppearance, with an empty string in that place.
    const utf8string key = stringFieldOrAt(argument, "id", 1);
    const utf8string part = stringFieldOrAt(argument, "value", 2);
    // Read without fieldOrAt because a number and a string are both valid here. Position 3 is
    // tried just when the named field is nil; a named worth of another kind, such as true, hides
    // the position and leaves the default worth.
    LuaVar worthValue = Ovra::LuaTableRef(argument, "worth").toLuaVar();
    if (worthValue.isNil())
        worthValue = argument.getAt(3);
    uint32_t worth = SpriteExt::DefaultAppearanceWorth;
    // The fraction is dropped before the conversion to unsigned, so 2.9 counts as 2. The number is
    // used as a bit pattern further down, where the mandatory bit is added to it.
    if (worthValue.isNumber())
        worth = static_cast<uint32_t>(truncateToInt(worthValue.toNumber()));
    else if (worthValue.isString())
        worth = worthValue.toString() == "high" ? SpriteExt::DefaultAppearanceWorth : 1;
    const LuaVar mandatory = fieldOrAt(argument, "mandatory", 4, &LuaVar::isBoolean);
    // The bit is added on true and never cleared on false, so a numeric worth that already
    // contains it stays mandatory even with mandatory = false.
    if (mandatory.isBoolean() && mandatory.toBool())
        worth |= SpriteExt::MandatoryWorth;
    sprite.setAppearance(key, part, worth);
}

// A name or a record's description; anything else plays nothing.
void luaPlayAnimation(SpriteExt& sprite, const LuaVar& argument)
{
    // This test has to come before the record is built, since the Animation constructor below is
    // given the argument as it is.
    if (!argument.isString() && !argument.isTable())
        return;
    const Animation record(argument);
    sprite.playAnimation(record);
}

// A number of ms, or the name of a level value giving it.
void luaMatchFrameTimeTo(SpriteExt& sprite, const LuaVar& argument)
{
    // Strings are tested first, so "120" in quotes is looked up as a level value's name, with 0 as
    // the fallback, and is not read as 120 ms. Arguments of other kinds leave the frame time
    // alone.
    if (argument.isString())
        sprite.matchFrameTime(truncateToInt(sprite.calcValue(argument.toString(), 0.0f)));
    else if (argument.isNumber())
        sprite.matchFrameTime(truncateToInt(argument.toNumber()));
}

// An id, or {id or [1], soundId or [2], doPop or [3], showDuringStory or [4]}.
void luaCreateOverhead(SpriteExt& sprite, const LuaVar& argument)
{
    if (argument.isString()) {
        // The short form passes no parent and an empty sound id, and uses the same pop mode that
        // the table form falls back to.
        sprite.createOverhead(argument.toString(), nullptr, utf8string(), SpriteExt::PopIfNew);
        return;
    }
    if (!argument.isTable())
        return;
    const utf8string id = stringFieldOrAt(argument, "id", 1);
    const utf8string soundId = stringFieldOrAt(argument, "soundId", 2);
    const LuaVar popName = fieldOrAt(argument, "doPop", 3, &LuaVar::isString);
    int doPop = SpriteExt::PopIfNew;
    if (popName.isString()) {
        // The index of the name is used directly as the pop mode, so the order of overheadPopNames
        // must match the mode values. An unknown name gives a negative index and keeps PopIfNew.
        const int index = popName.toEnumIndex(SpriteExt::overheadPopNames);
        if (index >= 0)
            doPop = index;
    }
    sprite.createOverhead(id, nullptr, soundId, doPop);
    const LuaVar showDuringStory = fieldOrAt(argument, "showDuringStory", 4, &LuaVar::isBoolean);
    // This must follow createOverhead, since it writes to whichever overhead the sprite holds by
    // then, including one it had before the call. Without a boolean the overhead's own setting is
    // left untouched.
    if (sprite.getOverhead() && showDuringStory.isBoolean())
        sprite.getOverhead()->getLuaObject()["showDuringStory"] = showDuringStory;
}

// A name, or {sound or [1], vol|volume or [2], pan or [3], pitch or [4]}; the pan defaults to
// the sprite's place on the screen. Plays (or loops) nothing without a name.
template <typename Play> void luaSample(SpriteExt& sprite, const LuaVar& argument, Play play)
{
    utf8string name;
    if (argument.isString())
        name = argument.toString();
    else if (argument.isTable())
        name = stringFieldOrAt(argument, "sound", 1);
    // Leaving here comes before the pan is worked out and before play is called, so a nameless
    // request has no effect at all, not even on a loop.
    if (name.empty())
        return;
    float volume = 1.0f;
    // The screen position is read once, at the time of the call. The pan passed on is a plain
    // number and does not follow a sprite that moves later.
    float pan = calcSoundPan(sprite.getScreenLocation().x);
    float pitch = 1.0f;
    if (argument.isTable()) {
        // The first of "vol" and "volume" that is there decides, even when it is no number.
        const LuaVar givenVolume = argument.getFirstOf("vol|volume");
        // Given {sound = "step", vol = "x", volume = 0.5}, "vol" is found first and is no number,
        // so position 2 is read next and the 0.5 under "volume" is not used.
        if (givenVolume.isNumber())
            volume = static_cast<float>(givenVolume.toNumber());
        else
            argument.readFloatAt(2, volume);
        const LuaVar givenPan = fieldOrAt(argument, "pan", 3, &LuaVar::isNumber);
        if (givenPan.isNumber())
            pan = static_cast<float>(givenPan.toNumber());
        const LuaVar givenPitch = fieldOrAt(argument, "pitch", 4, &LuaVar::isNumber);
        if (givenPitch.isNumber())
            pitch = static_cast<float>(givenPitch.toNumber());
    }
    // The final action is a parameter so that playSample and loopSample share the same argument
    // rules; a change to the parsing above affects both.
    play(sprite, name, volume, pan, pitch);
}

// The pop's keys, read by name only; anything but a table pops in with no delays.
LuaVar luaPop(SpriteExt& sprite, const LuaVar& argument)
{
    int delayBefore = 0;
    int delayAfter = 0;
    bool remove = false;
    bool popIn = true;
    bool hide = false;
    bool popOut = false;
    if (argument.isTable()) {
        // The locals hold the defaults and are passed in to be overwritten, so {popOut = true}
        // alone still leaves popIn true. A script wanting just the pop out has to give popIn =
        // false too.
        argument.readInt("delayBefore", delayBefore);
        argument.readInt("delayAfter", delayAfter);
        argument.readBool("remove", remove);
        argument.readBool("popIn", popIn);
        argument.readBool("hide", hide);
        argument.readBool("popOut", popOut);
    }
    const std::shared_ptr<Ovra::ModifierGroup> group =
        Effects::pop(&sprite, delayBefore, delayAfter, remove, popIn, hide, popOut);
    // Effects::pop may answer no group, and the test keeps a null pointer from being followed; the
    // script then receives an empty value.
    return group ? group->getLuaObject() : LuaVar();
}

} // namespace

void SpriteExt::registerLuaClass(Ovra::LuaState* state)
{
    // The base class has to exist before "SpriteExt" is created, because it is named as the parent
    // below. The test avoids registering it a second time in the same state.
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("SpriteExt", state, "Sprite");
    if (cls.isNil())
        return;
    // The hit mask members are bound to this same class table, so scripts reach them on the sprite
    // directly.
    iHitMask::bindLuaMembers(cls);

    using S = SpriteExt;
    getter(cls, "floor", &S::getFloor);
    getter(cls, "overheadFloor", &S::getOverheadFloor);
    getter(cls, "currentAnimation", on<utf8string>([](S& s) { return s.getCurrentAnimation().getName(); }));
    getter(cls, "baseAnimation", &S::getBaseAnimation);
    getter(cls, "defaultAnimation", on<utf8string>([](S& s) { return s.getDefaultAnimation().getName(); }));
    getter(cls, "defaultSection", on<utf8string>([](S& s) { return s.getDefaultSection(); }));
    getter(cls, "calcSection", &S::calcSection);
    getter(cls, "defaultFrameTime", on<int>([](S& s) { return s.getDefaultAnimation().getFrameTime(); }));
    getter(cls, "currentFrameTime", on<int>([](S& s) { return s.getCurrentAnimation().getFrameTime(); }));
    getter(cls, "defaultCycles", on<int>([](S& s) { return s.getDefaultAnimation().getCycles(); }));
    getter(cls, "overhead", on<S*>([](S& s) { return s.getOverhead().get(); }));
    getter(cls, "worldFloor", &S::getWorldFloor);
    getter(cls, "worldX", &S::getWorldX);
    getter(cls, "worldY", &S::getWorldY);
    getter(cls, "worldZ", &S::getWorldZ);
    // Cycles below zero mean endless play and count as playing. With -1 cycles this is true and
    // isCyclingAnimation is false, while isInfiniteAnimation also needs an image with more than
    // one frame; a single-frame image at -1 is thus playing but neither cycling nor infinite.
    getter(cls, "isPlayingAnimation",
           on<bool>([](S& s) { return s.getCurrentAnimation().getCycles() != 0; }));
    getter(cls, "isInfiniteAnimation", &S::isInfiniteAnimation);
    getter(cls, "isCyclingAnimation", on<bool>([](S& s) { return s.getCurrentAnimation().getCycles() > 0; }));
    getter(cls, "effect", on<Ovra::ParticleEffect*>([](S& s) { return s.getEffect().get(); }));
    getter(cls, "shadowResource", &S::getShadowResource);
    getter(cls, "shadowFloorOffset", &S::getShadowFloorOffset);
    getter(cls, "topLeft", on<LuaVar>([](S& s) { return pointTable(s.getTopLeft()); }));
    getter(cls, "center", on<LuaVar>([](S& s) { return pointTable(s.getCenter()); }));
    getter(cls, "screenTopLeft", on<LuaVar>([](S& s) { return pointTable(s.getTopLeft()); }));
    getter(cls, "screenCenter", on<LuaVar>([](S& s) { return pointTable(s.getGlobalCenter()); }));
    // Reading and writing this property are not symmetric: the getter answers the screen location
    // plus the offset, while the setter stores the offset alone. A sprite at {300, 200} with
    // offset {10, -40} reads {310, 160}, and writing that back would make it the new offset.
    getter(cls, "floaterPosition", on<LuaVar>([](S& s) { return pointTable(s.getFloaterWorldPosition()); }));
    getter(cls, "allowAutoHorizontalFlip", &S::getAllowAutoHorizontalFlip);
    getter(cls, "hintArrowPosition", on<LuaVar>([](S& s) { return pointTable(s.getHintArrowPosition()); }));
    getter(cls, "introductionTextId", on<utf8string>([](S& s) { return s.getIntroductionTextId(); }));
    getter(cls, "retainFrame", &S::getRetainFrame);
    getter(cls, "additionalScale", &S::getAdditionalScale);
    getter(cls, "hintArrowWaitDuration", &S::getHintArrowWaitDuration);
    getter(cls, "hintArrowDontShowAgainOnRemove", &S::getHintArrowDontShowAgainOnRemove);
    getter(cls, "hintId", &S::getHintId);

    setter(cls, "baseAnimation", &S::setBaseAnimation);
    // Changes the stored default record in place and starts nothing; playDefaultAnimation is the
    // call that plays it.
    setter(cls, "defaultAnimation",
           on<void, utf8string>([](S& s, const utf8string& name) { s.getDefaultAnimation().setName(name); }));
    setter(cls, "defaultSection", &S::setDefaultSection);
    setter(cls, "defaultFrameTime",
           on<void, int>([](S& s, int ms) { s.getDefaultAnimation().setFrameTime(ms); }));
    setter(cls, "defaultCycles",
           on<void, int>([](S& s, int cycles) { s.getDefaultAnimation().setCycles(cycles); }));
    setter(cls, "floor", &S::setFloor);
    setter(cls, "currentFrameTime",
           on<void, int>([](S& s, int ms) { s.getCurrentAnimation().setFrameTime(ms); }));
    // Edits the current record without a new play request. Setting 0 turns isPlayingAnimation
    // false, and a positive count turns isCyclingAnimation true. The property has no getter of its
    // own.
    setter(cls, "currentCycles",
           on<void, int>([](S& s, int cycles) { s.getCurrentAnimation().setCycles(cycles); }));
    // Starting from the present offsets lets a script give one coordinate and keep the other. Both
    // setters still run, so even {x = 5} marks the y offset as explicit; use overheadPositionX to
    // leave that flag alone.
    setter(cls, "overheadPosition", on<void, LuaVar>([](S& s, const LuaVar& value) {
               const PointF point = pointFrom(value, {s.getOverheadX(), s.getOverheadY()});
               s.setOverheadPositionX(point.x);
               s.setOverheadPositionY(point.y);
           }));
    setter(cls, "overheadPositionX", &S::setOverheadPositionX);
    setter(cls, "overheadPositionY", &S::setOverheadPositionY);
    setter(cls, "overheadParent", &S::setOverheadParent);
    setter(cls, "overheadFrameTime", &S::setOverheadFrameTime);
    setter(cls, "overheadFloor", &S::setOverheadFloor);
    setter(cls, "floaterPosition", on<void, LuaVar>([](S& s, const LuaVar& value) {
               const PointF point = pointFrom(value, {s.getFloaterX(), s.getFloaterY()});
               s.setFloaterPositionX(point.x);
               s.setFloaterPositionY(point.y);
           }));
    setter(cls, "floaterPositionX", &S::setFloaterPositionX);
    setter(cls, "floaterPositionY", &S::setFloaterPositionY);
    setter(cls, "locationByTarget", &S::setLocationByTarget);
    setter(cls, "effectEnabled", &S::setEffectEnabled);
    setter(cls, "effect", &S::setEffect);
    setter(cls, "shadowResource", &S::setShadowResource);
    setter(cls, "shadowVisible", &S::setShadowVisible);
    setter(cls, "shadowFloorOffset", &S::setShadowFloorOffset);
    setter(cls, "allowAutoHorizontalFlip", &S::setAllowAutoHorizontalFlip);
    // Unlike the overhead and floater positions, this starts from a fresh point, so a coordinate
    // left out does not keep its earlier value.
    setter(cls, "hintArrowPosition", on<void, LuaVar>([](S& s, const LuaVar& value) {
               s.setHintArrowPosition(pointFrom(value, PointF()));
           }));
    setter(cls, "introductionTextId", &S::setIntroductionTextId);
    setter(cls, "retainFrame", &S::setRetainFrame);
    setter(cls, "additionalScale", &S::setAdditionalScale);
    setter(cls, "hintArrowWaitDuration", &S::setHintArrowWaitDuration);
    setter(cls, "hintArrowDontShowAgainOnRemove", &S::setHintArrowDontShowAgainOnRemove);
    setter(cls, "hintId", &S::setHintId);

    method(cls, "canPlayAnimation", &S::canPlayAnimation);
    method(cls, "playAnimation", on<void, LuaVar>(&luaPlayAnimation));
    method(cls, "matchFrameTimeTo", on<void, LuaVar>(&luaMatchFrameTimeTo));
    method(cls, "playDefaultAnimation", on<void>([](S& s) {
               // A copy is played so that the request does not refer to the default record itself,
               // which the setters above can change.
               const Animation record(s.getDefaultAnimation());
               s.playAnimation(record);
           }));
    method(cls, "playSample", on<void, LuaVar>([](S& s, const LuaVar& argument) {
               luaSample(s, argument, [](S&, const utf8string& name, float volume, float pan, float pitch) {
                   playSound(name, volume, pan, pitch);
               });
           }));
    method(cls, "loopSample", on<void, LuaVar>([](S& s, const LuaVar& argument) {
               luaSample(s, argument,
                         [](S& sprite, const utf8string& name, float volume, float pan, float pitch) {
                             sprite.loopSample(name, volume, pan, pitch);
                         });
           }));
    method(cls, "stopLoopSample", &S::stopLoopSample);
    method(cls, "def_isInside", &S::def_isInside);
    method(cls, "calcValue", on<double, LuaVar>(&luaCalcValue));
    method(cls, "createOverhead", on<void, LuaVar>(&luaCreateOverhead));
    method(cls, "removeOverhead", on<void, LuaVar>([](S& s, const LuaVar& popOut) {
               // Anything but a boolean counts as true, including a missing argument or the number
               // 0; a script must pass false itself to remove the overhead without the pop.
               s.removeOverhead(popOut.isBoolean() ? popOut.toBool() : true);
           }));
    method(cls, "linkNodeUnderAtFront", &S::linkNodeUnderAtFront);
    method(cls, "finishCycleAnimation", &S::finishCycleAnimation);
    method(cls, "startEffect", &S::startEffect);
    method(cls, "stopEffect", &S::stopEffect);
    method(cls, "setAppearance", on<void, LuaVar>(&luaSetAppearance));
    method(cls, "removeAppearance", on<void, LuaVar>([](S& s, const LuaVar& key) {
               if (key.isString())
                   s.removeAppearance(key.toString());
           }));
    // Answers the group the pop runs in.
    method(cls, "pop", on<LuaVar, LuaVar>(&luaPop));
}

} // namespace Cuv
