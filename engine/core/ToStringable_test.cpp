// Text forms of engine objects.
#include "core/ToStringable.h"

#include <gtest/gtest.h>

// A name of its own: an engine class of the same name would clash with it in the program.
namespace Ovra {
struct TextProbe : ToStringable
{
};
} // namespace Ovra

namespace Game {
struct Level : Ovra::ToStringable
{
};
} // namespace Game

using namespace Ovra;

TEST(ToStringable, ClassNameDropsOnlyTheEngineNamespace)
{
    TextProbe probe;
    Game::Level level;
    EXPECT_EQ(probe.toShortString(), "TextProbe " + addressText(&probe));
    EXPECT_EQ(level.toShortString(), "Game::Level " + addressText(&level));
    EXPECT_EQ(probe.toString(), probe.toShortString() + " ");
}

TEST(ToStringable, AddressIsZeroPaddedUpperCaseHexOfTheWholePointer)
{
    const auto text = addressText(reinterpret_cast<void*>(0x12AB30));
    EXPECT_EQ(text, sizeof(void*) == 8 ? "0x000000000012AB30" : "0x0012AB30");
}
