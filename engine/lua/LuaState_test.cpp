// Tests of the interpreter set-up, the engine globals, the handlers and the traceback text.
#include "core/MessageBoxCodes.h"
#include "core/Scrambler.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "lua/LuaVar.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace Ovra {
namespace {

using Testing::LuaFixture;

// A relative chunk name comes out of the traceback with the working directory in front, so
// expected locations are built from it and hold wherever the tests are run.
std::string cwd()
{
    return std::filesystem::current_path().string();
}

// Leaves the process-wide host as it found it.
class LuaStateTest : public LuaFixture
{
protected:
    // Tests store lambdas in the host that capture their own locals by reference. Those locals are
    // gone once the test body ends, so the callbacks are dropped before the base class tears
    // anything down.
    void TearDown() override
    {
        luaHost() = LuaHost();
        LuaFixture::TearDown();
    }

    // Loads code under a chunk name and calls it protected; answers what was written.
    std::string callChunk(const char* name, const char* code)
    {
        // Takes the compiled chunk, or the message of a failed load, off the stack on the way out.
        LuaStackGuard guard(L());
        EXPECT_EQ(luaL_loadbuffer(L(), code, std::strlen(code), name), 0);
        LuaVar function(m_state.get(), -1);
        // Capturing starts after the load, so the answer holds only what the call itself wrote.
        testing::internal::CaptureStdout();
        const LuaVar result = function.call();
        // A chunk that returns nothing and a call that fails both read as nil here. A caller tells
        // them apart by the captured text.
        EXPECT_TRUE(result.isNil());
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(LuaStateTest, InstallsTheEngineGlobals)
{
    // A light userdata is a real value, so scripts can store it in a table where nil would erase
    // the entry. The next check follows from that: it never equals nil.
    EXPECT_TRUE(eval("null").isLightUserdata());
    EXPECT_TRUE(eval("null == nil") == false);
    EXPECT_TRUE(eval("isDebug") == false);
    EXPECT_TRUE(eval("Windows") == true);
    EXPECT_TRUE(eval("_ALERT").isCFunction());
    EXPECT_TRUE(eval("loadfile").isCFunction());
    // select('#', ...) counts results, so 0 means that nothing came back. A function returning a
    // single nil would count as 1.
    EXPECT_EQ(eval("select('#', allowBreakHere(1))").toNumber(), 0);
    EXPECT_EQ(eval("select('#', breakHere())").toNumber(), 0);
    // Every standard library is open.
    for (const char* library : {"package", "table", "io", "os", "string", "math", "debug", "coroutine"})
        EXPECT_TRUE(eval(library).isTable()) << library;
}

TEST_F(LuaStateTest, PrintConvertsItsArgumentsButWritesNothing)
{
    testing::internal::CaptureStdout();
    run("print(1, {}, nil)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(eval("select('#', print('x'))").toNumber(), 0);

    // The conversion still runs: a __tostring that answers no string is an error.
    LuaStackGuard guard(L());
    // The metamethod answers a table, which print cannot use as text.
    const char* code = "print(setmetatable({}, {__tostring = function() return {} end}))";
    // luaL_dostring is non-zero on failure and leaves the message on top of the stack, where the
    // next check reads it. The guard removes it afterwards.
    ASSERT_NE(luaL_dostring(L(), code), 0);
    EXPECT_NE(std::string(lua_tostring(L(), -1)).find("'tostring' must return a string to 'print'"),
              std::string::npos);
}

TEST_F(LuaStateTest, MessageBoxReadsTextCaptionAndStyle)
{
    ScopedHeadlessPlatform platform;
    // A bare string is the text alone; caption and style take their defaults, as the first
    // expected row shows.
    EXPECT_EQ(eval("messageBox('hello')").toNumber(), MessageBoxResultOk);
    // The answer set here is the one the following box returns, so it has to be set before each
    // call.
    platform->setMessageBoxAnswer(MessageBoxResultNo);
    EXPECT_EQ(eval("messageBox{msg = 'sure?', head = 'Quit', style = 'yes_no'}").toNumber(),
              MessageBoxResultNo);
    platform->setMessageBoxAnswer(MessageBoxResultIgnore);
    // Entries 1 and 2 serve as text and caption when msg and head are absent.
    EXPECT_EQ(eval("messageBox{'positional', 'Head', style = 'abort_retry_ignore'}").toNumber(),
              MessageBoxResultIgnore);
    platform->setMessageBoxAnswer(42); // not a button: reads as Cancel
    // Numbers are not accepted as text or caption: 5 reads as an empty text and 6 gives way to the
    // default caption. The unknown style falls back to a plain OK box.
    EXPECT_EQ(eval("messageBox{msg = 5, head = 6, style = 'loud'}").toNumber(), MessageBoxResultCancel);

    struct Shown
    {
        const char* text;
        const char* caption;
        int kind;
    };
    // One row for each call above, in call order.
    const Shown expected[] = {{"hello", "Lua message", MessageBoxOk},
                              {"sure?", "Quit", MessageBoxYesNo},
                              {"positional", "Head", MessageBoxAbortRetryIgnore},
                              {"", "Lua message", MessageBoxOk}};
    const OvVector<HeadlessPlatformServices::ShownBox> shown = platform->getShownBoxes();
    // Fatal, because the loop reads four entries without checking again.
    ASSERT_EQ(shown.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i].text, expected[i].text) << i;
        EXPECT_EQ(shown[i].caption, expected[i].caption) << i;
        EXPECT_EQ(shown[i].kind, expected[i].kind) << i;
    }
}

TEST_F(LuaStateTest, LoadfileRunsThroughTheHost)
{
    // Until the host has a callback, loadfile gives nil and raises nothing.
    EXPECT_TRUE(eval("loadfile('script/a.lua')").isNil());

    std::vector<std::string> names;
    // The callback answers through its last parameter, and that value becomes the result of
    // loadfile in the script.
    luaHost().runScriptFile = [&](LuaState& state, const utf8string& name, LuaVar& out) {
        names.push_back(name.bytes());
        out = LuaVar("ran", &state);
    };
    EXPECT_TRUE(eval("loadfile('script/a.lua', 'ignored')") == "ran");
    // A number is not turned into a name. The host is still called, with an empty one, which is
    // the second entry expected below.
    EXPECT_TRUE(eval("loadfile(12)") == "ran");
    EXPECT_EQ(names, (std::vector<std::string>{"script/a.lua", ""}));
}

TEST_F(LuaStateTest, MessageBoxAndLoadfileAreBoundFunctions)
{
    for (const char* name : {"messageBox", "loadfile"}) {
        // debug.getinfo with 'u' reports the number of upvalues as nups. One upvalue each is what
        // marks these as bound functions.
        EXPECT_EQ(eval((std::string("debug.getinfo(") + name + ", 'u').nups").c_str()).toNumber(), 1) << name;
        EXPECT_TRUE(eval(name).isCFunction()) << name;
    }
    // Their bodies read the argument like any native code: a raising metamethod is written
    // out as the script's error and reads nil, and the call goes on.
    ScopedHeadlessPlatform platform;
    testing::internal::CaptureStdout();
    // The argument is an empty table, so each field looked up in it runs the raising __index.
    // Level 0 keeps a position out of the message, leaving plain "boom".
    run("ok = pcall(messageBox, setmetatable({}, { __index = function() error('boom', 0) end }))");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("boom"), std::string::npos);
    // pcall answers true: the error was dealt with inside the call and never reached the script.
    EXPECT_TRUE(eval("ok").toBool());
    // The box still opens once, with the fields that could not be read falling back to their
    // defaults.
    ASSERT_EQ(platform->getShownBoxes().size(), 1);
    EXPECT_EQ(platform->getShownBoxes()[0].caption, "Lua message");
    run("ok = nil");
}

TEST_F(LuaStateTest, SavingATableGoesThroughTheHostsWriter)
{
    std::vector<std::pair<std::string, std::string>> written;
    bool accept = true;
    // The path and bytes are recorded before the answer is given, so a refused write is counted in
    // the list too.
    luaHost().writeFile = [&](const utf8string& path, std::string_view bytes) {
        written.emplace_back(path.bytes(), std::string(bytes));
        return accept;
    };
    // Answers a list whose first item is the text, and keeps its arguments in seen for checking.
    // With the name 't' and v = 'x' the text is "t = x".
    run("function serializeTable(name, t, fileName, depth)\n"
        "  seen = { name, fileName, depth }\n"
        "  return { name .. ' = ' .. t.v }\n"
        "end\n"
        "saved = { v = 'x' }");
    const LuaVar table = eval("saved");
    // The third argument asks for scrambling and the last is the depth handed to the script. The
    // result is the plain text in either case, even when the bytes written are scrambled.
    EXPECT_EQ(table.saveToFile("a.lua", "t", false, 3).toString(), "t = x");
    // The script makes the text only; the engine writes the file.
    EXPECT_TRUE(eval("seen[1] == 't' and seen[2] == '' and seen[3] == 3").toBool());
    // Fatal, since the entry is indexed on the next line.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(std::string("a.lua"), std::string("t = x")));
    // Scrambled before it leaves the program.
    EXPECT_EQ(table.saveToFile("b.lua", "t", true, 2).toString(), "t = x");
    ASSERT_EQ(written.size(), 2u);
    std::string plain = written[1].second;
    EXPECT_NE(plain, "t = x");
    // Works in place on a copy and keeps the length, so the copy must turn back into exactly the
    // text the script made.
    descrambleBuffer(plain.data(), plain.size());
    EXPECT_EQ(plain, "t = x");

    // Nothing saved gives nil: a refused write, a refusing or missing script, no writer, no state.
    accept = false;
    EXPECT_TRUE(table.saveToFile("c.lua", "t", false, 3).isNil());
    accept = true;
    // A true second item is how the script refuses, even though it also gives a text.
    run("serializeTable = function() return { 'text', true } end");
    EXPECT_TRUE(table.saveToFile("d.lua", "t", false, 3).isNil());
    run("serializeTable = nil");
    EXPECT_TRUE(table.saveToFile("e.lua", "t", false, 3).isNil());
    // The third write is the refused "c.lua". "d.lua" and "e.lua" failed before the writer was
    // reached.
    EXPECT_EQ(written.size(), 3u);
    // The script is made to work again first, so the absent writer is the only reason left for the
    // nil below.
    run("serializeTable = function() return { 'text' } end");
    luaHost().writeFile = nullptr;
    EXPECT_TRUE(table.saveToFile("f.lua", "t", false, 3).isNil());
    EXPECT_TRUE(LuaVar().saveToFile("g.lua", "t", false, 3).isNil());
    run("serializeTable = nil saved = nil seen = nil");
}

TEST_F(LuaStateTest, TypeNames)
{
    const char* names[] = {"no variable", "nil",      "boolean",   "light user data", "number", "string",
                           "table",       "function", "user data", "thread",          "unknown"};
    // Tags start at -1, Lua's "none", so the list is shifted by one: tag -1 reads names[0], tag 5
    // reads names[6], "table". Tag 9 lies just past the last Lua 5.1 type and reads names[10],
    // "unknown".
    for (int tag = -1; tag <= 9; ++tag)
        EXPECT_EQ(LuaState::typeName(tag), names[tag + 1]) << tag;
    EXPECT_EQ(LuaState::typeName(42), "unknown");
}

TEST_F(LuaStateTest, CollectGarbageReportsFreedKilobytes)
{
    // A hundred thousand distinct strings and the table holding them make the freed amount large
    // enough to show in whole kilobytes.
    run("big = {} for i = 1, 100000 do big[i] = tostring(i) end");
    run("big = nil");
    EXPECT_GT(m_state->collectGarbage(), 0);
    // A second pass may find nothing left, so zero is accepted here; a negative figure is not.
    EXPECT_GE(m_state->collectGarbage(), 0);
}

TEST_F(LuaStateTest, EngineTableIsMadeOnceAndReplacesOtherValues)
{
    const LuaVar first = m_state->getEngineTable();
    ASSERT_TRUE(first.isTable());
    // Tables compare by identity, so equality means the same table came back and not a fresh one
    // with equal content.
    EXPECT_TRUE(first == m_state->getEngineTable());
    EXPECT_TRUE(first == eval("qvf"));

    // A script can overwrite the global. The next request puts a table there again, which the
    // script sees as well.
    run("qvf = 5");
    EXPECT_TRUE(m_state->getEngineTable().isTable());
    EXPECT_TRUE(eval("type(qvf)") == "table");
}

TEST_F(LuaStateTest, GetGlobalReadsAndWritesGlobals)
{
    EXPECT_TRUE(m_state->getGlobal("missing").isNil());
    // A missing global converts to zero without an error.
    EXPECT_EQ(m_state->getGlobal("missing").toNumber(), 0);
    // The result stands for the global's entry, so assigning to it writes the global instead of
    // replacing a local handle.
    m_state->getGlobal("answer") = 42;
    EXPECT_EQ(eval("answer").toNumber(), 42);
    EXPECT_TRUE(m_state->getGlobals()["answer"].isNumber());
}

TEST_F(LuaStateTest, CleanChunkNameRemovesOnlyTheMarkers)
{
    struct Case
    {
        const char* text;
        const char* clean;
    };
    // Text around a marker is kept. A marker without its closing part stays whole, and when there
    // are two only the first is removed.
    const Case cases[] = {
        {"script/a.lua", "script/a.lua"},
        {"[string \"script/a.lua\"]", "script/a.lua"},
        {"at [string \"x.lua\"] here", "at x.lua here"},
        {"[string \"unclosed", "[string \"unclosed"},
        {"[string \"a\"] and [string \"b\"]", "a and [string \"b\"]"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaState::cleanChunkName(c.text), c.clean) << c.text;
}

TEST_F(LuaStateTest, ErrorInAProtectedCallWritesTheRewrittenTraceback)
{
    // The error sits on the chunk's third line, hence (3) below. The name has no '@' or '=' in
    // front, so Lua itself would show it as [string "script/a.lua"]; the last check makes sure
    // that form is gone.
    const std::string out = callChunk("script/a.lua", "local x = 1\nlocal y = 2\nerror('boom')\n");
    EXPECT_NE(out.find(cwd() + "/script/a.lua(3) : boom"), std::string::npos) << out;
    EXPECT_NE(out.find(cwd() + "/script/a.lua(3) : in main chunk"), std::string::npos) << out;
    EXPECT_NE(out.find("\nstack traceback:"), std::string::npos) << out;
    // Lines without a location are copied as they are, trimmed.
    EXPECT_NE(out.find("\n[C]: in function 'error'"), std::string::npos) << out;
    EXPECT_EQ(out.find("[string"), std::string::npos) << out;
}

TEST_F(LuaStateTest, TracebackLineRules)
{
    testing::internal::CaptureStdout();
    const utf8string text = m_state->formatTraceback("\t/abs/dir/b.lua:12: absolute\n"
                                                     "C:\\games\\x.lua:3: drive letter\n"
                                                     "one colon: only\n"
                                                     "a: b: not a location\n"
                                                     "[string \"s\"]:7:\n");
    const std::string written = testing::internal::GetCapturedStdout();
    const std::string result = text.bytes();
    // The text is also written to the output, with one line end added.
    EXPECT_EQ(written, result + "\n");
    // rfind with position 0 can match only at the very start, so this is a prefix test. The frames
    // after the heading depend on the caller and are left out.
    EXPECT_EQ(result.rfind("\n/abs/dir/b.lua(12) : absolute\n"
                           "C:\\games\\x.lua:3: drive letter\n"
                           "one colon: only\n"
                           "a: b: not a location\n" +
                               cwd() +
                               "/s(7) :\n"
                               "stack traceback:",
                           0),
              0u)
        << result;
}

TEST_F(LuaStateTest, MissingDebugLibraryGivesAFixedText)
{
    // An empty table has no traceback function, which must be handled just like the library being
    // absent altogether.
    run("debug = {}");
    EXPECT_EQ(m_state->formatTraceback("x"), "<no traceback available>\n");
    run("debug = nil");
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_state->formatTraceback("x"), "<no traceback available>\n");
    // The fixed text is only returned; nothing is written.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LuaStateTest, StackReportListsTheSlots)
{
    testing::internal::CaptureStdout();
    // Only the beginning is compared, because a traceback follows it.
    EXPECT_EQ(m_state->stackReport().bytes().rfind("No items on the stack. (# = 0)\n", 0), 0u);
    testing::internal::GetCapturedStdout();

    LuaStackGuard guard(L());
    lua_pushnumber(L(), 1.5);
    lua_pushstring(L(), "a");
    // The returned table stays on the stack as the third slot.
    luaL_dostring(L(), "return {k = {}}");
    // Strings are quoted and a table's own fields are listed, but a table inside it is shortened
    // to {..table..}, so the listing goes one level deep.
    EXPECT_EQ(m_state->stackItems(), "\t1: 1.5\r\n\t2: \"a\"\r\n\t3: {\n\t\t\"k\" = {..table..}\n\t}");
    testing::internal::CaptureStdout();
    const std::string report = m_state->stackReport().bytes();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(report.rfind("Items on the stack: (# = 3)\n\t1: 1.5\r\n", 0), 0u) << report;
    EXPECT_NE(report.find("stack traceback:"), std::string::npos) << report;
    // The three slots are still there: making the report leaves the stack at its height.
    EXPECT_EQ(lua_gettop(L()), guard.savedTop() + 3);
}

TEST_F(LuaStateTest, RunStringGivesTheFirstResult)
{
    LuaVar out;
    // Further results are dropped; the 2 is lost.
    EXPECT_TRUE(m_state->runString("return 1, 2", out));
    EXPECT_EQ(out.toNumber(), 1);
    // Success without a result overwrites the 1 left by the previous run with nil.
    EXPECT_TRUE(m_state->runString("local a = 1", out));
    EXPECT_TRUE(out.isNil());

    testing::internal::CaptureStdout();
    // Fails while compiling, whereas the error call below compiles and fails while running. Both
    // give false.
    EXPECT_FALSE(m_state->runString("return +", out));
    EXPECT_TRUE(out.isNil());
    EXPECT_FALSE(m_state->runString("error('late')", out));
    const std::string written = testing::internal::GetCapturedStdout();
    // The fixed chunk name goes through the same rewriting as a script file's name, so it appears
    // as a path under the working directory.
    EXPECT_NE(written.find(cwd() + "/Run From String(1) :"), std::string::npos) << written;
    EXPECT_NE(written.find("late"), std::string::npos) << written;
}

// Every error written out reaches the host's hook once, with the text written; a stack report
// (a traceback asked for, not an error) and a clean call do not.
TEST_F(LuaStateTest, ErrorsWrittenOutReachTheHostsHook)
{
    std::vector<std::string> reports;
    luaHost().errorReported = [&](const std::string& report) { reports.push_back(report); };
    LuaVar out;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_state->runString("return 1", out));
    // Writes a traceback but adds no report, which the count of three below depends on.
    m_state->formatTraceback("asked for");
    EXPECT_FALSE(m_state->runString("return +", out));
    EXPECT_FALSE(m_state->runString("error('late')", out));
    // Lua's own error function, called through a handle, covers the path that does not go through
    // runString.
    const LuaVar failing = m_state->getGlobal("error");
    failing.call("from a call");
    const std::string written = testing::internal::GetCapturedStdout();
    // One report for the text that does not compile, one for the run-time error and one for the
    // failing handle call, in that order.
    ASSERT_EQ(reports.size(), 3u) << written;
    EXPECT_NE(reports[0].find("Run From String(1) :"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("late"), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("stack traceback:"), std::string::npos) << reports[1];
    EXPECT_NE(reports[2].find("from a call"), std::string::npos) << reports[2];
    for (const std::string& report : reports)
        EXPECT_NE(written.find(report), std::string::npos) << report;
}

TEST_F(LuaStateTest, RunStringUnscramblesTextThatDoesNotCompile)
{
    int descrambled = 0;
    // Reversal does the unscrambling in this test, in place and at the same length, so scripts are
    // written backwards: "7 nruter" becomes "return 7".
    luaHost().descrambleBuffer = [&](char* bytes, int length) {
        ++descrambled;
        std::reverse(bytes, bytes + length);
    };
    LuaVar out;
    EXPECT_TRUE(m_state->runString("return 5", out));
    // Text that compiles as it stands is never handed to the hook.
    EXPECT_EQ(descrambled, 0);
    EXPECT_TRUE(m_state->runString("7 nruter", out));
    EXPECT_EQ(descrambled, 1);
    EXPECT_EQ(out.toNumber(), 7);

    testing::internal::CaptureStdout();
    // Reversed, this reads error('x'): it compiles only on the second try and then fails while
    // running. The error therefore carries the chunk name kept for unscrambled text.
    EXPECT_FALSE(m_state->runString(")'x'(rorre", out));
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_NE(written.find("/Run From String (Decrypted)(1) :"), std::string::npos) << written;
}

TEST_F(LuaStateTest, FindsItselfFromTheInterpreter)
{
    EXPECT_EQ(LuaState::fromInterpreter(L()), m_state.get());
    // A coroutine has a lua_State of its own but shares the registry and globals of its parent, so
    // the lookup must lead to the same owner.
    lua_State* coroutine = lua_newthread(L());
    EXPECT_EQ(LuaState::fromInterpreter(coroutine), m_state.get());
    // Nothing else holds the thread, so its pointer must not be used after this.
    lua_pop(L(), 1);
    // A bare interpreter that belongs to no LuaState answers null and has to be closed by hand.
    lua_State* foreign = luaL_newstate();
    EXPECT_EQ(LuaState::fromInterpreter(foreign), nullptr);
    lua_close(foreign);
}

// Over a state's own allocator: while refusing, every block the interpreter would have to
// grow or make is refused, as an exhausted memory budget would.
class GrowthRefusal
{
public:
    // Must be destroyed before the interpreter closes, because the interpreter holds a pointer to
    // this object as its allocator data.
    explicit GrowthRefusal(lua_State* L) : m_L(L)
    {
        // The old allocator and its data have to be read before they are replaced; blocks already
        // handed out can only be resized or freed through them.
        m_base = lua_getallocf(L, &m_baseData);
        lua_setallocf(L, &GrowthRefusal::allocate, this);
    }
    ~GrowthRefusal() { lua_setallocf(m_L, m_base, m_baseData); }
    // A copy would put the old allocator back when it is destroyed, while the first object still
    // counts on being in place.
    GrowthRefusal(const GrowthRefusal&) = delete;
    GrowthRefusal& operator=(const GrowthRefusal&) = delete;

    bool refusing = false;

private:
    static void* allocate(void* self, void* block, size_t oldSize, size_t size)
    {
        auto* refusal = static_cast<GrowthRefusal*>(self);
        // Growing from 64 to 128 bytes is refused, and so is a new block of 16, since a null block
        // counts as holding 0. Shrinking from 64 to 32 and freeing still pass: Lua relies on those
        // never failing.
        if (refusal->refusing && size > (block ? oldSize : 0))
            return nullptr;
        return refusal->m_base(refusal->m_baseData, block, oldSize, size);
    }

    lua_State* m_L;
    lua_Alloc m_base = nullptr;
    void* m_baseData = nullptr;
};

// (state, value): the value into a slot of its own; answers the slot.
int takeOneReference(lua_State* L)
{
    auto* state = static_cast<LuaState*>(lua_touserdata(L, 1));
    lua_pushvalue(L, 2);
    lua_pushinteger(L, state->takeReference());
    return 1;
}

// The pool's slots are taken from the registry in batches; a batch the registry runs out of
// memory for part-way is cut short by a Lua error (a jump under Lua 5.1, an unwind under
// LuaJIT). Whatever it had taken by then stays counted: the slots handed out afterwards hold
// their own values, and copies of their handles keep them alive. The points where memory
// runs out move with the handles held before.
TEST(LuaStateReferenceTest, ABatchCutShortByMemoryKeepsItsSlotsCounted)
{
    // Each count leaves the pool and the registry filled to a different degree, so the refusal
    // strikes at a different point of a batch.
    for (const int heldBefore : {0, 100, 300, 1000, 3000}) {
        SCOPED_TRACE(heldBefore);
        LuaState state;
        lua_State* L = state.interpreter();
        // The baseline leaves out the slots the pool keeps in reserve, because the reserve may
        // grow during the test while this difference must come back unchanged.
        const int references = Testing::registryReferences(L) - state.reservedReferences();
        std::vector<LuaVar> handles;
        const auto text = [](int i) { return std::to_string(i); };
        for (int i = 0; i < heldBefore; ++i)
            handles.emplace_back(text(i).c_str(), &state);

        // Made before refusing: calling them then allocates nothing but registry slots. (Under
        // LuaJIT even a light userdata may allocate, the first time its address range shows.)
        ASSERT_TRUE(lua_checkstack(L, 64));
        lua_pushcfunction(L, takeOneReference);
        const int function = lua_gettop(L);
        lua_newtable(L);
        const int value = lua_gettop(L);
        lua_pushlightuserdata(L, &state);
        const int self = lua_gettop(L);
        std::vector<int> refs;
        refs.reserve(100000);
        int status = 0;
        {
            GrowthRefusal refusal(L);
            refusal.refusing = true;
            // The limit only ends the loop if growth is never refused; the status check after it
            // then fails the test.
            while (status == 0 && refs.size() < 100000) {
                lua_pushvalue(L, function);
                lua_pushvalue(L, self);
                lua_pushvalue(L, value);
                // Protected, so running out of memory comes back as a status. One slot is left
                // either way, the reference or the error message, and the single pop below fits
                // both.
                status = lua_pcall(L, 2, 1, 0);
                if (status == 0)
                    refs.push_back(static_cast<int>(lua_tointeger(L, -1)));
                lua_pop(L, 1);
            }
        }
        // Drops the function, the table and the light userdata kept for the loop.
        lua_pop(L, 3);
        ASSERT_EQ(status, LUA_ERRMEM) << "the registry never had to grow";

        // Enough for several more batches, each handle copied and the copy dropped.
        const int heldAfter = 4 * state.reservedReferences();
        // Negative numbers give texts that differ from the earlier ones, apart from "0", so a slot
        // handed out twice shows as a wrong value.
        for (int i = 0; i < heldAfter; ++i)
            handles.emplace_back(text(-i).c_str(), &state);
        // Dropping the copy must not free the slot while the first handle still uses it. A
        // miscounted slot would be given away here and spoil the values checked below.
        for (const LuaVar& handle : handles) {
            const LuaVar copy = handle;
            ASSERT_TRUE(copy.isString());
        }
        // The copies are gone by now, so each handle and each raw reference counts once.
        EXPECT_EQ(state.liveReferences(), static_cast<int>(handles.size() + refs.size()));
        for (int i = 0; i < heldBefore; ++i)
            ASSERT_EQ(handles[static_cast<size_t>(i)].toString(), text(i));
        for (int i = 0; i < heldAfter; ++i)
            ASSERT_EQ(handles[static_cast<size_t>(heldBefore + i)].toString(), text(-i));
        for (const int ref : refs) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            // These slots all hold the shared table. A string found here would mean that a later
            // handle was given the same slot.
            ASSERT_TRUE(lua_istable(L, -1));
            lua_pop(L, 1);
        }

        // Plain numbers do not release themselves as handles do, so these are given back one by
        // one.
        for (const int ref : refs)
            state.releaseReference(ref);
        handles.clear();
        EXPECT_EQ(state.liveReferences(), 0);
        // A slot taken from the registry but unknown to the pool would leave this difference above
        // the baseline.
        EXPECT_EQ(Testing::registryReferences(L) - state.reservedReferences(), references)
            << "slots taken from the registry but not pooled";
    }
}

TEST(LuaStackGuardTest, RestoresTheHeightBothWays)
{
    LuaState state;
    lua_State* L = state.interpreter();
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    {
        LuaStackGuard guard(L);
        lua_pushinteger(L, 3);
        lua_pushinteger(L, 4);
    }
    EXPECT_EQ(lua_gettop(L), 2);
    {
        LuaStackGuard guard(L);
        // Cuts below the saved height. The guard can bring back the height but not the values, so
        // both slots come back as nil.
        lua_settop(L, 0);
    }
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_isnil(L, 1) && lua_isnil(L, 2));
    {
        // With false the guard leaves the stack alone, so the 5 stays and the height becomes 3.
        LuaStackGuard guard(L, false);
        lua_pushinteger(L, 5);
    }
    EXPECT_EQ(lua_gettop(L), 3);
    {
        // The guard can also be made from the LuaState itself and works on the same stack.
        LuaStackGuard guard(&state);
        EXPECT_EQ(guard.savedTop(), 3);
        lua_settop(L, 0);
    }
    EXPECT_EQ(lua_gettop(L), 3);
}

TEST(LuaStateDeathTest, AnUnprotectedErrorEndsTheProcessWithThePanicText)
{
    // This style runs the test program afresh for the child process, which suits a death test that
    // starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // On a thread of its own, where no native frame catches anything, as in the program:
    // LuaJIT raises by unwinding, and the test framework's own frames would catch that.
    EXPECT_EXIT(
        {
            std::thread([] {
                LuaState state;
                lua_pushstring(state.interpreter(), "nobody caught this");
                // No protected call surrounds this, so Lua goes to the panic handler, which must
                // write the message to the error output and end the process with a failure code.
                lua_error(state.interpreter());
            }).join();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "LuaState panic: nobody caught this");
}

TEST(LuaHostTest, ClosingTheHostsStateEmptiesThePointer)
{
    auto state = std::make_unique<LuaState>();
    luaHost().luaState = state.get();
    // Destroying the state has to clear the host's pointer, or later users of the host would reach
    // a dead object. It also leaves the host without a state for the tests that follow.
    state.reset();
    EXPECT_EQ(luaHost().luaState, nullptr);
}

} // namespace
} // namespace Ovra
