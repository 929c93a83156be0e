// Test support for the station with characters: a character that records the animations it
// is asked to play, and a fixture with a level, a station "st" and characters "a", "b" and
// "c" known to scripts, whose announcements it can record.
#pragma once

#include "actors/Character.h"
#include "actors/Station.h"
#include "lua/LuaVar.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"

#include <string>
#include <vector>

namespace Cuv::Testing {

// A character that records the animations it is asked to play.
class RecordingCharacter : public Character
{
public:
    // The arguments of one playNamedAnimation call. The override fills it by position, so the
    // order of the fields has to follow the order of the parameters.
    struct Played
    {
        std::string name;
        int cycles;
        int whenFinished;
        int frameTime;
        bool reversed;
    };
    // Only stores the request and does not call the Character version, so no animation is started
    // from here and a test reads the requests in call order from played.
    void playNamedAnimation(const Ovra::utf8string& name, int cycles, int whenFinished, int frameTime,
                            bool reversed) override
    {
        played.push_back({name.bytes(), cycles, whenFinished, frameTime, reversed});
    }
    std::vector<Played> played;
};

class StationFixture : public Ovra::Testing::ClassBridgeFixture
{
protected:
    // The Lua classes are registered before the first object is made, because getLuaObject hands
    // each level, station and character to scripts as a global.
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Station::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        level = Ovra::SmartPtr<TestLevel>(new TestLevel());
        layer = Ovra::SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
        currentLevel = level;
        m_state->getGlobal("level") = level->getLuaObject();
        station = makeStation("st");
        a = makeCharacter("a");
        b = makeCharacter("b");
        c = makeCharacter("c");
    }
    void TearDown() override
    {
        // The globals go first, while the interpreter still exists, so that scripts hold no
        // reference to these objects when the C++ ones are dropped; the base TearDown comes last
        // for the same reason.
        run("st = nil; a = nil; b = nil; c = nil; level = nil; ev = nil; log = nil");
        stations.clear();
        characters.clear();
        currentLevel = nullptr;
        level = nullptr;
        layer = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // The vector keeps the station alive and the returned pointer is borrowed, good until
    // TearDown. Reusing a name only rebinds the Lua global; the earlier station stays in the
    // vector.
    Station* makeStation(const char* name)
    {
        Ovra::SmartPtr<Station> made(new Station());
        stations.push_back(made);
        m_state->getGlobal(name) = made->getLuaObject();
        return made.get();
    }
    RecordingCharacter* makeCharacter(const char* name)
    {
        Ovra::SmartPtr<RecordingCharacter> made(new RecordingCharacter());
        characters.push_back(made);
        m_state->getGlobal(name) = made->getLuaObject();
        return made.get();
    }
    // Records "who:what" with the station's counts and workDone at that moment, and checks
    // that every announcement got its tables.
    void recordAnnouncements()
    {
        // Handlers are set on a, level and st, and on ev only if that global exists at this
        // moment, so a test must define ev beforehand. Characters b and c get none. With no
        // occupants, one incoming and workDone false, a's first callback logs "a:onComeToStation
        // occ=0 in=1 done=false".
        run(R"(
            log = {}
            local function note(who, what, self, first, second)
                local ok = self and first
                log[#log + 1] = string.format('%s:%s occ=%d in=%d done=%s%s', who, what, st.numOccupants,
                    st.numIncoming, tostring(st.workDone), ok and '' or ' BAD')
            end
            for _, what in ipairs({ 'onComeToStation', 'onEnterStation', 'onLeaveStation' }) do
                a[what] = function(self, s) note('a', what, self == a and 1, s == st and 1) end
                level[what] = function(self, s, ch) note('level', what, self == level and s == st and 1, ch == a and 1) end
                if ev then
                    ev[what] = function(self, s, ch) note('ev', what, self == ev and s == st and 1, ch == a and 1) end
                end
            end
            for _, what in ipairs({ 'onComeIn', 'onPlace', 'onLeave', 'onLeaveCharacter' }) do
                st[what] = function(self, ch) note('st', what, self == st and 1, ch == a and 1) end
            end
        )");
    }
    std::vector<std::string> takeLog()
    {
        std::vector<std::string> lines;
        const Ovra::LuaVar log = eval("log");
        // Lua lists start at 1, and the first entry that is not a string ends the loop.
        for (int i = 1; Ovra::LuaVar(log[i]).isString(); ++i)
            lines.push_back(Ovra::LuaVar(log[i]).toString().bytes());
        // The handlers look log up as a global on each call, so they write to the new table from
        // index 1 and the next call returns only later entries.
        run("log = {}");
        return lines;
    }

    Ovra::SmartPtr<TestLevel> level;
    Ovra::SmartPtr<SpriteExt> layer;
    // Borrowed pointers into the two vectors below, which own the objects.
    Station* station = nullptr;
    RecordingCharacter* a = nullptr;
    RecordingCharacter* b = nullptr;
    RecordingCharacter* c = nullptr;
    std::vector<Ovra::SmartPtr<Station>> stations;
    std::vector<Ovra::SmartPtr<RecordingCharacter>> characters;
};

} // namespace Cuv::Testing
