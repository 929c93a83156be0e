// The fixture of the saved-data reader's tests: a chunk read into the fixture's interpreter, and
// Lua helpers that compare what was read with what the interpreter's own loader makes.
#pragma once

#include "lua/data/LiteralChunk.h"
#include "testing/LuaTesting.h"

#include <lua.hpp>

#include <string>

namespace Ovra::Testing {

class LiteralChunkTest : public LuaFixture
{
protected:
    bool read(const std::string& bytes, LiteralChunkLimits limits = LiteralChunkLimits())
    {
        m_error = utf8string();
        return readLiteralChunk(*m_state, bytes, "players.dat", m_out, m_error, limits);
    }
    // Whether a Lua expression over the table read (as g) holds.
    bool holds(const char* expression)
    {
        m_out.pushOnto(L());
        lua_setglobal(L(), "g");
        const bool result = eval(expression).toBool();
        run("g = nil");
        return result;
    }
    void TearDown() override
    {
        m_out = LuaVar();
        LuaFixture::TearDown();
    }
    LuaVar m_out;
    utf8string m_error;
};

// same(a, b): whether two values read are the same, numbers to the bit and NaN as NaN.
// distinct(t): whether every table reached from t is reached once, as a text's tables are.
inline constexpr const char* kLiteralComparison = R"lua(
    function same(a, b)
        if type(a) ~= type(b) then return false end
        if type(a) == "number" then
            if a ~= a then return b ~= b end
            -- Lua 5.1's own loader shares one constant between 0 and -0; LuaJIT's keeps both.
            return a == b and (a ~= 0 or 1/a == 1/b or not jit)
        end
        if type(a) ~= "table" then return a == b end
        for k, v in pairs(a) do if not same(v, rawget(b, k)) then return false end end
        for k in pairs(b) do if rawget(a, k) == nil then return false end end
        return true
    end
    function distinct(t, seen)
        seen = seen or {}
        if seen[t] then return false end
        seen[t] = true
        for k, v in pairs(t) do
            if type(k) == "table" and not distinct(k, seen) then return false end
            if type(v) == "table" and not distinct(v, seen) then return false end
        end
        return true
    end
)lua";

} // namespace Ovra::Testing
