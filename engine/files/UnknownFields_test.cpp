// Tests of the unknown fields kept of a record: how many are kept of one table, and how much
// of one file.
#include "files/UnknownFields.h"

#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

} // namespace
} // namespace Ovra
