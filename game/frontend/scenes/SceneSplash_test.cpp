// The splash scene over a fixture package, stepped at a fixed 50 ms frame: the logo's fade
// times with and without a branding script, one publisher image whatever the locale, the
// image choice by extension, a missing image, and the switch to the calendar with
// "NEW_PLAYER" re-arming it.
#include "frontend/scenes/SceneSplash.h"

#include "scene/Sprite.h"
#include "testing/PackageSceneTesting.h"
#include "testing/ScopedEnvironment.h"
#include "window/GameWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::testing::ScopedEnvironment;

// Runs the splash scene under a real scene manager and checks logo alpha, flags and target scene
// at known times. SetUp registers the scene classes and fills the package; start() then creates
// the scene, hands it the renderer, switches to it and runs one frame. Timing tests set
// m_startedAt after start(), and runTo and alphaAt count from there, so their times must rise
// within a test. Files that a test adds or removes have to be in place before start().
class SceneSplashTest : public Testing::PackageSceneFixture
{
protected:
    void SetUp() override
    {
        PackageSceneFixture::SetUp();
        m_runner->setStep(50);
        // The factories get the fixture's manager, so create() does not fall back to the
        // application's.
        m_factory->registerFactory("SceneSplash", std::make_shared<SceneSplash::_Factory>(manager.get()));
        m_factory->registerFactory("CuvScene", std::make_shared<CuvScene::_Factory>(manager.get()));
        run("scenes = { splash = { class = 'SceneSplash' }, calendar = { class = 'CuvScene' },"
            " splashTransition = { class = 'SceneTransition' } }");
        // Both names that onInitialize can queue are present, and the two logo files serve the
        // extension test.
        copyToPackage("branding/ios_publisher_qv.jpg");
        copyToPackage("branding/ios_publisher_vantu.jpg");
        copyToPackage("branding/LOGO.PNG");
        copyToPackage("branding/logo.jpeg");
    }
    void TearDown() override
    {
        // The fixture's own reference to the scene goes before the base class tears down the rest.
        splash.reset();
        PackageSceneFixture::TearDown();
    }

    // The splash made by name and switched to; the first frame shows it.
    SceneSplash* start()
    {
        // The cast gives null for a missing scene as well as for one of another class; the null
        // return then stops the test at its ASSERT_TRUE.
        splash = SmartPtr<SceneSplash>(dynamic_cast<SceneSplash*>(manager->createScene("splash", "")));
        EXPECT_TRUE(splash);
        if (!splash)
            return nullptr;
        // showNextImage reads the renderer when it loads an image, so it is set before the switch.
        splash->setRenderer(renderer());
        manager->gotoScene(SmartPtr<Ovra::Scene>(splash.get()));
        frame();
        return splash.get();
    }
    // The logo sprite, null when none is shown.
    Ovra::Sprite* logo() const
    {
        Ovra::GameNode* found = Ovra::GameNode::findInSubtree(splash.get(), [](Ovra::GameNode* node) {
            // Obsolete sprites are passed over, so a logo that has finished its fade counts as
            // gone even if it is still in the tree.
            const auto* sprite = dynamic_cast<const Ovra::Sprite*>(node);
            return sprite && sprite->getImage() && !node->isObsolete() ? Ovra::GameNode::VisitStop
                                                                       : Ovra::GameNode::VisitContinue;
        });
        return dynamic_cast<Ovra::Sprite*>(found);
    }
    // Runs frames until the elapsed time since the start reaches ms.
    void runTo(int ms)
    {
        // Stops at the first frame that reaches the time; with 50 ms steps, multiples of 50 are
        // hit exactly. A time already passed runs no frame.
        while (m_runner->getElapsed() - m_startedAt < ms)
            frame();
    }
    float alphaAt(int ms)
    {
        runTo(ms);
        Ovra::Sprite* sprite = logo();
        // A missing logo gives -1, which no real alpha matches, so it cannot be mistaken for a
        // transparent one.
        return sprite ? sprite->getAlpha() : -1.0f;
    }
    // The scene switched to last: the pending one, else the current one.
    Ovra::Scene* target() const
    {
        Ovra::Scene* pending = manager->getPendingScene().get();
        return pending ? pending : manager->getCurrentScene();
    }
    bool onCalendar() const { return target() && target()->getName() == "calendar"; }

