// Tests of the unknown fields kept of a record: how many are kept of one table, and how much
// of one file.
#include "files/UnknownFields.h"

#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Ovra {
namespace {

class UnknownFieldsTest : public testing::SavedDataFixture
{};

// At most 500 unknown fields are kept of one table, at the top of the record or in a record
// inside it: 500 are kept with nothing said, of 501 the first 500, said once. The game's own
// fields beside them are no more of them.
TEST_F(UnknownFieldsTest, FiveHundredUnknownFieldsOfATableAreKeptAndNoMore)
{
    struct Case
    {
        const char* where; // the table that holds them: the record (""), or a record inside it
        int unknown;
        const char* said; // empty when nothing is
    };
    const Case cases[] = {
        {"", 500, ""},
        {"", 501,
         "its fields = a table holds more than 500 fields the game does not know; only the first 500 "
         "are kept"},
        {".inner", 500, ""},
        {".inner", 501,
         "inner = a table holds more than 500 fields the game does not know; only the first 500 "
         "are kept"},
    };
    for (const Case& c : cases) {
        const std::string where = c.where;
        const std::string what = "record" + where + " with " + std::to_string(c.unknown);
        // What the game writes of the record, and the record as read: the same with the unknown
        // fields added.
        run("written = { name = 'Ann', money = 5, inner = { own = 1, also = 2 } }");
        const std::string unknownFields =
            "for i = 1, " + std::to_string(c.unknown) + " do record" + where + "['u' .. i] = i end";
        run(("record = { name = 'Ann', money = 5, inner = { own = 1, also = 2 } } " + unknownFields).c_str());
        SavedFields fields("profile \"Ann\"");
        m_log.clear();
        UnknownFields unknown;
        UnknownFields::Budget budget;
        unknown.keep(eval("record"), eval("written"), fields, budget);
        LuaVar saved = eval("written");
        unknown.writeInto(saved);
        LuaVar globals = m_state->getGlobals();
        globals["saved"] = saved;
        const double kept = eval(("(function() local n = 0 for k in pairs(saved" + where +
                                  ") do n = n + (k:sub(1, 1) == 'u' and 1 or 0) end return n end)()")
                                     .c_str())
                                .toNumber();
        EXPECT_EQ(kept, 500) << what;
        // The game's own fields are as it wrote them.
        EXPECT_TRUE(eval("saved.name == 'Ann' and saved.money == 5 and saved.inner.own == 1 and "
                         "saved.inner.also == 2")
                        .toBool())
            << what;
        const bool quiet = std::string(c.said).empty();
        EXPECT_EQ(fields.getFields().size(), quiet ? 0u : 1u) << what << m_log;
        if (!quiet)
            EXPECT_NE(m_log.find(c.said), std::string::npos) << what << m_log;
        else
            EXPECT_EQ(m_log, "") << what;
    }
    run("written = nil record = nil saved = nil");
}

// What one file keeps of fields the game does not know is bounded by their text, shared by its
// records in the order they are read: a field that fits what is left is kept and takes its
// text from it; one that does not is dropped and said, and a smaller one after it still fits.
TEST_F(UnknownFieldsTest, AFilesRecordsKeepUnknownFieldsWithinOneBoundOfText)
{
    // Each text is written quoted: 12 bytes for ten letters.
    struct Case
    {
        const char* what;
        std::size_t bound;
        const char* first;  // the unknown fields of the first record read, and of the second
        const char* second;
        const char* kept;   // true of first and second as written back
        const char* said;   // empty when nothing is
    };
    const Case cases[] = {
        {"both at the bound", 24, "a = 'aaaaaaaaaa'", "b = 'bbbbbbbbbb'", "first.a and second.b", ""},
        {"the second past what is left", 23, "a = 'aaaaaaaaaa'", "b = 'bbbbbbbbbb'",
         "first.a and second.b == nil",
         "second: b = \"bbbbbbbbbb\" is unknown and would take more than what is left of the 23 bytes a "
         "file keeps of such fields, so it cannot be kept; it is dropped"},
        {"one past the bound alone, a smaller one after it", 20, "a = 'aaaaaaaaaaaaaaaaaaaaaaaaa'",
         "b = 'bbbbbbbbbb'", "first.a == nil and second.b",
         "first: a = \"aaaaaaaaaaaaaaaaaaaaaaaaa\" is unknown and would take more than what is left of the 20 "
         "bytes a file keeps of such fields, so it cannot be kept; it is dropped"},
        // x = { {}, {}, ... }: 4 bytes a table, 400 kB in all.
        {"a table of many tables", 400, "x = {}", "b = 'bbbbbbbbbb'", "first.x == nil and second.b",
         "first: x = a table is unknown and would take more than what is left of the 400 bytes"},
    };
    for (const Case& c : cases) {
        m_log.clear();
        const testing::ScopedUnknownFieldsBound bound(c.bound);
        run(("first = { name = 'Ann', " + std::string(c.first) + " } second = { name = 'Bob', " + c.second +
             " } for i = 1, (first.x and 100000 or 0) do first.x[i] = {} end written = { name = 'x' }")
                .c_str());
        UnknownFields::Budget budget;
        SavedFields firstFields("first");
        SavedFields secondFields("second");
        UnknownFields first;
        UnknownFields second;
        first.keep(eval("first"), eval("written"), firstFields, budget);
        second.keep(eval("second"), eval("written"), secondFields, budget);
        LuaVar globals = m_state->getGlobals();
        for (const auto& [name, fields] : {std::pair{"first", &first}, std::pair{"second", &second}}) {
            LuaVar saved = LuaVar::newTable(m_state.get());
            fields->writeInto(saved);
            globals[name] = saved;
        }
        EXPECT_TRUE(eval(c.kept).toBool()) << c.what;
        const bool quiet = std::string(c.said).empty();
        EXPECT_EQ(firstFields.getFields().size() + secondFields.getFields().size(), quiet ? 0u : 1u)
            << c.what << m_log;
        if (quiet)
            EXPECT_EQ(m_log, "") << c.what;
        else
            EXPECT_NE(m_log.find(c.said), std::string::npos) << c.what << m_log;
    }
    run("first = nil second = nil written = nil");
}

// A record's unknown fields take from the file's bound in the order the game writes them (number
// keys, then names, then booleans, each sorted), the order of the file it wrote, whatever order
// the interpreter keeps them in: of two that do not fit together, the first in the file stays.
TEST_F(UnknownFieldsTest, FieldsAreTakenInTheOrderTheGameWritesThem)
{
    struct Case
    {
        const char* what;
        std::size_t bound;
        const char* fields; // run to fill record
        const char* kept;   // true of the record written back
        std::vector<std::string> dropped;
    };
    const Case cases[] = {
        {"two of 600,000 bytes", UnknownFields::kMaxFileBytes,
         "record.u1 = ('1'):rep(600000) record.u2 = ('2'):rep(600000)", "#saved.u1 == 600000 and saved.u2 == nil",
         {"u2"}},
        {"the same put in the other way round", UnknownFields::kMaxFileBytes,
         "record.u2 = ('2'):rep(600000) record.u1 = ('1'):rep(600000)", "#saved.u1 == 600000 and saved.u2 == nil",
         {"u2"}},
        // Each 12 bytes quoted: 13 of the 26 fit.
        {"26 names", 13 * 12,
         "for i = 26, 1, -1 do record[string.char(96 + i)] = ('x'):rep(10) end",
         "saved.a and saved.m and saved.n == nil and saved.z == nil",
         {"n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"}},
        {"numbers, names and booleans", 3 * 12,
         "record[true] = ('t'):rep(10) record.b = ('b'):rep(10) record[10] = ('0'):rep(10) "
         "record[false] = ('f'):rep(10) record.B = ('B'):rep(10) record[-2] = ('2'):rep(10)",
         "saved[-2] and saved[10] and saved.B and saved.b == nil and saved[false] == nil and saved[true] == nil",
         {"b", "[false]", "[true]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ScopedUnknownFieldsBound bound(c.bound);
        run("written = { name = 'Ann' } record = { name = 'Ann' }");
        run(c.fields);
        SavedFields fields;
        UnknownFields unknown;
        UnknownFields::Budget budget;
        m_log.clear();
        unknown.keep(eval("record"), eval("written"), fields, budget);
        LuaVar saved = eval("written");
        unknown.writeInto(saved);
        m_state->getGlobals()["saved"] = saved;
        EXPECT_TRUE(eval(c.kept).toBool());
        std::vector<std::string> dropped;
        for (const utf8string& field : fields.getFields())
            dropped.push_back(field.bytes());
        EXPECT_EQ(dropped, c.dropped) << m_log.substr(0, 2000);
    }
    run("written = nil record = nil saved = nil");
}

} // namespace
} // namespace Ovra
