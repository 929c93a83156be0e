// Animation: construction, reading descriptions and the script face.
#include "sprites/Animation.h"

#include "lua/LuaClass.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

// Fills a playback record from a Lua string or table and exposes its six fields to scripts. Setup
// first hands the generic LuaObject setup a description stripped of the record's own keys, then
// reads the six fields itself from the original, so its own reading has the last word.
// Descriptions and script assignments share the setters for whenFinished and playDuringStory. The
// names below stand in enum order and end with a null pointer, because they are looked up both by
// index and by name.
const char* const Animation::whenFinishedNames[] = {"rewind", "default", "stay", nullptr};

namespace {

// Must list the same names that registerLuaClass binds as properties: a key left out here would
// reach its loose setter through the generic setup.
const char* const kRecordKeys[] = {"animation",    "cycles",   "frameTime",
                                   "whenFinished", "reversed", "playDuringStory"};

// The description without the record's own keys. The generic setup would hand them to the
// property setters, which convert loosely (reversed = 1 would turn reversed on, cycles = "x"
// would store 0); they are read by the record's own stricter rules instead.
LuaVar withoutRecordKeys(const LuaVar& desc)
{
    bool hasRecordKey = false;
    for (const char* key : kRecordKeys)
        hasRecordKey = hasRecordKey || !desc.rawGet(key).isNil();
    // A description such as { 'walk', -1, 80 } has none of these keys, so it goes on as it is and
    // no table is built.
    if (!hasRecordKey)
        return desc;
    // Removing the keys from the caller's own table would lose them, since setup still reads them
    // from it afterwards.
    LuaVar rest = LuaVar::newTable(desc.getState());
    for (const Ovra::LuaVarIterator& entry : desc) {
        bool recordKey = false;
        for (const char* key : kRecordKeys)
            recordKey = recordKey || entry.key() == key;
        if (!recordKey)
            rest[entry.key()] = entry.value();
    }
    // "setup" and "init" may come through the description's own metatable.
    rest.setMetatable(desc.getMetatable());
    return rest;
}

} // namespace

Animation::Animation()
{
    setLuaClass("Animation");
}

Animation::Animation(const utf8string& name, int cycles, int frameTime, int whenFinished, bool reversed)
    : m_name(name), m_cycles(cycles), m_frameTime(frameTime), m_whenFinished(whenFinished),
      m_reversed(reversed)
{
    setLuaClass("Animation");
}

Animation::Animation(const LuaVar& desc) : Animation()
{
    // The delegated constructor has already set the class and the defaults, which stay wherever
    // the description gives nothing usable.
    setup(desc);
}

Animation::Animation(const Animation& other)
    : Animation(other.m_name, other.m_cycles, other.m_frameTime, other.m_whenFinished, other.m_reversed)
{
    // The five-value constructor has no story parameter and would leave the copy undecided.
    m_playDuringStory = other.m_playDuringStory;
}

Animation::~Animation() = default;

void Animation::setup(const LuaVar& desc)
{
    if (desc.asString(m_name))
        return;
    LuaObject::setup(desc.isTable() ? withoutRecordKeys(desc) : desc);

    if (!desc.readString("animation", m_name))
        desc.readStringAt(1, m_name);
    // A fraction is cut towards zero, so 2.9 gives 2; the string '2' is refused and position 2 is
    // tried.
    if (!desc.readInt("cycles", m_cycles))
        desc.readIntAt(2, m_cycles);
    if (!desc.readInt("frameTime", m_frameTime))
        desc.readIntAt(3, m_frameTime);

    // A false key falls back to the position like a missing one.
    LuaVar whenFinished = desc.getFirstOf("whenFinished");
    if (!whenFinished.toBool())
        whenFinished = desc.getAt(4);
    setWhenFinishedName(whenFinished);

    if (!desc.readBool("reversed", m_reversed))
        desc.readBoolAt(5, m_reversed);

    // Here only nil falls back: false is a decision.
    LuaVar story = desc.getFirstOf("playDuringStory");
    if (story.isNil())
        story = desc.getAt(6);
    // Runs for nil too: a table that says nothing about the story resets an earlier decision to
    // undecided, while the other fields keep their values.
    setPlayDuringStoryValue(story);
}

utf8string Animation::getWhenFinishedName() const
{
    // setWhenFinished stores any int, and index 3 is already the null terminator, so the range is
    // checked before the array is read.
    const bool known = m_whenFinished >= Rewind && m_whenFinished <= Stay;
    return known ? utf8string(whenFinishedNames[m_whenFinished]) : utf8string();
}

void Animation::setWhenFinishedName(const LuaVar& value)
{
    const int index = value.toEnumIndex(whenFinishedNames);
    // An unmatched value gives a negative index; storing it would lose the current choice.
    if (index >= 0)
        m_whenFinished = index;
}

LuaVar Animation::getPlayDuringStoryValue() const
{
    Ovra::LuaState* state = getLuaObject().getState();
    if (m_playDuringStory == storyUndecided)
        return LuaVar(state);
    return LuaVar::fromBool(state, m_playDuringStory != 0);
}

void Animation::setPlayDuringStoryValue(const LuaVar& value)
{
    m_playDuringStory = value.isNil() ? storyUndecided : (value.toBool() ? 1 : 0);
}

void Animation::registerLuaClass(Ovra::LuaState* state)
{
    using namespace Ovra;
    // The class is created on top of "LuaObject" by name, so that one must be registered first;
    // the check avoids registering it twice.
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("Animation", state, "LuaObject");
    if (cls.isNil())
        return;
    const auto property = [&cls](const char* name, auto getter, auto setter) {
        bindGetter(cls, name, nullptr, getter);
        bindSetter(cls, name, nullptr, setter);
    };
    property("animation", &Animation::getName, &Animation::setName);
    property("cycles", &Animation::getCycles, &Animation::setCycles);
    property("frameTime", &Animation::getFrameTime, &Animation::setFrameTime);
    property("whenFinished", &Animation::getWhenFinishedName, &Animation::setWhenFinishedName);
    property("reversed", &Animation::isReversed, &Animation::setReversed);
    property("playDuringStory", &Animation::getPlayDuringStoryValue, &Animation::setPlayDuringStoryValue);
    bindMethod(cls, "setInfinite", &Animation::setInfinite);
}

} // namespace Cuv