    SmartPtr<SceneSplash> splash;
    int64_t m_startedAt = 0;
};

TEST_F(SceneSplashTest, IsABlackFillOverTheVisibleArea)
{
    // The locale is pinned because the image name depends on it; otherwise the result would vary
    // with the machine.
    ScopedEnvironment locale("LC_ALL", "C");
    ASSERT_TRUE(start());
    EXPECT_FLOAT_EQ(splash->getWidth(), window->getUnitWidth());
    EXPECT_FLOAT_EQ(splash->getHeight(), window->getUnitHeight());
    EXPECT_EQ(splash->getDrawStyle(), Ovra::GraphicsSettings::DrawColor);
    EXPECT_FLOAT_EQ(splash->getColor().r, 0.0f);
    EXPECT_FLOAT_EQ(splash->getColor().g, 0.0f);
    EXPECT_FLOAT_EQ(splash->getColor().b, 0.0f);
}

TEST_F(SceneSplashTest, WithoutBrandingTheLogoFadesInHoldsAndFadesOutThenTheCalendarFollowsOnce)
{
    ScopedEnvironment locale("LC_ALL", "C");
    ASSERT_TRUE(start());
    // Taking one step off puts time 0 at the start of the fade. At 250 ms the 500 ms fade is half
    // done, hence alpha 0.5.
    m_startedAt = m_runner->getElapsed() - 50; // the first frame ran the first 50 ms
    EXPECT_EQ(splash->getFadeTime(), 500);
    EXPECT_EQ(splash->getDisplayTime(), 1700);
    EXPECT_NEAR(alphaAt(250), 0.5f, 0.001f);
    EXPECT_NEAR(alphaAt(500), 1.0f, 0.001f);
    EXPECT_NEAR(alphaAt(2200), 1.0f, 0.001f);
    // The fade out starts at 500 + 1700 = 2200 ms, so 250 ms later alpha is back at 0.5.
    EXPECT_NEAR(alphaAt(2450), 0.5f, 0.001f);
    EXPECT_FALSE(splash->isFinished());
    // 500 + 1700 + 500 = 2700 ms: the chain ends here, and its last step finds the queue empty and
    // sets the finished flag.
    runTo(2700);
    EXPECT_FALSE(logo()) << "the faded logo is gone";
    EXPECT_TRUE(splash->isFinished());
    EXPECT_FALSE(onCalendar()) << "the switch waits for the next tick";
    frame();
    EXPECT_TRUE(onCalendar());
    EXPECT_FALSE(splash->isSwitchPending());
}

TEST_F(SceneSplashTest, BrandingScriptSetsTheTimesAndKeepsTheDefaultsItLeavesOut)
{
    // The cases cover one key alone, both keys, values of the wrong type, a nil result and a
    // script that does not parse. A fractional time is cut to whole milliseconds, 250.9 to 250.
    const struct
    {
        const char* script;
        int fade, display;
    } cases[] = {
        {"return { SPLASH_FADE_TIME = 250.9 }", 250, 1700},
        {"return { SPLASH_FADE_TIME = 100, SPLASH_DISPLAY_TIME = 300 }", 100, 300},
        {"return { SPLASH_FADE_TIME = 'slow', SPLASH_DISPLAY_TIME = false }", 500, 1700},
        {"return nil", 500, 1700},
        {"return {", 500, 1700},
    };
    ScopedEnvironment locale("LC_ALL", "C");
    for (const auto& c : cases) {
        package.write("branding/branding.lua", c.script);
        ASSERT_TRUE(start());
        EXPECT_EQ(splash->getFadeTime(), c.fade) << c.script;
        EXPECT_EQ(splash->getDisplayTime(), c.display) << c.script;
        EXPECT_EQ(splash->getState(), Ovra::Scene::StateActive) << c.script;
        // The next round needs a scene that has not read its script yet, so the old one is dropped
        // by the manager and by the fixture.
        manager->removeScene(splash.get());
        splash.reset();
    }
}

