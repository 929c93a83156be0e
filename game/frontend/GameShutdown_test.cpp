// The game's shutdown: the current level goes while Lua still lives.
#include "frontend/CuvApp.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "world/Level.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

class ShutdownApp : public CuvApp
{
public:
    using Application::initLua;
    using CuvApp::shutdown;
};

// Records, when it goes, whether the application's Lua was still open.
class WitnessLevel : public Level
{
public:
    explicit WitnessLevel(int* outcome) : m_outcome(outcome) {}
    ~WitnessLevel() override
    {
        const Ovra::LuaState* state = Ovra::luaHost().luaState;
        *m_outcome = state && state->interpreter() ? 1 : -1;
    }

private:
    int* m_outcome;
};

TEST(GameShutdown, TheCurrentLevelGoesBeforeLuaCloses)
{
    Ovra::ScopedHeadlessPlatform platform;
    int outcome = 0;
    {
        auto app = std::make_unique<ShutdownApp>();
        Ovra::theApplication = app.get();
        // The game's classes come with the Lua start-up.
        app->initLua();
        new WitnessLevel(&outcome);
        ASSERT_NE(currentLevel, nullptr);
        app->shutdown();
        EXPECT_EQ(currentLevel, nullptr);
        EXPECT_EQ(outcome, 1) << (outcome == 0 ? "the level outlived the shutdown" : "Lua closed first");
        Ovra::theApplication = nullptr;
    }
    EXPECT_EQ(outcome, 1);
}

} // namespace
} // namespace Cuv
