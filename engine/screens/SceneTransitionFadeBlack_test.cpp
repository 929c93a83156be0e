// The fade through black over whole frames of 16 ms: its timeline with and without a loading
// screen, the loader and the sleeps of the waiting frames, the unload pass, its keys, and
// what happens when a scene it works on is missing or goes.
#include "screens/SceneTransitionFadeBlack.h"

#include "testing/TransitionTestSupport.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::TransitionFixture;

class FadeBlackTest : public TransitionFixture
{
protected:
    void SetUp() override
    {
        TransitionFixture::SetUp();
        run("scenes.fade = { class = 'FadeBlackTransition' }\n"
            "scenes.loading = { class = 'FadeBlackTransition', children = {\n"
            "  { class = 'Label', name = 'LOADING_LABEL', text = 'Loading' },\n"
            "  { class = 'Sprite', name = 'LOADING_SPRITE', width = 32, height = 32 },\n"
            "  { class = 'GameNode', name = 'front' } } }");
    }
    int phase() const { return fade() ? fade()->getPhase() : -1; }
    int framesUntilPhase(int wanted)
    {
        return framesUntil([&] { return phase() == wanted; });
    }
};

TEST_F(FadeBlackTest, ConstructionMakesABlackRectangleOverTheVisibleArea)
{
    useWindow(1280, 720);
    run("t = qvf.setTransition('fade')");
    SceneTransitionFadeBlack* t = fade();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getName(), "TransitionScene");
    EXPECT_EQ(t->getSceneManager(), manager.get());
    EXPECT_FLOAT_EQ(t->getWidth(), 1024.0f);
    EXPECT_FLOAT_EQ(t->getHeight(), 576.0f);
    EXPECT_EQ(t->getDrawStyle(), GraphicsSettings::DrawColor);
    EXPECT_EQ(t->getColor().packed, 0x00000000u);
    EXPECT_EQ(t->getPhase(), SceneTransitionFadeBlack::PhaseFadingToBlack);
    EXPECT_EQ(t->getTime(), 1000);
    EXPECT_EQ(t->getShowDelay(), 1000);
    EXPECT_EQ(t->getShowTime(), 1500);
    // The objects carry the base's class; the class itself sits below it.
    EXPECT_TRUE(eval("getmetatable(t) == getClass('SceneTransition')").toBool());
    EXPECT_TRUE(
        eval("getClass('SceneTransitionFadeBlack').__parent == getClass('SceneTransition')").toBool());
}

TEST_F(FadeBlackTest, KeysAreReadOnlyWhenTheyAreNumbers)
{
    struct Case
    {
        const char* keys;
        int time, showDelay, showTime;
        bool wait, unload;
    };
    const Case cases[] = {
        {"", 1000, 1000, 1500, true, true},
        {"time = 400.9, showDelay = 0, showTime = -5", 400, 0, -5, true, true},
        {"time = '400', showDelay = true, showTime = {}", 1000, 1000, 1500, true, true},
        {"wait = false, unload = false", 1000, 1000, 1500, false, false},
        {"wait = 0, unload = 'no'", 1000, 1000, 1500, true, true},
    };
    for (const Case& c : cases) {
        run((std::string("scenes.keys = { class = 'FadeBlackTransition', ") + c.keys + " }").c_str());
        SceneTransitionFadeBlack* t = dynamic_cast<SceneTransitionFadeBlack*>(manager->setTransition("keys"));
        ASSERT_TRUE(t) << c.keys;
        EXPECT_EQ(t->getTime(), c.time) << c.keys;
        EXPECT_EQ(t->getShowDelay(), c.showDelay) << c.keys;
        EXPECT_EQ(t->getShowTime(), c.showTime) << c.keys;
        EXPECT_EQ(t->getWait(), c.wait) << c.keys;
        EXPECT_EQ(t->getUnload(), c.unload) << c.keys;
    }
}