TEST_F(SceneSplashTest, ShortBrandingTimesShortenTheSequence)
{
    ScopedEnvironment locale("LC_ALL", "C");
    package.write("branding/branding.lua", "return { SPLASH_FADE_TIME = 250.9 }");
    ASSERT_TRUE(start());
    m_startedAt = m_runner->getElapsed() - 50;
    // 100 of 250 ms gives 0.4. The hold then lasts until 250 + 1700 = 1950, and the fade out ends
    // at 2200.
    EXPECT_NEAR(alphaAt(100), 0.4f, 0.001f);
    EXPECT_NEAR(alphaAt(250), 1.0f, 0.001f);
    EXPECT_NEAR(alphaAt(1950), 1.0f, 0.001f);
    runTo(2200);
    EXPECT_TRUE(splash->isFinished());
}

TEST_F(SceneSplashTest, EveryLocaleShowsTheSamePublisherImage)
{
    const struct
    {
        const char* locale;
        float width;
    } cases[] = {{"en_US.UTF-8", 8}, {"de_DE.UTF-8", 8}, {"C", 8}};
    for (const auto& c : cases) {
        ScopedEnvironment locale("LC_ALL", c.locale);
        ASSERT_TRUE(start());
        ASSERT_TRUE(logo()) << c.locale;
        EXPECT_FLOAT_EQ(logo()->getWidth(), c.width) << c.locale;
        manager->removeScene(splash.get());
        splash.reset();
    }
}

TEST_F(SceneSplashTest, ExtensionsAreComparedLowerCasedAndOnlyPngAndJpgAreShown)
{
    ScopedEnvironment locale("LC_ALL", "C");
    ASSERT_TRUE(start());
    splash->setImageNames({"branding/logo.jpeg", "branding/LOGO.PNG"});
    splash->showNextImage();
    EXPECT_FALSE(splash->isFinished());
    EXPECT_TRUE(splash->getImageNames().empty()) << "the jpeg was dropped on the way to the PNG";
    // The second name passes the extension check but has no file behind it, so the loop drains the
    // queue without an image and the scene is finished at once.
    splash->setImageNames({"branding/logo.jpeg", "branding/missing.png"});
    splash->showNextImage();
    EXPECT_TRUE(splash->isFinished());
    EXPECT_TRUE(splash->getImageNames().empty());
}

TEST_F(SceneSplashTest, WithoutThePublisherImageTheCalendarFollowsOnTheFirstTick)
{
    ScopedEnvironment locale("LC_ALL", "C");
    // Removed before start(), since the file is read during the first show.
    std::filesystem::remove(package.path() + "/branding/ios_publisher_qv.jpg");
    ASSERT_TRUE(start());
    EXPECT_TRUE(splash->isFinished());
    EXPECT_FALSE(logo());
    frame();
    EXPECT_TRUE(onCalendar());
}

TEST_F(SceneSplashTest, NewPlayerDuringTheLogoChangesNothingAndAfterItSwitchesAgain)
{
    ScopedEnvironment locale("LC_ALL", "C");
    ASSERT_TRUE(start());
    int switches = 0;
    // Switches are counted by comparing scene pointers, so one calendar seen first as pending and
    // then as current counts once.
    Ovra::Scene* last = splash.get();
    const auto countSwitch = [&] {
        if (target() != last && onCalendar()) {
            ++switches;
            last = target();
        }
    };
    // The switch is already pending, so the command has no effect yet. The second one has a
    // trailing space and does not match at all.
    splash->handleCommand("NEW_PLAYER", nullptr);
    splash->handleCommand("NEW_PLAYER ", nullptr);
    // 60 frames of 50 ms make 3000 ms, enough to pass the 2700 ms sequence and the switch after
    // it.
    for (int i = 0; i < 60; ++i) {
        frame();
        countSwitch();
    }
    EXPECT_EQ(switches, 1);
    EXPECT_FALSE(splash->isSwitchPending());

    // The name input sends it to the current scene; the splash still hears it while it lives.
    splash->handleCommand("NEW_PLAYER", nullptr);
    EXPECT_TRUE(splash->isSwitchPending());
    // The scene is still finished, so one tick is enough to spend the new request.
    frame();
    countSwitch();
    EXPECT_EQ(switches, 2);
    EXPECT_FALSE(splash->isSwitchPending());
}

} // namespace
} // namespace Cuv
