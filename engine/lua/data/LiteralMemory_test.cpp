// The saved-data reader's memory count: what it counts is what the interpreter holds, and past
// the bound what goes (the largest values, runs of small ones, the table being read) and what
// stays.
#include "lua/data/LiteralChunk.h"

#include "testing/LiteralChunkTesting.h"

#include <lua.hpp>

#include <string>
#include <vector>

using namespace Ovra;
using namespace Ovra::Testing;

// What is counted against the memory bound is near what the interpreter holds: a list entry is
// a slot, and a string met before is the one copy the interpreter keeps.
TEST_F(LiteralChunkTest, TheCountFollowsWhatTheInterpreterHolds)
{
    LiteralChunkLimits small;
    small.maxMemory = 200'000;
    const auto listOf = [](int count, const std::function<std::string(int)>& entry) {
        std::string list = "t = {";
        for (int i = 0; i < count; ++i)
            list += entry(i) + ",";
        return list + "}";
    };
    // 4000 entries of one string: 64 kB held, where a string counted at each entry was 168 kB.
    LiteralChunkLimits between = small;
    between.maxMemory = 100'000;
    ASSERT_TRUE(read(listOf(4000, [](int) { return std::string("'a'"); }), between)) << m_error;
    EXPECT_TRUE(holds("#g.t == 4000 and g.t[4000] == 'a'"));
    // 4000 strings of their own, 20 bytes each: every one is held.
    EXPECT_FALSE(read(listOf(4000, [](int i) { return "'" + std::to_string(1'000'000'000'000'000'000 + i) + "0'"; }),
                      small));
    EXPECT_EQ(m_error, utf8string("refused: the values would take more than 200000 bytes"));
    // Tables: 2000 empty ones are 176 kB.
    EXPECT_TRUE(read(listOf(2000, [](int) { return std::string("{}"); }), small)) << m_error;
    EXPECT_FALSE(read(listOf(3000, [](int) { return std::string("{}"); }), small));
}

// The count's own figures: a table is 72 bytes, an entry of its list 16, one under a key 40, a
// string 25 beside its bytes. A string of up to 40 bytes met before costs nothing more, as long
// as no other has taken its slot of the 1024 that remember them. Each chunk is read at a bound of
// exactly what it costs, and refused at one byte less.
TEST_F(LiteralChunkTest, TheCountsFiguresAreExact)
{
    // Short strings that share a slot in a cache of that many, and not in one of twice as many
    // (nor the slot of the name t).
    const auto sharingASlot = [](std::size_t slots) {
        const auto slot = [](const std::string& text, std::size_t count) {
            return std::hash<std::string_view>()(text) % count;
        };
        std::vector<std::string> seen;
        for (int i = 0;; ++i) {
            const std::string text = "k" + std::to_string(1000 + i);
            if (slot(text, slots) == slot("t", slots))
                continue;
            for (const std::string& other : seen)
                if (slot(other, slots) == slot(text, slots) &&
                    slot(other, 2 * slots) != slot(text, 2 * slots))
                    return std::make_pair(other, text);
            seen.push_back(text);
        }
    };
    const auto [a1024, b1024] = sharingASlot(1024);
    const auto [a512, b512] = sharingASlot(512);
    const std::string s40(40, 's');
    const std::string s41(41, 's');
    struct Case
    {
        std::string chunk;
        std::size_t cost;
    };
    // The chunk's table, t's name (25 + 1) and its entry (40) are 210 with an empty table.
    const Case cases[] = {
        {"t = {}", 210},
        {"t = {{}}", 210 + 72 + 16},
        {"t = {{},{}}", 386},
        {"t = {a = 1}", 210 + 26 + 40},
        {"t = 'xy'", 72 + 26 + 27 + 40},
        {"t = {'xy', 'xy'}", 210 + 27 + 2 * 16},
        {"t = {'" + s40 + "', '" + s40 + "'}", 210 + 65 + 2 * 16},
        {"t = {'" + s41 + "', '" + s41 + "'}", 210 + 2 * 66 + 2 * 16},
        // The second string takes the first one's slot: met again, the first is counted again.
        {"t = {'" + a1024 + "', '" + b1024 + "', '" + a1024 + "'}", 210 + 3 * 30 + 3 * 16},
        {"t = {'" + a512 + "', '" + b512 + "', '" + a512 + "'}", 210 + 2 * 30 + 3 * 16},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(read(c.chunk, LiteralChunkLimits{.maxMemory = c.cost})) << c.chunk << m_error;
        EXPECT_FALSE(read(c.chunk, LiteralChunkLimits{.maxMemory = c.cost - 1})) << c.chunk;
    }
}

