// Tests of the animation record: reading descriptions by key and by position, the script
// face with its named and tri-state fields, and copies.
#include "sprites/Animation.h"

#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

// Checks the record from both sides: C++ builds it from Lua descriptions and compares its fields,
// and scripts change it through a global while C++ or further scripts look at the result. The
// fixture registers the class before each test, and expose makes one record reachable from Lua.
// Two tests are driven by tables of cases; in the description table each row gets a fresh record,
// in the script table the rows share one and build on each other.
class AnimationTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    // The base fixture goes first because the registration needs its Lua state.
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Animation::registerLuaClass(m_state.get());
    }

    // Scripts reach the record's own table as the global a, so what they write goes to this record
    // and not to a copy of it.
    void expose(Animation& record) { m_state->getGlobal("a") = record.getLuaObject(); }
};

// The expected fields in the order of a description's positions 1 to 6, so that a row reads like
// the description beside it. The last one holds the stored number: 0, 1 or 2 for undecided.
struct Record
{
    const char* name;
    int cycles;
    int frameTime;
    int whenFinished;
    bool reversed;
    int playDuringStory;
};

// Uses EXPECT for each field, so one failing row reports every wrong field at once; what is
// printed to tell which row it was.
void expectRecord(const Animation& record, const Record& expected, const char* what)
{
    EXPECT_EQ(record.getName(), Ovra::utf8string(expected.name)) << what;
    EXPECT_EQ(record.getCycles(), expected.cycles) << what;
    EXPECT_EQ(record.getFrameTime(), expected.frameTime) << what;
    EXPECT_EQ(record.getWhenFinished(), expected.whenFinished) << what;
    EXPECT_EQ(record.isReversed(), expected.reversed) << what;
    EXPECT_EQ(record.getPlayDuringStory(), expected.playDuringStory) << what;
}

constexpr int none = Animation::noFrameTime;
constexpr int undecided = Animation::storyUndecided;

// Each row states all six fields, so a value that was ignored shows up as the default or as the
// positional value it fell back to.
TEST_F(AnimationTest, DescriptionsByKeyByPositionAndMixed)
{
    struct Case
    {
        const char* desc;
        Record expected;
    };
    const Case cases[] = {
        {"{}", {"", 0, none, Animation::Stay, false, undecided}},
        {"'walk'", {"walk", 0, none, Animation::Stay, false, undecided}},
        {"{ 'walk', -1, 80 }", {"walk", -1, 80, Animation::Stay, false, undecided}},
        {"{ animation = 'walk', cycles = -1, frameTime = 80 }",
         {"walk", -1, 80, Animation::Stay, false, undecided}},
        {"{ 'walk', 3, 100, 'default', true, false }", {"walk", 3, 100, Animation::Default, true, 0}},
        {"{ cycles = 2.9, frameTime = -16.9 }", {"", 2, -16, Animation::Stay, false, undecided}},
        // The key wins over the position; a key of the wrong kind falls back to it.
        {"{ 'walk', 5, 60, animation = 'idle', cycles = 1 }",
         {"idle", 1, 60, Animation::Stay, false, undecided}},
        {"{ 'walk', 5, 60, animation = 5, cycles = '2', frameTime = {} }",
         {"walk", 5, 60, Animation::Stay, false, undecided}},
        // Values of the wrong kind change nothing, also where a setter would take them.
        {"{ animation = 5, cycles = '3', frameTime = 'x' }",
         {"", 0, none, Animation::Stay, false, undecided}},
        {"{ reversed = 1 }", {"", 0, none, Animation::Stay, false, undecided}},
        {"{ reversed = 'yes', [5] = true }", {"", 0, none, Animation::Stay, true, undecided}},
        // Names match exactly; a false key falls back to position 4, a wrong name does not.
        {"{ animation = 'walk', whenFinished = 'Rewind' }",
         {"walk", 0, none, Animation::Stay, false, undecided}},
        {"{ whenFinished = false, [4] = 'rewind' }", {"", 0, none, Animation::Rewind, false, undecided}},
        {"{ whenFinished = 'bogus', [4] = 'rewind' }", {"", 0, none, Animation::Stay, false, undecided}},
        {"{ whenFinished = 'default', [4] = 'rewind' }", {"", 0, none, Animation::Default, false, undecided}},
        // Any value but nil is a decision, false included.
        {"{ playDuringStory = 0 }", {"", 0, none, Animation::Stay, false, 1}},
        {"{ playDuringStory = false, [6] = true }", {"", 0, none, Animation::Stay, false, 0}},
        {"{ [6] = 'x' }", {"", 0, none, Animation::Stay, false, 1}},
        // A nested setup table is applied first.
        {"{ setup = { cycles = 4, reversed = true }, frameTime = 50 }",
         {"", 4, 50, Animation::Stay, true, undecided}},
    };
    for (const Case& c : cases) {
        // A new record for each row starts from the defaults, so no row depends on the one before.
        const Animation record(eval(c.desc));
        expectRecord(record, c.expected, c.desc);
    }
}

