// The bundled game run headless with the game's factories, stepped at 16 ms on a fake clock:
// the splash, the fade through black with its loading screen, then the calendar. The state
// the run ends in is pinned by its hash.
#include "frontend/CuvApp.h"
#include "frontend/GameFactories.h"

#include "lua/ObjectFactory.h"
#include "platform/SingleInstance.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "screens/SceneTransitionFadeBlack.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace Cuv {
namespace {

using namespace Ovra;

// One line per node below the scenes node, in drawing order: its depth, name, flags, place,
// alpha, and for scenes their state and for labels their text.
std::string describeScenes(const GameNode* node, int depth = 0)
{
    std::ostringstream out;
    out << std::string(depth * 2, ' ') << node->getName().bytes()
        << (node->isVisible() ? " shown" : " hidden") << (node->isSuspended() ? " suspended" : "") << " @"
        << std::lround(node->getX()) << "," << std::lround(node->getY());
    if (const auto* sprite = dynamic_cast<const Sprite*>(node))
        out << " a" << std::lround(sprite->getAlpha() * 1000) << " " << std::lround(sprite->getWidth()) << "x"
            << std::lround(sprite->getHeight());
    if (const auto* scene = dynamic_cast<const Scene*>(node))
        out << " state" << scene->getState();
    if (const auto* label = dynamic_cast<const Label*>(node))
        out << " \"" << label->getText().bytes() << "\"";
    out << "\n";
    for (const GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        out << describeScenes(child, depth + 1);
    return out.str();
}

uint64_t fnv1a(const std::string& text)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

class BundledScenesTest : public Ovra::testing::ApplicationTest
{};

TEST_F(BundledScenesTest, SplashFadesThroughTheLoadingScreenToTheCalendar)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    Ovra::Testing::FakeClock clock;
    uint64_t startedAt = 0;
    // When each step of the change was first seen, in ms after the start.
    int64_t transitionAt = -1, blackAt = -1, loadingShownAt = -1, calendarAt = -1;
    // The panel's entrance: its alpha and height part-way and after it.
    float panelAlphaEarly = -1, panelAlphaLate = -1, panelYEarly = 0, panelYLate = 0;
    std::string endState;
    const int status = runApp([&](Ovra::testing::RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.setClock(clock);
        app.realWindow = true;
        app.maxPasses = 2000;
        app.afterFactories = [](Ovra::testing::RecordingApp& self) {
            registerGameFactories(*self.getObjectFactory());
        };
        // The game's start switches to the splash; the manifest does not.
        app.onStart = [&](Ovra::testing::RecordingApp& self) {
            startedAt = clock.current();
            CuvApp::openSplash(*self.getSceneManager());
        };
        app.onFrame = [&](Ovra::testing::RecordingApp& self, int) {
            const bool goesOn = self.stepLoop();
            const auto now = static_cast<int64_t>(clock.current() - startedAt);
            SceneManager& manager = *self.getSceneManager();
            auto* fade = dynamic_cast<SceneTransitionFadeBlack*>(manager.getCurrentSceneOrTransition());
            if (fade && transitionAt < 0)
                transitionAt = now;
            if (fade && fade->getPhase() == SceneTransitionFadeBlack::PhaseBlack && blackAt < 0)
                blackAt = now;
            if (fade && loadingShownAt < 0) {
                const Label* label = fade->getLoadingLabel();
                if (label && label->getText() == "Loading" && fade->getAlpha() > 0.99f)
                    loadingShownAt = now;
            }
            const Scene* current = manager.getCurrentSceneOrTransition();
            if (current && current->getName() == "splash") {
                if (auto* panel = dynamic_cast<Ovra::Sprite*>(current->findChild("panel", true))) {
                    if (now >= 150 && panelAlphaEarly < 0) {
                        panelAlphaEarly = panel->getAlpha();
                        panelYEarly = panel->getY();
                    }
                    if (now >= 600 && panelAlphaLate < 0) {
                        panelAlphaLate = panel->getAlpha();
                        panelYLate = panel->getY();
                    }
                }
            }
            if (current && current->getName() == "calendar" && calendarAt < 0)
                calendarAt = now;
            if (calendarAt >= 0 && now >= calendarAt + 1000)
                self.quit();
            return goesOn;
        };
        app.beforeShutdown = [&](Ovra::testing::RecordingApp& self) {
            endState = describeScenes(self.getSceneManager()->getScenesNode());
        };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_EQ(status, 0);
    // The splash's 3000 ms, 1000 ms of fade, the loading screen's 1000 ms, 1000 ms of fade.
    EXPECT_NEAR(transitionAt, 3000, 40);
    EXPECT_NEAR(blackAt, 4000, 40);
    EXPECT_GE(loadingShownAt, transitionAt);
    EXPECT_NEAR(calendarAt, 6000, 60);
    EXPECT_GT(panelAlphaEarly, 0.1f);
    EXPECT_LT(panelAlphaEarly, 0.9f);
    EXPECT_FLOAT_EQ(panelAlphaLate, 1.0f);
    EXPECT_LT(panelYEarly, panelYLate);
    EXPECT_EQ(countLogged("Error"), 0);
    EXPECT_EQ(countLogged("Type not found"), 0);
    EXPECT_EQ(countLogged("Missing image"), 0);
    EXPECT_TRUE(platform->getShownBoxes().empty());
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(endState)));
    EXPECT_EQ(std::string(hash), "9cd58eeb941dd9ba") << endState;
}

} // namespace
} // namespace Cuv
