// The extended sprite's Lua class "SpriteExt": its getters, setters and methods in the order
// they are registered, with the argument rules of those that take tables.
#include "sprites/SpriteExt.h"

#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "media/ParticleEffect.h"
#include "modifiers/ModifierGroup.h"
#include "sprites/Effects.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"

#include <functional>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

namespace {

using Ovra::LuaIndexing::truncateToInt;

// A body that runs only with an extended sprite as self; without one the call is reported
// through the bridge and yields R's default.
template <typename R, typename... A, typename F> std::function<R(SpriteExt*, A...)> onSpriteExt(F body)
{
    // Self comes in as a pointer and the body gets a reference, so the bodies below need no check
    // for a missing self. R and the argument types are given at the call and F is deduced, as in
    // onSpriteExt<void, int>(body) for a setter that takes a number.
    return Ovra::withSelf<SpriteExt, R, A...>(body);
}

// Members bound directly report a call without their object as self the same way.
using Ovra::bindSelfGetter;
using Ovra::bindSelfMethod;
using Ovra::bindSelfSetter;

// The point of a table; coordinates it does not give as numbers keep the start's.
PointF pointFrom(const LuaVar& value, PointF start)
{
    // start is this function's own copy: from (5, 8) a table giving x = 20 alone makes (20, 8),
    // and the caller's point is left as it was.
    Ovra::pointFromLua(value, start);
    return start;
}

// A table's field when it has the kind wanted, else its element at the position.
LuaVar fieldOrAt(const LuaVar& table, const char* key, int index, bool (LuaVar::*wanted)() const)
{
    // A field of another kind counts as missing: with {id = 4, "glow"} and isString wanted, the 4
    // is passed over and element 1 gives "glow".
    LuaVar value = Ovra::LuaTableRef(table, key).toLuaVar();
    if ((value.*wanted)())
        return value;
    // The element comes back whatever its kind, nil included, so callers test the kind again.
    return table.getAt(index);
}

utf8string stringFieldOrAt(const LuaVar& table, const char* key, int index)
{
    const LuaVar value = fieldOrAt(table, key, index, &LuaVar::isString);
    return value.isString() ? value.toString() : utf8string();
}

// A plain key with default 0; a table {id or [1], default or [2]} with default 1.
double luaCalcValue(SpriteExt& sprite, const LuaVar& argument)
{
    if (argument.isString())
        return sprite.calcValue(argument.toString(), 0.0f);
    if (!argument.isTable())
        return 0.0;
    // Without a string key the answer is 0, even when the table gives a default.
    const LuaVar key = fieldOrAt(argument, "id", 1, &LuaVar::isString);
    if (!key.isString())
        return 0.0;
    // {"speed", 2} asks for speed with 2 to fall back on, {"speed"} with 1, and the plain string
    // "speed" above with 0.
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
    const utf8string key = stringFieldOrAt(argument, "id", 1);
    const utf8string part = stringFieldOrAt(argument, "value", 2);
    // Tested for nil and not for a kind, unlike the other fields: a worth that is there hides
    // element 3, and if it is neither a number nor a string, such as true, the default worth
    // stays.
    LuaVar worthValue = Ovra::LuaTableRef(argument, "worth").toLuaVar();
    if (worthValue.isNil())
        worthValue = argument.getAt(3);
    uint32_t worth = SpriteExt::DefaultAppearanceWorth;
    if (worthValue.isNumber())
        worth = static_cast<uint32_t>(truncateToInt(worthValue.toNumber()));
    else if (worthValue.isString())
        worth = worthValue.toString() == "high" ? SpriteExt::DefaultAppearanceWorth : 1;
    const LuaVar mandatory = fieldOrAt(argument, "mandatory", 4, &LuaVar::isBoolean);
    // false adds nothing but takes nothing away either: a worth number that already has the
    // mandatory bit keeps it.
    if (mandatory.isBoolean() && mandatory.toBool())
        worth |= SpriteExt::MandatoryWorth;
    sprite.setAppearance(key, part, worth);
}

// A name or a record's description; anything else plays nothing.
void luaPlayAnimation(SpriteExt& sprite, const LuaVar& argument)
{
    if (!argument.isString() && !argument.isTable())
        return;
    const Animation record(argument);
    sprite.playAnimation(record);
}

// A number of ms, or the name of a level value giving it.
void luaMatchFrameTimeTo(SpriteExt& sprite, const LuaVar& argument)
{
    // A name without a value gives 0, which is passed on to matchFrameTime as it is; a plain
    // number loses its fraction, 99.9 becoming 99.
    if (argument.isString())
        sprite.matchFrameTime(sprite.calcValueInt(argument.toString(), 0));
    else if (argument.isNumber())
        sprite.matchFrameTime(truncateToInt(argument.toNumber()));
}

// An id, or {id or [1], soundId or [2], doPop or [3], showDuringStory or [4]}.
void luaCreateOverhead(SpriteExt& sprite, const LuaVar& argument)
{
    if (argument.isString()) {
        sprite.createOverhead(argument.toString(), nullptr, utf8string(), SpriteExt::PopIfNew);
        return;
    }
    if (!argument.isTable())
        return;
    // Missing strings become empty ones and are passed on; unlike luaSample, this does not stop
    // for want of a name.
    const utf8string id = stringFieldOrAt(argument, "id", 1);
    const utf8string soundId = stringFieldOrAt(argument, "soundId", 2);
    const LuaVar popName = fieldOrAt(argument, "doPop", 3, &LuaVar::isString);
    int doPop = SpriteExt::PopIfNew;
    if (popName.isString()) {
        // The name's position in overheadPopNames is used as the pop value itself, so that list
        // has to stay in the order of the Pop constants. An unknown name gives a negative index
        // and leaves PopIfNew.
        const int index = popName.toEnumIndex(SpriteExt::overheadPopNames);
        if (index >= 0)
            doPop = index;
    }
    // The overhead has to exist before showDuringStory can be set, as the flag is written to the
    // overhead's own Lua object and not to the sprite. The check covers a sprite left without an
    // overhead; a flag that is no boolean is not written.
    sprite.createOverhead(id, nullptr, soundId, doPop);
    const LuaVar showDuringStory = fieldOrAt(argument, "showDuringStory", 4, &LuaVar::isBoolean);
    if (sprite.getOverhead() && showDuringStory.isBoolean())
        sprite.getOverhead()->getLuaObject()["showDuringStory"] = showDuringStory;
}

// A name, or {sound or [1], vol|volume or [2], pan or [3], pitch or [4]}; the pan defaults to
// the sprite's place on the screen. Plays (or loops) nothing without a name.
template <typename Play> void luaSample(SpriteExt& sprite, const LuaVar& argument, Play play)
{
    // Shared by playSample and loopSample, which differ in the play callable alone.
    utf8string name;
    if (argument.isString())
        name = argument.toString();
    else if (argument.isTable())
        name = stringFieldOrAt(argument, "sound", 1);
    // Returns before play is called, so a loopSample without a name does not stop a loop already
    // running.
    if (name.empty())
        return;
    float volume = 1.0f;
    // Taken from where the sprite is at the call: on a screen 1024 wide, x 0 gives -0.85, 512
    // gives 0 and 1024 gives 0.85. What play gets is a number, not a link to the sprite's place.
    float pan = calcSoundPan(sprite.getScreenLocation().x);
    float pitch = 1.0f;
    if (argument.isTable()) {
        // The first of "vol" and "volume" that is there decides, even when it is no number.
        const LuaVar givenVolume = argument.getFirstOf("vol|volume");
        // vol = 'loud', volume = 0.3 and 0.6 as element 2 give 0.6: the text hides volume but not
        // the element. Without a number there either, the volume stays 1.
        if (givenVolume.isNumber())
            volume = static_cast<float>(givenVolume.toNumber());
        else
            argument.readFloatAt(2, volume);
        // Pan and pitch have one key each, so a field of the wrong kind falls through to the
        // element: pan = 'left' with 0.5 as element 3 gives 0.5.
        const LuaVar givenPan = fieldOrAt(argument, "pan", 3, &LuaVar::isNumber);
        if (givenPan.isNumber())
            pan = static_cast<float>(givenPan.toNumber());
        const LuaVar givenPitch = fieldOrAt(argument, "pitch", 4, &LuaVar::isNumber);
        if (givenPitch.isNumber())
            pitch = static_cast<float>(givenPitch.toNumber());
    }
    play(sprite, name, volume, pan, pitch);
}

// The pop's keys, read by name only; anything but a table pops in with no delays.
LuaVar luaPop(SpriteExt& sprite, const LuaVar& argument)
{
    int delayBefore = 0;
    int delayAfter = 0;
    bool remove = false;
    // These starting values hold for keys the table leaves out, so a script that wants just a pop
    // out has to say popIn = false as well as popOut = true.
    bool popIn = true;
    bool hide = false;
    bool popOut = false;
    if (argument.isTable()) {
        argument.readInt("delayBefore", delayBefore);
        argument.readInt("delayAfter", delayAfter);
        argument.readBool("remove", remove);
        argument.readBool("popIn", popIn);
        argument.readBool("hide", hide);
        argument.readBool("popOut", popOut);
    }
    // Four booleans in a row, which the compiler cannot tell apart: their order here has to match
    // that of Effects::pop.
    const std::shared_ptr<Ovra::ModifierGroup> group =
        Effects::pop(&sprite, delayBefore, delayAfter, remove, popIn, hide, popOut);
    // The script gets nil when there is no group, so it has to check before using the answer.
    return group ? group->getLuaObject() : LuaVar();
}

} // namespace

