// The game's pre-shutdown hook: the current level goes while Lua still lives.
#include "app/Application.h"
#include "frontend/GameFactories.h"
#include "level/Level.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

class ShutdownApp : public Ovra::Application
{
public:
    ShutdownApp() : Application("script/Application.lua") {}
    using Application::initLua;
    using Application::shutdown;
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
        app->initLua();
        registerGameFactories(*app->getObjectFactory());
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
