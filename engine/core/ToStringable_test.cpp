// Text forms of engine objects.
#include "core/ToStringable.h"

#include <gtest/gtest.h>

// A name of its own: the engine's real classes are linked into this test too.
namespace Ovra {
struct NamedSample : ToStringable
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
    NamedSample sprite;
    Game::Level level;
    EXPECT_EQ(sprite.toShortString(), "NamedSample " + addressText(&sprite));
    EXPECT_EQ(level.toShortString(), "Game::Level " + addressText(&level));
    EXPECT_EQ(sprite.toString(), sprite.toShortString() + " ");
}

TEST(ToStringable, AddressIsZeroPaddedUpperCaseHexOfTheWholePointer)
{
    const auto text = addressText(reinterpret_cast<void*>(0x12AB30));
    EXPECT_EQ(text, sizeof(void*) == 8 ? "0x000000000012AB30" : "0x0012AB30");
}