TEST_F(FadeBlackTest, DefaultsWithLoadingDoneFadeOutAndInWithoutALoadingScreen)
{
    startInA();
    changeThrough("fade", "b");
    SmartPtr<SceneTransitionFadeBlack> t(fade());
    EXPECT_EQ(takeCalls(), "a onDeactivate, a native onDeactivate");
    // The fade runs from the start frame on: 16 ms of it are done.
    EXPECT_NEAR(t->getAlpha(), 0.016f, 1e-4);
    // Half-way the screen is half dark, over the source that stays visible.
    m_runner->frames(30);
    EXPECT_NEAR(t->getAlpha(), 0.496f, 1e-4);
    scene("a")->setVisible(false);
    m_runner->frame();
    EXPECT_TRUE(scene("a")->isVisible()) << "kept visible while the screen darkens";
    // 1000 ms: black in the 63rd frame counting the start frame (at 1008 ms).
    EXPECT_EQ(32 + framesUntilPhase(SceneTransitionFadeBlack::PhaseBlack), 63);
    EXPECT_FLOAT_EQ(t->getAlpha(), 1.0f);
    // At black the source's content is gone and the source hidden.
    EXPECT_EQ(scene("a")->getFirstChild(), nullptr);
    EXPECT_FALSE(scene("a")->isVisible());
    EXPECT_EQ(scene("a")->getState(), Scene::StateReady);
    EXPECT_TRUE(scene("a")->isClearedAway());
    EXPECT_EQ(takeCalls(), "a onHide");
    EXPECT_EQ(unloads, 0);
    // Loading is done: the first black frame begins the fade from black over the built target.
    m_runner->frame();
    EXPECT_EQ(phase(), SceneTransitionFadeBlack::PhaseFadingFromBlack);
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(scene("b")->getState(), Scene::StateShown);
    EXPECT_TRUE(scene("b")->isVisible());
    EXPECT_TRUE(scene("b")->isSuspended()) << "activated by the manager once the black is gone";
    EXPECT_EQ(takeCalls(), "b onInitialize, b native onInitialize, b onShow");
    EXPECT_TRUE(sleeper.sleeps.empty());
    EXPECT_EQ(t->getLoadingLabel(), nullptr);
    // Another 1000 ms from that frame on, then finish; the manager ends the transition in
    // the frame after.
    EXPECT_EQ(framesUntil([&] { return manager->getPendingScene().get() == scene("b"); }), 62);
    EXPECT_FLOAT_EQ(t->getAlpha(), 0.0f);
    EXPECT_EQ(transition(), t.get());
    m_runner->frame();
    EXPECT_TRUE(current("b"));
    EXPECT_EQ(scene("b")->getState(), Scene::StateActive);
    EXPECT_FALSE(transition());
    EXPECT_EQ(t->getParent(), nullptr) << "purged";
    EXPECT_EQ(globals(), "b / nil");
    EXPECT_EQ(takeCalls(), "b onActivate, b native onActivate");
    EXPECT_EQ(countLogged("Error"), 0);
}

