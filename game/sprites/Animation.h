// Animation: the record that names one frame animation of a game sprite and says how to play
// it. Plain data: sprites play copies of it, scripts make it by class name or describe it.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Animation : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    // Made by class name with the defaults below, then set up from the description.
    using _Factory = Ovra::SharedFactoryOf<Animation>;

    // What the end of the last cycle does; stored as its index.
    enum eWhenFinished
    {
        Rewind = 0,
        Default = 1,
        Stay = 2,
    };
    // The names of eWhenFinished in index order, null-terminated; matched exactly.
    static const char* const whenFinishedNames[];

    // Any frame time below 1 means none is given and the sprite finds one.
    static constexpr int noFrameTime = -99999;
    // playDuringStory: 0 not in story mode, 1 also in story mode, 2 left to the level.
    static constexpr int storyUndecided = 2;

    // An empty name, cycles 0, no frame time, "stay", forwards, story undecided.
    Animation();
    // The form game code plays named animations with; story stays undecided.
    Animation(const Ovra::utf8string& name, int cycles, int frameTime, int whenFinished, bool reversed);
    // The defaults, then the description.
    explicit Animation(const Ovra::LuaVar& desc);
    // A copy has all six values and a Lua table of its own.
    Animation(const Animation& other);
    // Assignment takes the values and keeps the record's own table.
    Animation& operator=(const Animation& other) = default;
    ~Animation() override;

    // A string is the name and nothing else is read. A table gets the generic setup, then
    // each field from its key or else from its array position (1 to 6); a value of the wrong
    // kind is ignored and the field keeps its value.
    void setup(const Ovra::LuaVar& desc) override;

    const Ovra::utf8string& getName() const { return m_name; }
    void setName(const Ovra::utf8string& name) { m_name = name; }
    // Negative: endless; 0: the animation does not advance.
    int getCycles() const { return m_cycles; }
    void setCycles(int cycles) { m_cycles = cycles; }
    void setInfinite() { m_cycles = -1; }
    int getFrameTime() const { return m_frameTime; }
    void setFrameTime(int frameTime) { m_frameTime = frameTime; }
    int getWhenFinished() const { return m_whenFinished; }
    void setWhenFinished(int whenFinished) { m_whenFinished = whenFinished; }
    bool isReversed() const { return m_reversed; }
    void setReversed(bool reversed) { m_reversed = reversed; }
    int getPlayDuringStory() const { return m_playDuringStory; }
    void setPlayDuringStory(int playDuringStory) { m_playDuringStory = playDuringStory; }

    // The script face of the two named and tri-state fields.
    Ovra::utf8string getWhenFinishedName() const;
    // One of the three names stores its index; anything else changes nothing.
    void setWhenFinishedName(const Ovra::LuaVar& value);
    // true, false, or nil while undecided.
    Ovra::LuaVar getPlayDuringStoryValue() const;
    // nil: undecided; anything else its Lua truth.
    void setPlayDuringStoryValue(const Ovra::LuaVar& value);

    // "Animation" on "LuaObject".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::utf8string m_name;
    int m_cycles = 0;
    int m_frameTime = noFrameTime;
    int m_whenFinished = Stay;
    bool m_reversed = false;
    int m_playDuringStory = storyUndecided;
};

} // namespace Cuv
