// The cross-fade over whole frames of 16 ms: it waits for the loader without sleeping, shows
// the target, draws both scenes while its time runs, clears the source away and finishes once;
// missing and lost scenes.
#include "screens/SceneTransitionAlpha.h"

#include "testing/TransitionTestSupport.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::TransitionFixture;

// Counts frames exactly, because each step of the cross-fade falls in a known one. changeThrough
// installs a transition, asks for the scene and runs the frame that enters the transition. With
// loading done, that same frame also starts the fade. The probes count how often a scene's content
// is drawn, and loadingDone, sleeper and unloads stand in for the transition's surroundings.
class AlphaTest : public TransitionFixture
{
protected:
    void SetUp() override
    {
        TransitionFixture::SetUp();
        run("scenes.cross = { class = 'AlphaTransition' }");
    }
};

TEST_F(AlphaTest, KeysAndClass)
{
    // 250.7 is truncated to 250, and the string in odd is no number, so the default of 1000 stays.
    run("scenes.quick = { class = 'AlphaTransition', time = 250.7, wait = false }\n"
        "scenes.odd = { class = 'AlphaTransition', time = 'long' }");
    run("q = qvf.setTransition('quick')");
    SceneTransitionAlpha* quick = cross();
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->getTime(), 250);
    EXPECT_FALSE(quick->getWait());
    EXPECT_EQ(quick->getSceneManager(), manager.get());
    // The object carries the base's Lua class, which the base constructor sets and the derived one
    // leaves, although SceneTransitionAlpha is registered as a class of its own.
    EXPECT_TRUE(eval("getmetatable(q) == getClass('SceneTransition')").toBool());
    EXPECT_TRUE(eval("getClass('SceneTransitionAlpha').__parent == getClass('SceneTransition')").toBool());
    run("q = nil");
    manager->setTransition("odd");
    EXPECT_EQ(cross()->getTime(), 1000);
    EXPECT_EQ(cross()->getElapsed(), 0);
    EXPECT_FALSE(cross()->isStarted());
}

TEST_F(AlphaTest, CrossFadeShowsTheTargetOnceLoadedAndFinishesAfterItsTime)
{
    startInA();
    loadingDone = false;
    changeThrough("cross", "b");
    SmartPtr<SceneTransitionAlpha> t(cross());
    EXPECT_EQ(takeCalls(), "a onDeactivate, a native onDeactivate");
    // While the loader works nothing starts, and nothing sleeps.
    m_runner->frames(3);
    EXPECT_FALSE(t->isStarted());
    EXPECT_EQ(scene("b")->getState(), Scene::StateNew);
    EXPECT_EQ(probes["b"]->draws, 0);
    EXPECT_TRUE(sleeper.sleeps.empty());
    // The first loaded frame shows the target and draws it at alpha 0.
    loadingDone = true;
    m_runner->frame();
    EXPECT_TRUE(t->isStarted());
    EXPECT_EQ(scene("b")->getState(), Scene::StateShown);
    EXPECT_FALSE(scene("b")->isVisible()) << "the transition draws it; its own flag stays";
    EXPECT_EQ(probes["b"]->draws, 1);
    EXPECT_FLOAT_EQ(t->getTargetAlpha(), 0.0f);
    EXPECT_EQ(takeCalls(), "b onInitialize, b native onInitialize, b onShow");
    // The alpha grows by 0.016 a frame, and both scenes are drawn every frame.
    m_runner->frames(10);
    EXPECT_EQ(t->getElapsed(), 160);
    EXPECT_FLOAT_EQ(t->getTargetAlpha(), 0.16f);
    // One draw in the frame that started the fade and ten since.
    EXPECT_EQ(probes["b"]->draws, 11);
    // Just a lower bound, since a is still visible itself and the ordinary walk may draw it as
    // well.
    EXPECT_GE(probes["a"]->draws, 11);
    // 63 increments reach 1008; the frame that starts there clears the source and finishes.
    m_runner->frames(53);
    EXPECT_EQ(t->getElapsed(), 1008);
    EXPECT_FLOAT_EQ(t->getTargetAlpha(), 1.0f);
    EXPECT_FALSE(manager->getPendingScene());
    EXPECT_NE(scene("a")->getFirstChild(), nullptr);
    m_runner->frame();
    // The request was made during this frame, after the manager had run, so the change follows in
    // the next one.
    EXPECT_EQ(manager->getPendingScene().get(), scene("b"));
    EXPECT_EQ(scene("a")->getFirstChild(), nullptr);
    EXPECT_EQ(scene("a")->getState(), Scene::StateReady);
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(takeCalls(), "a onHide");
    m_runner->frame();
    EXPECT_TRUE(current("b"));
    EXPECT_TRUE(scene("b")->isVisible());
    EXPECT_EQ(globals(), "b / nil");
    EXPECT_EQ(unloads, 1);
}