TEST_F(FadeBlackTest, LoadingScreenShowsAfterItsDelayAndStaysItsMinimumTime)
{
    startInA();
    loadingDone = false;
    changeThrough("loading", "b");
    SmartPtr<SceneTransitionFadeBlack> t(fade());
    Sprite* label = loadingPart("LOADING_LABEL");
    Sprite* sprite = loadingPart("LOADING_SPRITE");
    ASSERT_TRUE(label && sprite);
    EXPECT_EQ(t->getLoadingLabel(), label);
    // Both move in front of the transition's other children; the label is hidden behind its
    // delay and the sprite fades in with the black.
    EXPECT_EQ(t->getLastChild(), sprite);
    EXPECT_EQ(label->getSibling(), sprite);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.0f);
    EXPECT_NEAR(sprite->getAlpha(), 0.016f, 1e-4);
    ASSERT_EQ(framesUntilPhase(SceneTransitionFadeBlack::PhaseBlack), 62);
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.0f);

    // The delay runs out in the 63rd black frame (1008 ms): the label fades in over 300 ms.
    int blackFrames = 0;
    auto black = [&](int count) {
        for (int i = 0; i < count; ++i, ++blackFrames) {
            if (blackFrames == 75)
                loadingDone = true; // 1200 ms after black
            m_runner->frame();
        }
    };
    black(62);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.0f);
    EXPECT_EQ(t->getShowDelay(), 8);
    black(1);
    EXPECT_EQ(t->getShowDelay(), -8);
    black(17);
    EXPECT_GT(label->getAlpha(), 0.9f);
    EXPECT_LT(label->getAlpha(), 1.0f);
    black(1);
    EXPECT_FLOAT_EQ(label->getAlpha(), 1.0f);
    // The dots run after the label's text.
    EXPECT_EQ(dynamic_cast<Label*>(label)->getText().bytes().rfind("Loading", 0), 0u);
    bool dotted = false;
    for (int i = 0; i < 20; ++i) {
        black(1);
        dotted = dotted || dynamic_cast<Label*>(label)->getText() != "Loading";
    }
    EXPECT_TRUE(dotted);
    // Loading ended at 1200 ms, but the label stays up 1500 ms: the black ends in the frame
    // at 2512 ms (the 157th), not at 1200.
    black(157 - blackFrames - 1);
    EXPECT_EQ(phase(), SceneTransitionFadeBlack::PhaseBlack);
    EXPECT_EQ(t->getShowTime(), 12);
    black(1);
    EXPECT_EQ(phase(), SceneTransitionFadeBlack::PhaseFadingFromBlack);
    // Every black frame that found the loader busy slept 10 ms on the injected clock.
    EXPECT_EQ(sleeper.sleeps, std::vector<int64_t>(75, 10));

    // From that frame on the sprite is gone in a quarter of the time (250 ms: 16 frames), the
    // label and the black in the whole time.
    m_runner->frames(14);
    EXPECT_GT(sprite->getAlpha(), 0.0f);
    m_runner->frame();
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.0f);
    EXPECT_GT(label->getAlpha(), 0.0f);
    EXPECT_GT(t->getAlpha(), 0.0f);
    m_runner->frames(47);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(t->getAlpha(), 0.0f);
    m_runner->frame();
    EXPECT_TRUE(current("b"));
}

TEST_F(FadeBlackTest, LoadingThatEndsBeforeTheDelayNeverShowsTheLabel)
{
    startInA();
    loadingDone = false;
    changeThrough("loading", "b");
    Sprite* label = loadingPart("LOADING_LABEL");
    ASSERT_EQ(framesUntilPhase(SceneTransitionFadeBlack::PhaseBlack), 62);
    m_runner->frames(30);
    loadingDone = true;
    m_runner->frame();
    EXPECT_EQ(phase(), SceneTransitionFadeBlack::PhaseFadingFromBlack);
    EXPECT_EQ(sleeper.sleeps.size(), 30u);
    m_runner->frames(30);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.0f);
}

TEST_F(FadeBlackTest, WithoutDelayTheLabelKeepsItsAlphaAndItsTimeCountsFromTheFirstBlackFrame)
{
    run("scenes.nodelay = { class = 'FadeBlackTransition', showDelay = 0, children = {\n"
        "  { class = 'Label', name = 'LOADING_LABEL', text = 'Loading', alpha = 0.5 } } }");
    startInA();
    changeThrough("nodelay", "b");
    Sprite* label = loadingPart("LOADING_LABEL");
    ASSERT_TRUE(label);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.5f);
    ASSERT_EQ(framesUntilPhase(SceneTransitionFadeBlack::PhaseBlack), 62);
    // Loading is done, yet the label stays its 1500 ms: 94 black frames.
    m_runner->frames(93);
    EXPECT_EQ(phase(), SceneTransitionFadeBlack::PhaseBlack);
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.5f) << "no fade-in";
    m_runner->frame();
    EXPECT_EQ(phase(), SceneTransitionFadeBlack::PhaseFadingFromBlack);
    EXPECT_EQ(fade()->getShowDelay(), 0);
}

TEST_F(FadeBlackTest, WithoutWaitingTheLoaderIsNotAskedAndNothingSleeps)
{
    run("scenes.nowait = { class = 'FadeBlackTransition', wait = false, unload = false }");
    int asked = 0;
    transitionHost().isDoneLoading = [&] { return ++asked, false; };
    startInA();
    changeThrough("nowait", "b");
    ASSERT_EQ(framesUntilPhase(SceneTransitionFadeBlack::PhaseBlack), 62);
    m_runner->frame();
    EXPECT_EQ(phase(), SceneTransitionFadeBlack::PhaseFadingFromBlack);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(sleeper.sleeps.empty());
    EXPECT_EQ(unloads, 0) << "unload = false";
}

