// Tests of the game's tooltip made from the bundled blueprint, with the bundled resource list
// and its font.
#include "frontend/GameTooltip.h"

#include "app/Application.h"
#include "frontend/CuvApp.h"
#include "files/FileSystem.h"
#include "files/ScriptLoading.h"
#include "input/InputMessages.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "platform/SingleInstance.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceFactories.h"
#include "resources/ResourceManager.h"
#include "scene/GameNode.h"
#include "screens/SceneManager.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/ToolTipLabel.h"
#include "widgets/Tooltip.h"

#include <gtest/gtest.h>

#include <memory>

namespace Cuv {
namespace {

using namespace Ovra;

// Checks the tooltip made from the bundled blueprint at two levels. The fixture assembles a small
// application by hand: Lua, a resource manager fed from the bundled list, a recording renderer and
// a node tree, enough to inspect the tooltip's settings and its label's wrapping. The other test
// runs the whole game on a fake clock through callbacks, which create the tooltip at the start,
// feed it the pointer each frame and drop it before shutdown.
class TooltipApp : public Application
{
public:
    TooltipApp() : Application("script/Application.lua") {}
    using Application::createResourceManager;
    using Application::initLua;
};

class GameTooltipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working directory belongs to the whole process, so it is kept here for TearDown to
        // put back.
        m_oldDir = getCurrentDir();
        // The resource list names its files relative to the data folder.
        ASSERT_TRUE(setCurrentDir(OVRA_SOURCE_DIR "/data"));
        m_app = std::make_unique<TooltipApp>();
        m_app->addArchive("data", OVRA_SOURCE_DIR "/data", false);
        // This is a plain pointer to what m_app owns, so TearDown clears it before destroying the
        // application.
        theApplication = m_app.get();
        m_app->initLua();
        LuaState& state = *m_app->getLuaState();
        m_app->createResourceManager(LuaVar::newTable(&state));
        registerRendererResourceFactories(*m_app->getObjectFactory(), std::make_shared<RecordingRenderer>());
        m_app->getResourceManager()->addResourceList("resources/resources.lua");
        m_app->getResourceManager()->loadResourceLists();
        m_tree = SmartPtr<GameTree>(new GameTree(&state));
        // The factory gets the tree as a raw pointer, so m_tree must stay alive while tooltips are
        // made.
        m_app->getObjectFactory()->registerSharedFactory("Tooltip",
                                                         std::make_shared<Tooltip::_Factory>(m_tree.get()));
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: the tooltip refers to the tree, and the
        // tree was built on the application's Lua state.
        m_tooltip.reset();
        m_tree.reset();
        theApplication = nullptr;
        m_app.reset();
        setCurrentDir(m_oldDir);
    }

    // Declared first, so it is destroyed last, after anything the other members still hold.
    ScopedHeadlessPlatform m_platform;
    utf8string m_oldDir;
    std::unique_ptr<TooltipApp> m_app;
    SmartPtr<GameTree> m_tree;
    std::shared_ptr<Tooltip> m_tooltip;
};

TEST_F(GameTooltipTest, TheBlueprintMakesATooltipWithALabelInTheBundledFont)
{
    // This has to come before runFile, which defines the blueprints, to exercise the empty result.
    EXPECT_FALSE(createGameTooltip(*m_app->getObjectFactory())) << "no blueprint yet";
    runFile(*m_app->getLuaState(), "script/blueprints.lua");
    m_tooltip = createGameTooltip(*m_app->getObjectFactory());
    ASSERT_TRUE(m_tooltip);
    EXPECT_EQ(m_tooltip->getShowDelay(), 1000);
    EXPECT_EQ(m_tooltip->getRemoveDelay(), 10000);
    EXPECT_EQ(m_tooltip->getRoot().get(), m_tree.get());
    auto* label = dynamic_cast<ToolTipLabel*>(m_tooltip->getRenderer().get());
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->getFont()) << "sans16 of the section fonts";
    EXPECT_EQ(label->getWrapStyle(), WrapWord);
    EXPECT_EQ(label->getBackgroundColor().a, 1.0f);

    m_tooltip->start();
    EXPECT_EQ(label->getParent(), m_tree.get());
    EXPECT_FALSE(label->isVisible());
    // More than one line and a width of at most 240 together show that the text was wrapped, not
    // cut or left to widen the label.
    label->setTooltip("A tooltip long enough to need more than one line at the width the game gives it.");
    EXPECT_GT(label->getLineCount(), 1);
    EXPECT_LE(label->getWidth(), 240.0f);
}

using BundledGameTest = Ovra::testing::ApplicationTest;

// The whole bundled game, headless: the pointer resting on the bundled panel dialog, opened
// over a scene in the middle of the screen, brings up the panel's tooltip after a second.
TEST_F(BundledGameTest, ThePanelsTooltipShowsWhenThePointerRestsOnIt)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    // The override is static and would outlast this test, so it is emptied again once the run is
    // over.
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    Ovra::Testing::FakeClock clock;
    // Declared outside the callbacks because all three share it by reference.
    std::shared_ptr<Tooltip> tooltip;
    uint64_t startedAt = 0;
    bool shown = false;
    const int status = runApp([&](Ovra::testing::RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.setClock(clock);
        app.realWindow = true;
        app.maxPasses = 1000;
        app.onStart = [&](Ovra::testing::RecordingApp& self) {
            tooltip = createGameTooltip(*self.getObjectFactory());
            LuaVar ignored;
            ASSERT_TRUE(self.getLuaState()->runString(
                "local s = qvf.createScene({ class = 'Scene', name = 'host', screenAlign = 'center',"
                " width = 1024, height = 768 })"
                " qvf.gotoScene(s) s:openDialog(s:createDialog('panel'))",
                ignored));
            startedAt = clock.current();
        };
        app.onFrame = [&](Ovra::testing::RecordingApp& self, int) {
            if (tooltip) {
                // The middle of the 1024 by 768 scene: 1024 / 2 = 512 and 768 / 2 = 384. Sending
                // the same point each frame is what makes the pointer rest.
                const MouseMessageData pointer(512.0f, 384.0f, 0, false);
                tooltip->onMouseMoved(&pointer);
            }
            const bool goesOn = self.stepLoop();
            if (tooltip && tooltip->getRenderer()->isVisible()) {
                shown = true;
                auto* label = dynamic_cast<ToolTipLabel*>(tooltip->getRenderer().get());
                EXPECT_EQ(label ? label->getText() : utf8string(), "Drag the panel by any part of it.");
                // Guards against showing too early: at least the blueprint's delay of 1000 must
                // have passed on the fake clock.
                EXPECT_GE(clock.current() - startedAt, 1000u);
                self.quit();
            }
            // If the tooltip never appears, the run ends after 3000 on the fake clock with shown
            // still false, which the last expectation reports.
            if (clock.current() - startedAt >= 3000)
                self.quit();
            return goesOn;
        };
        // The local pointer would otherwise keep the tooltip alive beyond the application's
        // shutdown.
        app.beforeShutdown = [&](Ovra::testing::RecordingApp&) { tooltip.reset(); };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace Cuv
