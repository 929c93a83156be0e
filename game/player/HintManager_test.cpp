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
        // The base goes first because the lines below already use m_state.
        ClassBridgeFixture::SetUp();
        DialogHint::registerLuaClass(m_state.get());
        app = std::make_unique<Testing::ScopedPlayerApp>();
        // Both ids have a text, so a refusal of "Seen" can only come from the player's settings,
        // not from a missing text.
        run("texts = {HINT_WrongItemOnTray = 'Not ordered', HINT_Seen = 'Seen it'}");
        app->useTextsOf(m_state.get());
        app->player->setNeverShowHint("Seen");
    }
    void TearDown() override
    {
        manager.reset();
        app.reset();
        // Needs the Lua state, so it runs before the base's TearDown.
        run("texts = nil");
        ClassBridgeFixture::TearDown();
    }
    DialogHint* open(const char* id, bool ignorePlayerSettings = false)
    {
        return manager->openHint(id, {0, 0}, nullptr, nullptr, HintManager::DefaultFlags, DialogHint::TipAuto,
                                 "hint", ignorePlayerSettings);
    }

    std::unique_ptr<Testing::ScopedPlayerApp> app;
    // The fixture's own manager, separate from the one hintManager() returns; its call records
    // start empty for each test.
    std::unique_ptr<HintManager> manager = std::make_unique<HintManager>();
};

TEST(HintManagerInstance, OneManagerUntilReset)
{
    // Holds only while no earlier test has left a manager behind, which is why the test ends with
    // a reset.
    EXPECT_EQ(hintManager(), nullptr);
    HintManager* made = createHintManager();
    EXPECT_EQ(createHintManager(), made);
    EXPECT_EQ(hintManager(), made);
    resetHintManager();
    EXPECT_EQ(hintManager(), nullptr);
}

} // namespace
} // namespace Cuv