TEST_F(AlphaTest, WithoutWaitingItStartsAtOnce)
{
    run("scenes.nowait = { class = 'AlphaTransition', wait = false, unload = false, time = 32 }");
    int asked = 0;
    // Counts the question and answers that loading is not done, so a transition that did ask would
    // not start.
    transitionHost().isDoneLoading = [&] { return ++asked, false; };
    startInA();
    changeThrough("nowait", "b");
    EXPECT_TRUE(cross()->isStarted());
    // Two frames count 16 and 32 ms, the third finishes and the fourth performs the change.
    EXPECT_EQ(framesUntil([&] { return current("b"); }), 4);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(unloads, 0);
}

TEST_F(AlphaTest, DrawingLeavesTheScenesFlagsAsTheyWere)
{
    startInA();
    changeThrough("cross", "b");
    // Hides a from the ordinary walk, so that the draw counted below can come from the transition
    // alone.
    scene("a")->setVisible(false);
    const int before = probes["a"]->draws;
    m_runner->frame();
    EXPECT_EQ(probes["a"]->draws, before + 1) << "drawn by the transition alone";
    EXPECT_FALSE(scene("a")->isVisible());
    EXPECT_FALSE(scene("b")->isVisible());
    EXPECT_FALSE(scene("a")->isObsolete());
}

TEST_F(AlphaTest, WithoutASourceTheTargetAloneIsDrawnAndEntered)
{
    manager->createScene("b", "");
    changeThrough("cross", "b");
    EXPECT_EQ(transition()->getSource(), nullptr);
    // 63 frames of counting, one that finishes and one that changes the scene.
    EXPECT_EQ(framesUntil([&] { return current("b"); }), 65);
}

TEST_F(AlphaTest, TargetLostBeforeTheStartIsReportedOnceAndTheTransitionStays)
{
    startInA();
    loadingDone = false;
    changeThrough("cross", "b");
    SmartPtr<SceneTransitionAlpha> t(cross());
    // The transition holds b weakly, so the removal leaves it without a target before the fade has
    // started.
    manager->removeScene(scene("b"));
    loadingDone = true;
    // Far more than the 65 frames a whole fade takes, so a second finish or unload would show in
    // the counts below.
    m_runner->frames(200);
    EXPECT_TRUE(t->isStarted());
    EXPECT_EQ(manager->getCurrentSceneOrTransition(), t.get());
    EXPECT_EQ(countLogged("Error: the scene \"b\" was destroyed"), 1);
    EXPECT_EQ(unloads, 1);
    manager->gotoScene("c");
    m_runner->frame();
    EXPECT_TRUE(current("c"));
}

TEST_F(AlphaTest, SourceDestroyedDuringTheCrossFadeIsSkipped)
{
    startInA();
    changeThrough("cross", "b");
    manager->removeScene(scene("a"));
    // This frame purges a and also counts 16 ms, which leaves 64 of the usual 65 frames.
    m_runner->frame();
    EXPECT_EQ(transition()->getSource(), nullptr);
    EXPECT_EQ(framesUntil([&] { return current("b"); }), 64);
}

TEST_F(AlphaTest, RequestDuringTheCrossFadeEndsItWithTheSourceUntouched)
{
    startInA();
    changeThrough("cross", "b");
    // 320 of 1000 ms have passed, so the source is not cleared away and nothing is unloaded before
    // c is asked for.
    m_runner->frames(20);
    manager->gotoScene("c");
    m_runner->frame();
    EXPECT_TRUE(current("c"));
    EXPECT_FALSE(transition());
    EXPECT_NE(scene("a")->getFirstChild(), nullptr);
    EXPECT_EQ(unloads, 0);
}

} // namespace
} // namespace Ovra