void SpriteExt::registerLuaClass(Ovra::LuaState* state)
{
    // Sprite is the base named in createLuaClass below, so it has to be there first; the check
    // keeps a state that already has it from registering it twice.
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("SpriteExt", state, "Sprite");
    if (cls.isNil())
        return;
    iHitMask::bindLuaMembers(cls);

    using S = SpriteExt;
    // Getters whose types the bridge takes as they are get bound by member pointer. The lambdas
    // adapt the rest, for instance by reaching into an animation record, turning a smart pointer
    // into a plain one or making a point a Lua table.
    bindSelfGetter(cls, "floor", &S::getFloor);
    bindSelfGetter(cls, "overheadFloor", &S::getOverheadFloor);
    bindSelfGetter(cls, "currentAnimation",
                   onSpriteExt<utf8string>([](S& s) { return s.getCurrentAnimation().getName(); }));
    bindSelfGetter(cls, "baseAnimation", &S::getBaseAnimation);
    bindSelfGetter(cls, "defaultAnimation",
                   onSpriteExt<utf8string>([](S& s) { return s.getDefaultAnimation().getName(); }));
    bindSelfGetter(cls, "defaultSection",
                   onSpriteExt<utf8string>([](S& s) { return s.getDefaultSection(); }));
    bindSelfGetter(cls, "calcSection", &S::calcSection);
    bindSelfGetter(cls, "defaultFrameTime",
                   onSpriteExt<int>([](S& s) { return s.getDefaultAnimation().getFrameTime(); }));
    bindSelfGetter(cls, "currentFrameTime",
                   onSpriteExt<int>([](S& s) { return s.getCurrentAnimation().getFrameTime(); }));
    bindSelfGetter(cls, "defaultCycles",
                   onSpriteExt<int>([](S& s) { return s.getDefaultAnimation().getCycles(); }));
    bindSelfGetter(cls, "overhead", onSpriteExt<S*>([](S& s) { return s.getOverhead().get(); }));
    bindSelfGetter(cls, "worldFloor", &S::getWorldFloor);
    bindSelfGetter(cls, "worldX", &S::getWorldX);
    bindSelfGetter(cls, "worldY", &S::getWorldY);
    bindSelfGetter(cls, "worldZ", &S::getWorldZ);
    // The cycle count carries the state: 0 is not playing, above 0 is a counted run, below 0 is
    // playing without counting as cycling. So -1 gives true here and false for isCyclingAnimation,
    // and 3 gives true for both.
    bindSelfGetter(cls, "isPlayingAnimation",
                   onSpriteExt<bool>([](S& s) { return s.getCurrentAnimation().getCycles() != 0; }));
    bindSelfGetter(cls, "isInfiniteAnimation", &S::isInfiniteAnimation);
    bindSelfGetter(cls, "isCyclingAnimation",
                   onSpriteExt<bool>([](S& s) { return s.getCurrentAnimation().getCycles() > 0; }));
    bindSelfGetter(cls, "effect",
                   onSpriteExt<Ovra::ParticleEffect*>([](S& s) { return s.getEffect().get(); }));
    bindSelfGetter(cls, "shadowResource", &S::getShadowResource);
    bindSelfGetter(cls, "shadowFloorOffset", &S::getShadowFloorOffset);
    bindSelfGetter(cls, "topLeft",
                   onSpriteExt<LuaVar>([](S& s) { return Ovra::pointToLuaTable(s.getTopLeft()); }));
    bindSelfGetter(cls, "center",
                   onSpriteExt<LuaVar>([](S& s) { return Ovra::pointToLuaTable(s.getCenter()); }));
    bindSelfGetter(cls, "screenTopLeft",
                   onSpriteExt<LuaVar>([](S& s) { return Ovra::pointToLuaTable(s.getTopLeft()); }));
    bindSelfGetter(cls, "screenCenter",
                   onSpriteExt<LuaVar>([](S& s) { return Ovra::pointToLuaTable(s.getGlobalCenter()); }));
    // Reads the position in the world, while the setter of the same name writes the stored floater
    // x and y, so a script need not read back the numbers it wrote.
    bindSelfGetter(cls, "floaterPosition", onSpriteExt<LuaVar>([](S& s) {
                       return Ovra::pointToLuaTable(s.getFloaterWorldPosition());
                   }));
    bindSelfGetter(cls, "allowAutoHorizontalFlip", &S::getAllowAutoHorizontalFlip);
    bindSelfGetter(cls, "hintArrowPosition",
                   onSpriteExt<LuaVar>([](S& s) { return Ovra::pointToLuaTable(s.getHintArrowPosition()); }));
    bindSelfGetter(cls, "introductionTextId",
                   onSpriteExt<utf8string>([](S& s) { return s.getIntroductionTextId(); }));
    bindSelfGetter(cls, "retainFrame", &S::getRetainFrame);
    bindSelfGetter(cls, "additionalScale", &S::getAdditionalScale);
    bindSelfGetter(cls, "hintArrowWaitDuration", &S::getHintArrowWaitDuration);
    bindSelfGetter(cls, "hintArrowDontShowAgainOnRemove", &S::getHintArrowDontShowAgainOnRemove);
    bindSelfGetter(cls, "hintId", &S::getHintId);

    bindSelfSetter(cls, "baseAnimation", &S::setBaseAnimation);
    // Changes the name in the stored record and plays nothing by itself; playDefaultAnimation uses
    // the record, with the frame time and cycles set below.
    bindSelfSetter(cls, "defaultAnimation", onSpriteExt<void, utf8string>([](S& s, const utf8string& name) {
                       s.getDefaultAnimation().setName(name);
                   }));
    bindSelfSetter(cls, "defaultSection", &S::setDefaultSection);
    bindSelfSetter(cls, "defaultFrameTime",
                   onSpriteExt<void, int>([](S& s, int ms) { s.getDefaultAnimation().setFrameTime(ms); }));
    bindSelfSetter(cls, "defaultCycles", onSpriteExt<void, int>([](S& s, int cycles) {
                       s.getDefaultAnimation().setCycles(cycles);
                   }));
    bindSelfSetter(cls, "floor", &S::setFloor);
    // The two "current" setters write to the record of the current animation and leave the default
    // one as it is.
    bindSelfSetter(cls, "currentFrameTime",
                   onSpriteExt<void, int>([](S& s, int ms) { s.getCurrentAnimation().setFrameTime(ms); }));
    bindSelfSetter(cls, "currentCycles", onSpriteExt<void, int>([](S& s, int cycles) {
                       s.getCurrentAnimation().setCycles(cycles);
                   }));
    bindSelfSetter(cls, "overheadPosition", onSpriteExt<void, LuaVar>([](S& s, const LuaVar& value) {
                       // Starts from the present values, so overheadPosition = {x = 5} moves x and
                       // leaves y; floaterPosition works the same way.
                       const PointF point = pointFrom(value, {s.getOverheadX(), s.getOverheadY()});
                       s.setOverheadPositionX(point.x);
                       s.setOverheadPositionY(point.y);
                   }));
    bindSelfSetter(cls, "overheadPositionX", &S::setOverheadPositionX);
    bindSelfSetter(cls, "overheadPositionY", &S::setOverheadPositionY);
    bindSelfSetter(cls, "overheadParent", &S::setOverheadParent);
    bindSelfSetter(cls, "overheadFrameTime", &S::setOverheadFrameTime);
    bindSelfSetter(cls, "overheadFloor", &S::setOverheadFloor);
    bindSelfSetter(cls, "floaterPosition", onSpriteExt<void, LuaVar>([](S& s, const LuaVar& value) {
                       const PointF point = pointFrom(value, {s.getFloaterX(), s.getFloaterY()});
                       s.setFloaterPositionX(point.x);
                       s.setFloaterPositionY(point.y);
                   }));
    bindSelfSetter(cls, "floaterPositionX", &S::setFloaterPositionX);
    bindSelfSetter(cls, "floaterPositionY", &S::setFloaterPositionY);
    bindSelfSetter(cls, "locationByTarget", &S::setLocationByTarget);
    bindSelfSetter(cls, "effectEnabled", &S::setEffectEnabled);
    bindSelfSetter(cls, "effect", &S::setEffect);
    bindSelfSetter(cls, "shadowResource", &S::setShadowResource);
    bindSelfSetter(cls, "shadowVisible", &S::setShadowVisible);
    bindSelfSetter(cls, "shadowFloorOffset", &S::setShadowFloorOffset);
    bindSelfSetter(cls, "allowAutoHorizontalFlip", &S::setAllowAutoHorizontalFlip);
    // Starts from a default point and not from the present one, so a coordinate left out is reset
    // instead of kept.
    bindSelfSetter(cls, "hintArrowPosition", onSpriteExt<void, LuaVar>([](S& s, const LuaVar& value) {
                       s.setHintArrowPosition(pointFrom(value, PointF()));
                   }));
    bindSelfSetter(cls, "introductionTextId", &S::setIntroductionTextId);
    bindSelfSetter(cls, "retainFrame", &S::setRetainFrame);
    bindSelfSetter(cls, "additionalScale", &S::setAdditionalScale);
    bindSelfSetter(cls, "hintArrowWaitDuration", &S::setHintArrowWaitDuration);
    bindSelfSetter(cls, "hintArrowDontShowAgainOnRemove", &S::setHintArrowDontShowAgainOnRemove);
    bindSelfSetter(cls, "hintId", &S::setHintId);

    bindSelfMethod(cls, "canPlayAnimation", &S::canPlayAnimation);
    bindSelfMethod(cls, "playAnimation", onSpriteExt<void, LuaVar>(&luaPlayAnimation));
    bindSelfMethod(cls, "matchFrameTimeTo", onSpriteExt<void, LuaVar>(&luaMatchFrameTimeTo));
    // Plays a copy, so the record handed to playAnimation is not the one the default setters write
    // to.
    bindSelfMethod(cls, "playDefaultAnimation", onSpriteExt<void>([](S& s) {
                       const Animation record(s.getDefaultAnimation());
                       s.playAnimation(record);
                   }));
    // The sprite gives no more than the default pan here: playSound is a free function, the sprite
    // does not record the sample, and stopLoopSample does not reach it.
    bindSelfMethod(cls, "playSample", onSpriteExt<void, LuaVar>([](S& s, const LuaVar& argument) {
                       luaSample(s, argument,
                                 [](S&, const utf8string& name, float volume, float pan, float pitch) {
                                     playSound(name, volume, pan, pitch);
                                 });
                   }));
    bindSelfMethod(cls, "loopSample", onSpriteExt<void, LuaVar>([](S& s, const LuaVar& argument) {
                       luaSample(s, argument,
                                 [](S& sprite, const utf8string& name, float volume, float pan, float pitch) {
                                     sprite.loopSample(name, volume, pan, pitch);
                                 });
                   }));
    bindSelfMethod(cls, "stopLoopSample", &S::stopLoopSample);
    // The built-in test under a name of its own, so a script's isInside can fall back on
    // self:def_isInside(x, y) without calling itself.
    bindSelfMethod(cls, "def_isInside", &S::def_isInside);
    bindSelfMethod(cls, "calcValue", onSpriteExt<double, LuaVar>(&luaCalcValue));
    bindSelfMethod(cls, "createOverhead", onSpriteExt<void, LuaVar>(&luaCreateOverhead));
    // Anything but a boolean counts as true, so s:removeOverhead() pops the overhead out and
    // s:removeOverhead(false) takes it away without the pop.
    bindSelfMethod(cls, "removeOverhead", onSpriteExt<void, LuaVar>([](S& s, const LuaVar& popOut) {
                       s.removeOverhead(popOut.isBoolean() ? popOut.toBool() : true);
                   }));
    bindSelfMethod(cls, "linkNodeUnderAtFront", &S::linkNodeUnderAtFront);
    bindSelfMethod(cls, "finishCycleAnimation", &S::finishCycleAnimation);
    bindSelfMethod(cls, "startEffect", &S::startEffect);
    bindSelfMethod(cls, "stopEffect", &S::stopEffect);
    bindSelfMethod(cls, "setAppearance", onSpriteExt<void, LuaVar>(&luaSetAppearance));
    bindSelfMethod(cls, "removeAppearance", onSpriteExt<void, LuaVar>([](S& s, const LuaVar& key) {
                       if (key.isString())
                           s.removeAppearance(key.toString());
                   }));
    // Answers the group the pop runs in.
    bindSelfMethod(cls, "pop", onSpriteExt<LuaVar, LuaVar>(&luaPop));
}

} // namespace Cuv
