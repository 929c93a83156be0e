// Test helpers for the class bridge: a Lua fixture that is the program's interpreter and has
// the engine's class library loaded, and two small native classes scripts can use.
#pragma once

#include "core/RefCountable.h"
#include "core/ToStringable.h"
#include "lua/LuaClass.h"
#include "lua/LuaObject.h"
#include "testing/LuaTesting.h"

#include <string>
#include <vector>

namespace Ovra::Testing {

class ClassBridgeFixture : public LuaFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// Loads data/engine/core.lua into a state.
void loadClassLibrary(LuaState& state);

// A native base class with one method, and a derived class with properties and methods.
struct TestBase : iRefCountImpl, LuaObject, ToStringable
{
    TestBase() { setLuaClass("TestBase"); }
    int baseValue() const { return 7; }
    static void registerLuaClass(LuaState* state);
};

struct TestNode : TestBase
{
    TestNode() { setLuaClass("TestNode"); }
    ~TestNode() override { ++destroyed; }

    float getX() const { return x; }
    void setX(float value)
    {
        x = value;
        order.push_back("x=" + std::to_string(static_cast<int>(value)));
    }
    utf8string getName() const { return name; }
    void setName(const utf8string& value) { name = value; }
    int getId() const { return id; }
    int add(int a, int b) { return a + b; }

    static void registerLuaClass(LuaState* state);

    float x = 0;
    utf8string name;
    int id = 42;
    std::vector<std::string> order;
    static int destroyed;
};

} // namespace Ovra::Testing
