// Scripts' message boxes answered by the headless services, and the language global.
#include "platform/PlatformLua.h"

#include "lua/LuaHost.h"
#include "platform/SystemInfo.h"
#include "platform/SystemServices.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

class PlatformLuaTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        luaHost().luaState = m_state.get();
        connectPlatformToLua();
    }
    void TearDown() override
    {
        disconnectPlatformFromLua();
        // The host outlives each test, so its pointer to this fixture's state is dropped before
        // the base class tears down.
        luaHost() = LuaHost();
        LuaFixture::TearDown();
    }

    // As a member it is in place before SetUp and until after TearDown, so every box of a test
    // reaches the headless services.
    ScopedHeadlessPlatform m_platform;
};

TEST_F(PlatformLuaTest, ScriptMessageBoxesAreAnsweredHeadless)
{
    EXPECT_TRUE(eval("Windows") == true);
    EXPECT_EQ(eval("messageBox('Saved.')").toNumber(), MessageBoxResultOk);
    EXPECT_EQ(eval("messageBox{msg = 'Quit?', head = 'Quit', style = 'yes_no'}").toNumber(),
              MessageBoxResultYes);
    m_platform->setMessageBoxAnswer(MessageBoxResultNo);
    // The first and second unnamed entries stand for msg and head. The preset No also stays in
    // force for the next box.
    EXPECT_EQ(eval("messageBox{'Quit?', 'Quit', style = 'yes_no'}").toNumber(), MessageBoxResultNo);
    // No is not a button of an OK box: an unexpected answer is Cancel.
    EXPECT_EQ(eval("messageBox{msg = 'Done'}").toNumber(), MessageBoxResultCancel);

    // The box whose answer was turned into Cancel is recorded too, which makes four.
    auto shown = m_platform->getShownBoxes();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].text, "Saved.");
    EXPECT_EQ(shown[0].caption, "Lua message");
    EXPECT_EQ(shown[0].kind, MessageBoxOk);
    EXPECT_EQ(shown[1].caption, "Quit");
    EXPECT_EQ(shown[1].kind, MessageBoxYesNo);
    EXPECT_EQ(shown[2].text, "Quit?");
}

TEST_F(PlatformLuaTest, LanguageIsTheLuaGlobalWhenItIsAString)
{
    EXPECT_EQ(getLanguage(), "English");
    run("language = 'Deutsch'");
    EXPECT_EQ(getLanguage(), "Deutsch");
    // Lua would readily turn a number into text, but only a real string counts as a language name.
    run("language = 5");
    EXPECT_EQ(getLanguage(), "English");
    // Lua's decimal escapes 195 and 167 are the bytes C3 A7, the UTF-8 form of one letter. The
    // expected literal is split because "a" would otherwise be read as another hex digit.
    run("language = 'Fran\\195\\167ais'");
    EXPECT_EQ(getLanguage(), "Fran\xC3\xA7"
                             "ais");
    luaHost().luaState = nullptr; // no application
    EXPECT_EQ(getLanguage(), "English");
}

} // namespace
} // namespace Ovra