TEST_F(FadeBlackTest, ScriptsSeeTheTargetAsSceneWhileTheTransitionRuns)
{
    startInA();
    changeThrough("fade", "b");
    EXPECT_EQ(globals(), "b / TransitionScene");
    EXPECT_EQ(manager->getCurrentScene(), scene("b"));
    EXPECT_TRUE(eval("transition == qvf.getScene('b') == false and transition.__cpp ~= nil").toBool());
    m_runner->frames(100);
    EXPECT_EQ(globals(), "b / TransitionScene");
}

TEST_F(FadeBlackTest, RequestDuringTheFadeEndsTheTransitionWhereItStands)
{
    startInA();
    changeThrough("fade", "b");
    SmartPtr<SceneTransitionFadeBlack> t(fade());
    m_runner->frames(20);
    manager->gotoScene("c");
    m_runner->frame();
    EXPECT_TRUE(current("c"));
    EXPECT_EQ(t->getParent(), nullptr);
    EXPECT_TRUE(t->getModifierRoot()->getDoneFlag());
    // The black never came: the source keeps its content and stays as the fade left it.
    m_runner->frames(80);
    EXPECT_EQ(t->getPhase(), SceneTransitionFadeBlack::PhaseFadingToBlack);
    EXPECT_NE(scene("a")->getFirstChild(), nullptr);
    EXPECT_FALSE(scene("a")->isClearedAway());
    EXPECT_EQ(scene("b")->getState(), Scene::StateNew);
    EXPECT_EQ(globals(), "c / nil");
}

TEST_F(FadeBlackTest, WithoutASourceOnlyTheTargetStepsRun)
{
    manager->createScene("b", "");
    changeThrough("loading", "b");
    EXPECT_EQ(transition()->getSource(), nullptr);
    ASSERT_EQ(framesUntilPhase(SceneTransitionFadeBlack::PhaseBlack), 62);
    EXPECT_EQ(framesUntil([&] { return current("b"); }), 64);
    EXPECT_EQ(scene("b")->getState(), Scene::StateActive);
}

TEST_F(FadeBlackTest, SourceDestroyedDuringTheFadeIsSkipped)
{
    startInA();
    changeThrough("fade", "b");
    manager->removeScene(scene("a"));
    m_runner->frame();
    EXPECT_EQ(transition()->getSource(), nullptr) << "purged and destroyed";
    EXPECT_EQ(framesUntil([&] { return current("b"); }), 125);
}

TEST_F(FadeBlackTest, TargetLostBeforeTheEndLeavesTheTransitionCurrentAndSaysSo)
{
    startInA();
    changeThrough("fade", "b");
    SmartPtr<SceneTransitionFadeBlack> t(fade());
    manager->removeScene(scene("b"));
    m_runner->frames(200);
    EXPECT_EQ(t->getPhase(), SceneTransitionFadeBlack::PhaseFadingFromBlack);
    EXPECT_EQ(manager->getCurrentSceneOrTransition(), t.get());
    EXPECT_FALSE(manager->getPendingScene());
    EXPECT_EQ(countLogged("Error: the scene \"b\" was destroyed"), 1);
    // Another request ends it.
    manager->gotoScene("c");
    m_runner->frame();
    EXPECT_TRUE(current("c"));
}

TEST_F(FadeBlackTest, SceneClearedByATransitionWarnsWhenItIsShownAgain)
{
    startInA();
    changeThrough("fade", "b");
    ASSERT_NE(framesUntil([&] { return current("b"); }), -1);
    EXPECT_EQ(countLogged("Warning"), 0);
    manager->gotoScene("a");
    m_runner->frame();
    EXPECT_TRUE(current("a"));
    EXPECT_EQ(scene("a")->getFirstChild(), nullptr) << "empty";
    EXPECT_EQ(countLogged("Warning: the scene \"a\" is shown again"), 1);
    EXPECT_FALSE(scene("a")->isClearedAway());
    // Once said; a scene that was never cleared says nothing.
    manager->gotoScene("c");
    m_runner->frame();
    manager->gotoScene("a");
    m_runner->frame();
    EXPECT_EQ(countLogged("Warning"), 1);
}

} // namespace
} // namespace Ovra
