// HintManager: which hints may open, the dialog it keeps for one, and the calls it records.
#include "player/HintManager.h"

#include "frontend/DialogHint.h"
#include "player/PlayerTesting.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

class HintManagerTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        DialogHint::registerLuaClass(m_state.get());
        app = std::make_unique<Testing::ScopedPlayerApp>();
        run("texts = {HINT_WrongItemOnTray = 'Not ordered', HINT_Seen = 'Seen it'}");
        app->useTextsOf(m_state.get());
        app->player->setNeverShowHint("Seen");
    }
    void TearDown() override
    {
        manager.reset();
        app.reset();
        run("texts = nil");
        ClassBridgeFixture::TearDown();
    }
    DialogHint* open(const char* id, bool ignorePlayerSettings = false)
    {
        return manager->openHint(id, {0, 0}, nullptr, nullptr, HintManager::DefaultFlags, DialogHint::TipAuto,
                                 "hint", ignorePlayerSettings);
    }

    std::unique_ptr<Testing::ScopedPlayerApp> app;
    std::unique_ptr<HintManager> manager = std::make_unique<HintManager>();
};

TEST_F(HintManagerTest, AHintOpensOnlyWithItsTextForAPlayerWhoMaySeeIt)
{
    struct Case
    {
        const char* id;
        bool ignoreSettings;
        bool opens;
    };
    const Case cases[] = {
        {"WrongItemOnTray", false, true}, {"NoSuchHint", false, false}, {"NoSuchHint", true, false},
        {"Seen", false, false},           {"Seen", true, true},
    };
    for (const Case& c : cases) {
        DialogHint* dialog = open(c.id, c.ignoreSettings);
        EXPECT_EQ(dialog != nullptr, c.opens) << c.id << " " << c.ignoreSettings;
        if (dialog) {
            EXPECT_EQ(dialog->getHintId(), c.id);
        }
    }
    EXPECT_EQ(manager->openCalls().size(), std::size(cases));
    EXPECT_EQ(manager->dialogs().size(), 2u);
    EXPECT_EQ(manager->openCalls().front().flags, 319u);
}

TEST_F(HintManagerTest, NoPlayerNoHintUnlessSettingsAreIgnored)
{
    app->dropPlayer();
    EXPECT_EQ(open("WrongItemOnTray"), nullptr);
    EXPECT_NE(open("WrongItemOnTray", true), nullptr);
}

TEST_F(HintManagerTest, ArrowRemovalsAreRecorded)
{
    EXPECT_FALSE(manager->removeArrowsById("Stack_next", true, false));
    ASSERT_EQ(manager->removeCalls().size(), 1u);
    EXPECT_EQ(manager->removeCalls()[0].id, "Stack_next");
    EXPECT_TRUE(manager->removeCalls()[0].animated);
    EXPECT_FALSE(manager->removeCalls()[0].neverShowAgain);
}

TEST(HintManagerInstance, OneManagerUntilReset)
{
    EXPECT_EQ(hintManager(), nullptr);
    HintManager* made = createHintManager();
    EXPECT_EQ(createHintManager(), made);
    EXPECT_EQ(hintManager(), made);
    resetHintManager();
    EXPECT_EQ(hintManager(), nullptr);
}

} // namespace
} // namespace Cuv