// Values that each hold little of the memory bound but pass it together go one by one, and
// only they: the largest first, whether read already (replaced by the marker where they were
// stored) or being read, until the count is back under the bound. A value holding another that
// can go goes only once that one has gone, so a record or list holding large values keeps its
// other fields, and a table that holds what went counts that much less. A value read can go
// once it holds a 1024th of the bound; a smaller one goes only with what holds it.
TEST_F(LiteralChunkTest, PastTheMemoryBoundTheLargestValuesGoUntilTheCountIsUnder)
{
    // A list as large as one of as many empty tables (72 + 88 bytes each), of numbers (16
    // bytes each) that cannot go apart from it.
    const auto list = [](int tables) {
        std::string text = "{ ";
        for (int i = 0; i < tables * 11 / 2; ++i)
            text += "0,";
        return text + " }";
    };
    const auto repeated = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text + ", ";
        return out;
    };
    std::string sixFields;
    std::string sixRecords;
    std::string sixLists;
    for (int i = 0; i < 6; ++i) {
        sixFields += ", j" + std::to_string(i) + " = " + list(230);
        sixRecords += ", { name = 'P" + std::to_string(i) + "', j = " + list(230) + " }";
        sixLists += list(230) + ", ";
    }
    const std::string ada = "p = { version = '1', players = { { name = 'Ada', money = 4321";
    struct Case
    {
        const char* what;
        std::string chunk;
        const char* kept;                 // a Lua expression over the globals read (g)
        std::vector<std::string> markers; // where the marker stands
        std::size_t maxMemory = 100'000;
    };
    const Case cases[] = {
        {"six fields beside a record's own",
         ada + sixFields + " } } }",
         "g.p.players[1].money == 4321 and #g.p.players[1].j2 == 1265 and #g.p.players[1].j5 == 1265",
         {"g.p.players[1].j0", "g.p.players[1].j1"}},
        {"six records beside it",
         ada + " }" + sixRecords + " } }",
         "#g.p.players == 7 and g.p.players[1].money == 4321 and g.p.players[2].name == 'P0' and "
         "#g.p.players[4].j == 1265 and g.p.players[7].name == 'P5'",
         {"g.p.players[2].j", "g.p.players[3].j"}},
        {"a list's values not stored yet",
         "t = { " + sixLists + "}",
         "#g.t == 6 and #g.t[3] == 1265 and #g.t[6] == 1265",
         {"g.t[1]", "g.t[2]"}},
        {"a list's values stored",
         "t = { " + repeated(list(230), 4) + repeated("1", 60) + repeated(list(230), 2) + "}",
         "#g.t == 66 and #g.t[3] == 1265 and g.t[64] == 1 and #g.t[66] == 1265",
         {"g.t[1]", "g.t[2]"}},
        {"the largest, wherever it was read",
         "p = { a = " + list(200) + ", b = " + list(400) + ", c = " + list(300) + ", d = " + list(300) + " }",
         "#g.p.a == 1100 and #g.p.c == 1650 and #g.p.d == 1650",
         {"g.p.b"}},
        // b holds as much as a as its 1000th table is stored, which passes the bound.
        {"the one being read, as large as the largest read",
         "p = { a = " + list(1000) + ", b = " + list(1000) + " }",
         "#g.p.a == 5500",
         {"g.p.b"},
         406 + 2 * 88'000 - 1},
        {"one read, larger than the one being read",
         "p = { a = " + list(600) + ", b = " + list(600) + " }",
         "#g.p.b == 3300",
         {"g.p.a"}},
        // Names assigned together take their values only once all are read: a and b cannot go
        // from where they wait, so c, being read, goes.
        {"values of several names assigned at once",
         "a, b = " + list(400) + ", " + list(400) + " c = " + list(400),
         "#g.a == 2200 and #g.b == 2200",
         {"g.c"}},
        {"a value in a record, not the record",
         "p = { j = " + list(300) + ", " + repeated("1", 5000) + "}",
         "#g.p == 5000",
         {"g.p.j"}},
        {"the record, once nothing in it can go",
         "p = { j = " + list(300) + ", " + repeated("1", 7000) + "} q = 2",
         "g.q == 2",
         {"g.p"}},
        // A holds the two largest, then only what is smaller than B: B goes third, not A.
        {"a table read that held values gone",
         "p = { A = { j0 = " + list(350) + ", j1 = " + list(350) + ", " + repeated("1", 300) + "}" +
             ", B = " + list(200) + ", C = " + list(200) + ", D = " + list(200) + ", E = " + list(200) +
             ", F = " + list(200) + ", G = " + list(200) + " }",
         "#g.p.A == 300 and #g.p.C == 1100 and #g.p.G == 1100",
         {"g.p.A.j0", "g.p.A.j1", "g.p.B"}},
        // j0 goes while x is read; read whole, x is larger than j1.
        {"a table being read when a value before it went",
         "p = { j0 = " + list(400) + ", j1 = " + list(400) + ", x = " + list(450) + ", y = " + list(450) +
             " }",
         "#g.p.j1 == 2200 and #g.p.y == 2475",
         {"g.p.j0", "g.p.x"}},
        // The first x, read first, goes first: the one in its place stays.
        {"a key given twice",
         "p = { x = " + list(400) + ", x = " + list(400) + ", y = " + list(400) + " }",
         "#g.p.x == 2200 and #g.p.y == 2200",
         {}},
        // What can go inside the key is held by p: p goes only once it has gone.
        {"values in a table used as a key",
         "p = { [{ " + list(400) + ", " + list(400) + " }] = 1, " + repeated("1", 2000) + "}",
         "#g.p == 2000 and (function() for k in pairs(g.p) do if type(k) == 'table' then "
         "return #k == 2 and #k[2] == 2200 end end end)()",
         {"(function() for k in pairs(g.p) do if type(k) == 'table' then return k[1] end end end)()"}},
        // The bound passes as a's last tables are stored: a goes from where it is then stored.
        {"a value just read", "p = { a = " + list(1010) + " }", "g.p ~= nil", {"g.p.a"}, 89'000},
        // 242 before the list's last value closes, and its 44 entries counted as it closes: the
        // bound passes there. The value read last still waits on the stack, and goes from there.
        {"a list's value just read",
         "t = { 1, " + list(8) + " }",
         "#g.t == 2 and g.t[1] == 1",
         {"g.t[2]"},
         242 + 44 * 16 - 1},
        // 75,189 before t's table (a string is no value that can go): the bound passes as it opens,
        // and t, smaller than a 1024th of it, goes as the value being read at the chunk's level.
        {"the value at the chunk's level, when none holds enough",
         "s = '" + std::string(75'000, 'a') + "' t = {}",
         "#g.s == 75000",
         {"g.t"},
         75'229},
        // 380 + 16 * 6697 in all: past both bounds by the chunk's last entry. The first makes a
        // (104 bytes) a value that can go once read; the second does not, so p goes.
        {"a value of a 1024th of the bound",
         "p = { a = {1, 1}, " + repeated("1", 6697) + "}",
         "#g.p == 6697",
         {"g.p.a"},
         105 * 1024 - 1},
        {"a value of less", "p = { a = {1, 1}, " + repeated("1", 6697) + "}", "true", {"g.p"}, 105 * 1024},
    };
    const auto markerAt = [&](const std::string& path) {
        run(("marker = " + path).c_str());
        lua_getglobal(L(), "marker");
        const void* pointer = lua_touserdata(L(), -1);
        lua_pop(L(), 1);
        run("marker = nil");
        return pointer == leftOutMarker(LeftOut::TooLarge);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiteralChunkLimits marking;
        marking.maxMemory = c.maxMemory;
        marking.markLeftOut = true;
        ASSERT_TRUE(read(c.chunk, marking)) << m_error;
        m_out.pushOnto(L());
        lua_setglobal(L(), "g");
        EXPECT_TRUE(eval(c.kept).toBool());
        for (const std::string& marker : c.markers)
            EXPECT_TRUE(markerAt(marker)) << marker;
        // Nothing else is marked.
        run(R"lua(
            marked = 0
            local function walk(t)
                for k, v in pairs(t) do
                    if type(k) == 'table' then walk(k) end
                    if type(v) == 'userdata' then marked = marked + 1 elseif type(v) == 'table' then walk(v) end
                    if type(k) == 'userdata' then marked = marked + 1 end
                end
            end
            walk(g))lua");
        EXPECT_EQ(eval("marked").toNumber(), static_cast<double>(c.markers.size()));
        run("g = nil marked = nil");
    }
}

// Past the memory bound, small values side by side (none a 1024th of the bound) go a run at a
// time (about a 1024th of the bound each), the last read first, never the record or list holding
// them: a record's first fields stay, and so does its last value until something follows it.
// Each value of a list that went stands as the marker; of the fields under keys, the first of a
// run does, saying those after it went too.
TEST_F(LiteralChunkTest, PastTheMemoryBoundSmallValuesGoARunAtATime)
{
    const auto repeated = [](const std::string& form, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) {
            std::string item = form;
            if (const std::size_t at = item.find('#'); at != std::string::npos)
                item.replace(at, 1, std::to_string(i));
            out += item + ", ";
        }
        return out;
    };
    const std::string ada = "{ name = 'Ada', money = 4321 }";
    struct Case
    {
        const char* what;
        std::string chunk;
        const char* kept; // a Lua expression over the globals read (g)
        bool listMarkers; // whether values of a list went (else fields under keys)
    };
    // 40,000 empty tables: 3.5 MB as the reader counts, past the 2 MiB bound; none holds 2 KiB.
    const Case cases[] = {
        {"many small values after a record in its list",
         "p = { version = '1', players = { " + ada + ", " + repeated("{}", 40'000) + "} } q = 2",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321 and g.q == 2 and "
         "#g.p.players == 40001",
         true},
        {"many small values before a record in its list",
         "p = { players = { " + repeated("{}", 40'000) + ada + " } }",
         "g.p.players[40001].name == 'Ada' and g.p.players[40001].money == 4321", true},
        {"many small values inside the record",
         "p = { players = { { name = 'Ada', money = 4321, " + repeated("{}", 40'000) + "} } }",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321", true},
        {"many small fields beside a table",
         "s = { version = '2', tables = { easy = { entries = { { name = 'Ann', score = 4321 } } }, " +
             repeated("t# = {}", 40'000) + "} }",
         "g.s.version == '2' and g.s.tables.easy.entries[1].score == 4321", false},
        {"many small number fields before the table",
         "s = { version = '2', " + repeated("f# = 1", 40'000) +
             "tables = { easy = { entries = { { name = 'Ann', score = 4321 } } } } }",
         "g.s.version == '2' and g.s.tables.easy.entries[1].score == 4321", false},
        // Each field 1,832 bytes and its entry: none goes alone.
        {"fields of many small values beside the record's own",
         "p = { players = { { name = 'Ada', money = 4321, " +
             repeated("f# = { " + repeated("{}", 20) + "}", 1300) + "} } }",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321", false},
        {"fields of many small values before the record's own",
         "p = { players = { { " + repeated("f# = { " + repeated("{}", 20) + "}", 1300) +
             "name = 'Ada', money = 4321 } } }",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321", false},
        // 400 small fields (about 28 KB) and a text after them. A little past the bound, runs
        // of about 2 KiB go, not all the fields since the first ones: most of them stay.
        {"many small fields and a text a little past the bound",
         "p = { " + repeated("a# = 1", 400) + "z = '" + std::string((2u << 20) - 16'000, 'z') + "' }",
         "g.p.a0 == 1 and g.p.a399 == 1 and type(g.p.z) == 'string' and "
         "(function() local n = 0 for _, v in pairs(g.p) do if v == 1 then n = n + 1 end end return n end)() > 200",
         false},
        // The text with the first fields alone is past the bound: the text goes, they stay.
        {"many small fields and a text of nearly the bound",
         "p = { " + repeated("a# = 1", 400) + "z = '" + std::string((2u << 20) - 1'000, 'z') + "' }",
         "g.p.z == nil and (function() for i = 0, 20 do if g.p['a' .. i] ~= 1 then return false end end "
         "return true end)()",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiteralChunkLimits marking;
        marking.maxMemory = 2u << 20;
        marking.markLeftOut = true;
        ASSERT_TRUE(read(c.chunk, marking)) << m_error;
        m_out.pushOnto(L());
        lua_setglobal(L(), "g");
        EXPECT_TRUE(eval(c.kept).toBool());
        lua_pushlightuserdata(L(), const_cast<void*>(leftOutMarker(LeftOut::TooLarge)));
        lua_setglobal(L(), "large");
        lua_pushlightuserdata(L(), const_cast<void*>(leftOutMarker(LeftOut::TooLargeWithFieldsAfter)));
        lua_setglobal(L(), "run");
        run(R"lua(
            inList, underKeys, tables = 0, 0, 0
            local function walk(t)
                for k, v in pairs(t) do
                    if v == large then inList = inList + 1
                    elseif v == run then underKeys = underKeys + 1
                    elseif type(v) == 'table' then tables = tables + 1 walk(v) end
                end
            end
            walk(g))lua");
        if (c.listMarkers) {
            EXPECT_GT(eval("inList").toNumber(), 0);
            EXPECT_EQ(eval("underKeys").toNumber(), 0);
        } else {
            EXPECT_EQ(eval("inList").toNumber(), 0);
            EXPECT_GT(eval("underKeys").toNumber(), 0);
        }
        // What stayed is under the bound as the reader counts (72 bytes a table at least), and
        // it is most of what was read.
        EXPECT_LT(eval("tables").toNumber() * 72, static_cast<double>(marking.maxMemory));
        run("g, large, run, inList, underKeys, tables = nil");
    }
}

// Past the memory bound, when asked to mark, the value that holds most of it is left out alone
// (the innermost table being read that holds it all, else the value at the chunk's level), its
// place marked, what it held given back; what comes after it is read. Only a chunk whose own
// names pass the bound is refused whole.
TEST_F(LiteralChunkTest, PastTheMemoryBoundTheValueHoldingItIsLeftOut)
{
    LiteralChunkLimits marking;
    marking.maxMemory = 100'000;
    marking.markLeftOut = true;
    // As large as 3000 empty tables, of numbers that cannot go apart from their table.
    std::string tables;
    for (int i = 0; i < 16'500; ++i)
        tables += "0,";
    const auto markerAt = [&](const char* path) {
        run(("marker = " + std::string(path)).c_str());
        lua_getglobal(L(), "marker");
        const void* pointer = lua_touserdata(L(), -1);
        lua_pop(L(), 1);
        run("marker = nil");
        return pointer == leftOutMarker(LeftOut::TooLarge);
    };
    struct Case
    {
        std::string chunk;
        const char* kept;   // a Lua expression over the globals read (g)
        const char* marker; // where the marker stands
    };
    const Case cases[] = {
        {"p = { version = '1', players = { { name = 'Ada', x = { " + tables + " }, money = 4321 } } } q = 2",
         "g.p.players[1].name == 'Ada' and g.p.players[1].money == 4321 and g.p.version == '1' and g.q == 2",
         "g.p.players[1].x"},
        // Nested deeper, the innermost table that holds it goes; the field around it stays.
        {"p = { a = 1, x = { y = { " + tables + " }, z = 'z' }, b = 2 }",
         "g.p.a == 1 and g.p.b == 2 and g.p.x.z == 'z'", "g.p.x.y"},
        // Spread over the chunk's own names: the one being read when the bound passes goes.
        {"big = { " + tables + " } after = { 'kept' }", "g.after[1] == 'kept'", "g.big"},
        {"before, big, after = 'b', { " + tables + " }, { 'kept' }",
         "g.before == 'b' and g.after[1] == 'kept'", "g.big"},
        {"p = { " + tables.substr(0, 5500) + " } r = { " + tables.substr(0, 5500) + " } s = 's'",
         "#g.p == 2750 and #g.r == 2750 and g.s == 's'", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read(c.chunk, marking)) << c.chunk.substr(0, 80) << m_error;
        m_out.pushOnto(L());
        lua_setglobal(L(), "g");
        EXPECT_TRUE(eval(c.kept).toBool()) << c.chunk.substr(0, 80);
        if (c.marker != nullptr) {
            EXPECT_TRUE(markerAt(c.marker)) << c.chunk.substr(0, 80);
        }
        run("g = nil");
        // Without marking the chunk is refused whole.
        if (c.marker != nullptr) {
            EXPECT_FALSE(read(c.chunk, LiteralChunkLimits{.maxMemory = marking.maxMemory}));
        }
    }
    std::string names;
    for (int i = 0; i < 2000; ++i)
        names += "n" + std::to_string(i) + " = 1\n";
    EXPECT_FALSE(read(names, marking));
    EXPECT_EQ(m_error, utf8string("refused: the values would take more than 100000 bytes"));
}

// Number keys that do not carry on a table's list are bounded in the whole chunk: past the bound
// the table holding the key is refused, or left out alone when asked to mark.
TEST_F(LiteralChunkTest, NumberKeysOutsideAListAreBounded)
{
    LiteralChunkLimits bounded;
    bounded.maxLooseNumberKeys = 10;
    LiteralChunkLimits marking = bounded;
    marking.markLeftOut = true;
    const auto keyed = [](int from, int count, const char* step) {
        std::string fields;
        for (int i = from; i < from + count; ++i)
            fields += "[" + std::to_string(i) + step + "] = " + std::to_string(i) + ", ";
        return fields;
    };
    // Keys that carry on the list, in order or written after its run, count nothing.
    ASSERT_TRUE(read("t = { " + keyed(1, 100, "") + " } u = { 'a', 'b', " + keyed(3, 50, "") + " }", bounded))
        << m_error;
    EXPECT_TRUE(holds("#g.t == 100 and g.u[52] == 52"));
    // Ten others in the chunk are taken, the eleventh is not.
    ASSERT_TRUE(read("a = { " + keyed(1, 5, ".5") + " } b = { 1, 2, " + keyed(100, 5, "") + " }", bounded))
        << m_error;
    EXPECT_TRUE(holds("g.a[1.5] == 1 and g.b[104] == 104"));
    const std::string past = "a = { " + keyed(1, 6, ".5") + " } b = { n = 1, " + keyed(-5, 5, "") + " } c = 3";
    EXPECT_FALSE(read(past, bounded));
    EXPECT_EQ(m_error, utf8string("refused: more than 10 number keys outside a list"));
    ASSERT_TRUE(read(past, marking)) << m_error;
    EXPECT_TRUE(holds("g.a[6.5] == 6 and g.c == 3"));
    m_out["b"].pushOnto(L());
    EXPECT_EQ(lua_touserdata(L(), -1), leftOutMarker(LeftOut::TooManyNumberKeys));
    lua_pop(L(), 1);
}

// What carries on a list is a whole number from 1 to one past the entries so far; anything else,
// a fraction inside that range or a key just past either end, counts against the bound.
TEST_F(LiteralChunkTest, OnlyKeysThatCarryOnTheListAreLeftUncounted)
{
    struct Case
    {
        const char* table;
        std::size_t loose;
    };
    const Case cases[] = {
        {"{ 1, 2, 3, 4, 5, [1.5] = 'a', [2.5] = 'b' }", 2},
        {"{ 'a', 'b', [0] = 1 }", 1},
        {"{ 'a', 'b', [3] = 1 }", 0},
        {"{ 'a', 'b', [4] = 1 }", 1},
        {"{ 'a', 'b', [3] = 1, [4] = 2, [6] = 3 }", 1},
        {"{ [1] = 'a', [2] = 'b', [2.0000000000000004] = 'c', [-1] = 'd' }", 2},
    };
    for (const Case& c : cases) {
        const std::string chunk = "t = " + std::string(c.table);
        ASSERT_TRUE(read(chunk, LiteralChunkLimits{.maxLooseNumberKeys = c.loose})) << c.table << m_error;
        if (c.loose > 0) {
            EXPECT_FALSE(read(chunk, LiteralChunkLimits{.maxLooseNumberKeys = c.loose - 1})) << c.table;
        }
    }
}
