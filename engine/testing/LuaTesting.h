// Test helpers for code that talks to Lua: a fixture with a fresh interpreter that checks,
// after every test, that the stack height and the registry references are as they were.
#pragma once

#include "lua/LuaState.h"
#include "lua/LuaVar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ovra::Testing {

// Registry references alive in the interpreter: integer slots in use minus the free list.
int registryReferences(lua_State* L);

class LuaFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk that must compile and run; fails the test otherwise.
    void run(const char* code);
    // The value of a Lua expression.
    LuaVar eval(const char* expression);

    lua_State* L() const { return m_state->interpreter(); }

    std::shared_ptr<LuaState> m_state;

private:
    int m_top = 0;
    int m_references = 0;
};

} // namespace Ovra::Testing
