// Casting the objects that Lua values carry to the classes that bound functions take.
#include "lua/LuaConvert.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <vector>

using namespace Ovra;

namespace {

// Bases at different places inside their objects, so a wrong offset shows.
struct CastPadding
{
    virtual ~CastPadding() = default;
    double pad[3] = {};
};
struct CastBase : Interface
{
    int tag = 7;
};
struct CastUnrelated
{
    virtual ~CastUnrelated() = default;
};
template <int N> struct CastShifted : CastPadding, CastBase
{
    char extra[N] = {};
};
struct CastPlain : CastBase
{};
struct CastNoBase : Interface
{};

std::vector<std::unique_ptr<Interface>> castClasses()
{
    std::vector<std::unique_ptr<Interface>> objects;
    objects.push_back(std::make_unique<CastPlain>());
    objects.push_back(std::make_unique<CastShifted<1>>());
    objects.push_back(std::make_unique<CastShifted<2>>());
    objects.push_back(std::make_unique<CastShifted<3>>());
    objects.push_back(std::make_unique<CastShifted<4>>());
    objects.push_back(std::make_unique<CastShifted<5>>());
    objects.push_back(std::make_unique<CastShifted<6>>());
    objects.push_back(std::make_unique<CastShifted<7>>());
    objects.push_back(std::make_unique<CastShifted<8>>());
    objects.push_back(std::make_unique<CastShifted<9>>());
    objects.push_back(std::make_unique<CastNoBase>());
    objects.push_back(std::make_unique<CastBase>());
    return objects;
}

// More classes than the kept answers hold, visited in turns: every cast, first or repeated,
// answers what the full cross-cast answers.
TEST(LuaConvertTest, CastsAnswerAsTheFullCrossCastForEveryClass)
{
    const auto objects = castClasses();
    for (int round = 0; round < 4; ++round) {
        for (const auto& object : objects) {
            Interface* o = object.get();
            EXPECT_EQ(LuaConvertDetail::castObject<CastBase>(o), dynamic_cast<CastBase*>(o))
                << typeid(*o).name();
            EXPECT_EQ(LuaConvertDetail::castObject<CastPadding>(o), dynamic_cast<CastPadding*>(o))
                << typeid(*o).name();
            EXPECT_EQ(LuaConvertDetail::castObject<CastUnrelated>(o), nullptr) << typeid(*o).name();
        }
    }
    EXPECT_EQ(LuaConvertDetail::castObject<CastBase>(nullptr), nullptr);
    for (const auto& object : objects) {
        if (CastBase* base = LuaConvertDetail::castObject<CastBase>(object.get())) {
            EXPECT_EQ(base->tag, 7);
        }
    }
}

// Objects of two classes written in turns through their base (sprites and labels moved in one
// loop) make one full cross-cast per class, not one per call.
TEST(LuaConvertTest, ACastToABaseIsDecidedOncePerClass)
{
    // Whatever other classes left in the kept answers: two classes settle within three casts
    // (the second may push the first out once, wherever their slots lie).
    const auto others = castClasses();
    for (const auto& object : others)
        LuaConvertDetail::castObject<CastBase>(object.get());
    CastShifted<10> first;
    CastShifted<11> second;
    const long before = LuaConvertDetail::fullCastCount;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(LuaConvertDetail::castObject<CastBase>(&first), static_cast<CastBase*>(&first));
        ASSERT_EQ(LuaConvertDetail::castObject<CastBase>(&second), static_cast<CastBase*>(&second));
    }
    EXPECT_LE(LuaConvertDetail::fullCastCount - before, 3);
    // A class without the base is kept too: its refusal is not cast again.
    CastNoBase neither;
    LuaConvertDetail::castObject<CastPadding>(&neither);
    const long refused = LuaConvertDetail::fullCastCount;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(LuaConvertDetail::castObject<CastPadding>(&neither), nullptr);
    EXPECT_EQ(LuaConvertDetail::fullCastCount, refused);
}

} // namespace

// Integer parameters take a number truncated toward zero and clamped to int's range; NaN
// reads 0. The edges of the range are where a one-test bound could go wrong.
TEST(LuaConvertTest, IntegersTruncateTowardZeroAndClampAtIntsRange)
{
    constexpr double Max = 2147483647.0;
    constexpr double Min = -2147483648.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double number;
        int expected;
    };
    const Case cases[] = {
        {0.0, 0},          {-0.0, 0},         {2.9, 2},          {-2.9, -2},
        {Max, INT_MAX},    {Max + 0.5, INT_MAX}, {Max + 1.0, INT_MAX}, {Max - 0.5, INT_MAX - 1},
        {Min, INT_MIN},    {Min - 0.5, INT_MIN}, {Min - 1.0, INT_MIN}, {Min + 0.5, INT_MIN + 1},
        {1e300, INT_MAX},  {-1e300, INT_MIN}, {inf, INT_MAX},    {-inf, INT_MIN},
        {nan, 0},          {-nan, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaIndexing::truncateToInt(c.number), c.expected) << c.number;
}
