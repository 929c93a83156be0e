// The bundled game run headless with the game's factories, stepped at 16 ms on a fake clock:
// the logo, the fade through black with its loading screen, then the calendar. The state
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

// The first sprite below a node, depth first: the splash's logo.
const Sprite* firstSprite(const GameNode* node)
{
    for (const GameNode* child = node->getFirstChild(); child; child = child->getSibling()) {
        if (const auto* sprite = dynamic_cast<const Sprite*>(child))
            return sprite;
        if (const Sprite* below = firstSprite(child))
            return below;
    }
    return nullptr;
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
    // The logo's fade-in: its alpha part-way and after it.
    float logoAlphaEarly = -1, logoAlphaLate = -1;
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
                if (const Ovra::Sprite* logo = firstSprite(current)) {
                    if (now >= 250 && logoAlphaEarly < 0)
                        logoAlphaEarly = logo->getAlpha();
                    if (now >= 1000 && logoAlphaLate < 0)
                        logoAlphaLate = logo->getAlpha();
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
    // The logo's 500 ms in, 1700 ms shown and 500 ms out, 1000 ms of fade, the loading
    // screen's 1000 ms, 1000 ms of fade.
    EXPECT_NEAR(transitionAt, 2700, 60);
    EXPECT_NEAR(blackAt, 3700, 60);
    EXPECT_GE(loadingShownAt, transitionAt);
    EXPECT_NEAR(calendarAt, 5700, 80);
    EXPECT_GT(logoAlphaEarly, 0.1f);
    EXPECT_LT(logoAlphaEarly, 0.9f);
    EXPECT_FLOAT_EQ(logoAlphaLate, 1.0f);
    EXPECT_EQ(countLogged("Error"), 0);
    EXPECT_EQ(countLogged("Type not found"), 0);
    EXPECT_EQ(countLogged("Missing image"), 0);
    EXPECT_TRUE(platform->getShownBoxes().empty());
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(endState)));
    EXPECT_EQ(std::string(hash), "58bfc6e010488578") << endState;
}

} // namespace
} // namespace Cuv