// One description mixes the record's keys with a foreign key and an init function, to show that
// taking out the former does not keep the latter from the generic setup.
TEST_F(AnimationTest, TheGenericSetupStillAppliesTheOtherKeys)
{
    // The init function adds to this global, and adding to nil is an error in Lua, so it gets a
    // number first.
    run("calls = 0");
    Animation record(
        eval("{ animation = 'walk', reversed = 1, label = 'x', init = function() calls = calls + 1 end }"));
    expose(record);
    // reversed stays false because the record takes only a boolean from a description; had the 1
    // reached the property setter, it would be true.
    EXPECT_TRUE(eval("a.label == 'x' and a.animation == 'walk' and a.reversed == false").toBool());
    // The description keeps what the record read from it.
    EXPECT_TRUE(eval("rawget(a, 'animation') == nil and type(rawget(a, 'init')) == 'function'").toBool());
}

// Goes through the bound properties, whose conversions are looser than a description's: here
// reversed = 1 does turn reversed on.
TEST_F(AnimationTest, ScriptsReadAndWriteTheProperties)
{
    Animation record;
    expose(record);
    // -99999 is noFrameTime as a script sees it.
    EXPECT_TRUE(eval("a.animation == '' and a.cycles == 0 and a.frameTime == -99999").toBool());
    EXPECT_TRUE(
        eval("a.whenFinished == 'stay' and a.reversed == false and a.playDuringStory == nil").toBool());

    struct Case
    {
        const char* script;
        const char* check;
    };
    // The order matters, since each script meets the state the earlier ones left. 'Rewind' and 0
    // must leave the 'default' set just before them; setup{ 'walk', 1 } turns the story from false
    // back to nil; setup('jump') changes the name and keeps the cycles at 1.
    const Case cases[] = {
        {"a.animation = 'run'", "a.animation == 'run'"},
        {"a.cycles = 2.7", "a.cycles == 2"},
        {"a.frameTime = 120", "a.frameTime == 120"},
        {"a:setInfinite()", "a.cycles == -1"},
        {"a.whenFinished = 'default'", "a.whenFinished == 'default'"},
        {"a.whenFinished = 'Rewind'", "a.whenFinished == 'default'"},
        {"a.whenFinished = 0", "a.whenFinished == 'default'"},
        {"a.whenFinished = 'rewind'", "a.whenFinished == 'rewind'"},
        {"a.reversed = 1", "a.reversed == true"},
        {"a.reversed = nil", "a.reversed == false"},
        {"a.playDuringStory = true", "a.playDuringStory == true"},
        {"a.playDuringStory = nil", "a.playDuringStory == nil"},
        {"a.playDuringStory = 0", "a.playDuringStory == true"},
        {"a.playDuringStory = false", "a.playDuringStory == false"},
        {"a:setup{ 'walk', 1 }", "a.animation == 'walk' and a.cycles == 1 and a.playDuringStory == nil"},
        {"a:setup('jump')", "a.animation == 'jump' and a.cycles == 1"},
    };
    for (const Case& c : cases) {
        run(c.script);
        EXPECT_TRUE(eval(c.check).toBool()) << c.script;
    }
    EXPECT_EQ(record.getName(), "jump");
    // Neither of the last two setup calls gives whenFinished, so the 'rewind' assigned earlier is
    // still there.
    EXPECT_EQ(record.getWhenFinished(), Animation::Rewind);
}

TEST_F(AnimationTest, ExplicitValuesLeaveTheStoryUndecided)
{
    Animation record("walk", 3, 100, Animation::Default, true);
    expectRecord(record, {"walk", 3, 100, Animation::Default, true, undecided}, "explicit");
    expose(record);
    // The metatable shows that this constructor attaches the script class as well, not just the
    // values.
    EXPECT_TRUE(eval("getmetatable(a) == getClass('Animation') and a.whenFinished == 'default'").toBool());
}

// Covers copy construction, which makes a new table, and assignment, which must not.
TEST_F(AnimationTest, CopiesChangeAlone)
{
    Animation source("walk", 3, 100, Animation::Rewind, false);
    // Differs from the undecided default, so a copy that missed this field would be noticed.
    source.setPlayDuringStory(0);
    Animation copy(source);
    expectRecord(copy, {"walk", 3, 100, Animation::Rewind, false, 0}, "copy");
    // Stops the test here on failure, since the scripts below need a table to write to.
    ASSERT_TRUE(copy.getLuaObject().isTable());
    EXPECT_FALSE(copy.getLuaObject() == source.getLuaObject());

    expose(copy);
    run("a.animation = 'run' a.cycles = 1 a.whenFinished = 'stay' a.reversed = true a.playDuringStory = nil");
    expectRecord(source, {"walk", 3, 100, Animation::Rewind, false, 0}, "source after the copy changed");

    // Keeps a reference to the table from before the assignment, to compare with the one after it.
    const Ovra::LuaVar table = source.getLuaObject();
    source = copy;
    // The script never touched the copy's frame time, so 100 comes back along with the changed
    // values.
    expectRecord(source, {"run", 1, 100, Animation::Stay, true, undecided}, "assigned");
    EXPECT_TRUE(source.getLuaObject() == table);
}

} // namespace
} // namespace Cuv
