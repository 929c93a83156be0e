// Tests of the "GameWindow" manifest entry's keys and defaults.
#include "window/GameWindowSetup.h"

#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

// Evaluates small Lua tables and passes them to readGameWindowSetup with chosen desktop sizes, so
// the defaults, the full-screen decision and the title are checked without creating a window.
class GameWindowSetupTest : public Testing::LuaFixture
{};

TEST_F(GameWindowSetupTest, SizesDefaultToTheOnesBeforeThem)
{
    LuaVar entry = eval("{ name = 'GameWindow', width = 800, height = 600 }");
    GameWindowSetup setup = readGameWindowSetup(entry, 800, 600, std::nullopt, nullptr);
    EXPECT_EQ(setup.width, 800);
    EXPECT_EQ(setup.unitWidth, 800);
    EXPECT_EQ(setup.builtForHeight, 600);
    EXPECT_TRUE(setup.fullScreenAllowed);
    EXPECT_EQ(setup.title, utf8string("Quorvane Application"));

    entry = eval("{ width = 1280, height = 720, unitWidth = 1024, unitHeight = 768, builtForWidth = 2048,"
                 " fullScreenAllowed = false }");
    setup = readGameWindowSetup(entry, 1920, 1080, std::nullopt, nullptr);
    EXPECT_EQ(setup.unitWidth, 1024);
    EXPECT_EQ(setup.unitHeight, 768);
    EXPECT_EQ(setup.builtForWidth, 2048);
    // builtForHeight is missing from the entry and follows unitHeight, 768, not height, 720.
    EXPECT_EQ(setup.builtForHeight, 768);
    EXPECT_FALSE(setup.fullScreenAllowed);

    // With no keys the sizes stay 0, since the chain of defaults starts from the struct's own
    // zeros.
    setup = readGameWindowSetup(eval("{}"), 1920, 1080, std::nullopt, nullptr);
    EXPECT_EQ(setup.width, 0);
    EXPECT_EQ(setup.unitHeight, 0);
}

TEST_F(GameWindowSetupTest, FullScreenComesFromSettingsOnlyWhenTheGameFits)
{
    // The entry says false, so a true result must come from the settings or from a desktop that is
    // too small.
    LuaVar entry = eval("{ width = 800, height = 600, fullScreen = false }");
    struct Case
    {
        int screenWidth, screenHeight;
        std::optional<bool> settings;
        bool expected;
    };
    // Both directions must be strictly larger: 1024 x 600 fails on height and 800 x 768 on width,
    // so both give true. On 1024 x 768 the settings win over the entry, and without settings the
    // entry's false stands.
    const Case cases[] = {
        {1024, 768, std::nullopt, false}, {1024, 768, true, true},  {1024, 768, false, false},
        {800, 600, false, true},          {1024, 600, false, true}, {800, 768, std::nullopt, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readGameWindowSetup(entry, c.screenWidth, c.screenHeight, c.settings, nullptr).fullScreen,
                  c.expected)
            << c.screenWidth << "x" << c.screenHeight;
    // With neither settings nor a "fullScreen" key, the preset true remains.
    EXPECT_TRUE(readGameWindowSetup(eval("{ width = 800, height = 600 }"), 1024, 768, std::nullopt, nullptr)
                    .fullScreen);
}

TEST_F(GameWindowSetupTest, TitleComesFromTheTexts)
{
    LuaVar entry = eval("{ width = 800, height = 600 }");
    LuaVar texts = eval("{ GAME_TITLE = 'Cuvola' }");
    EXPECT_EQ(readGameWindowSetup(entry, 1024, 768, std::nullopt, &texts).title, utf8string("Cuvola"));
    // A GAME_TITLE that is a table instead of a string leaves the default title in place.
    texts = eval("{ GAME_TITLE = {} }");
    EXPECT_EQ(readGameWindowSetup(entry, 1024, 768, std::nullopt, &texts).title,
              utf8string("Quorvane Application"));
}

} // namespace
} // namespace Ovra
