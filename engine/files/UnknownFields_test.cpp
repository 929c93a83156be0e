// Tests of the unknown fields kept of a record: how many are kept of one table.
#include "files/UnknownFields.h"

#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <string>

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
        unknown.keep(eval("record"), eval("written"), fields);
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

} // namespace
} // namespace Ovra
