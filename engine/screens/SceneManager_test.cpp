// The scene manager over whole frames: the registry, changes one frame after the request,
// changes through a transition, the close request and the scripts' globals.
#include "screens/SceneManager.h"

#include "core/MessageData.h"
#include "input/InputMessages.h"
#include "modifiers/AnimTree.h"
#include "testing/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::SceneFixture;

// Drives the manager as a game would: scripts or direct calls make scenes and requests, and whole
// frames carry them out. SetUp writes the descriptions, and startInA brings most tests to the same
// start, with a current, b registered and the call log empty. The recording scenes log their
// callbacks, so a change is checked by the exact order of the calls that takeCalls returns.
// globals gives the published scene and transition as "scene / transition", with nil for a missing
// one.
class SceneManagerTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The transition gets wait = false so that loading does not matter here. notAScene
        // describes a valid object of the wrong class, for the tests of refusals.
        run("scenes.a = logging({ class = 'RecordingScene', name = 'a' })\n"
            "scenes.b = logging({ class = 'RecordingScene', name = 'b' })\n"
            "scenes.t = logging({ class = 'SceneTransition', wait = false })\n"
            "scenes.notAScene = { class = 'Sprite' }");
    }
    // Makes a and b, changes to a and clears the calls.
    void startInA()
    {
        // The empty second name registers the scene under its description's name, so "a" serves
        // for both.
        manager->createScene("a", "");
        manager->createScene("b", "");
        manager->gotoScene("a");
        // The request is carried out by this frame. The calls it logs are then taken, so that a
        // test's expected string starts with its own change.
        m_runner->frame();
        takeCalls();
    }
    bool closeRefused()
    {
        // The message shares this object with the test, so the manager's answer can be read from
        // it once onMessage returns.
        auto request = std::make_shared<CancelMessage>();
        manager->onMessage(Message(MsgCloseRequested, request));
        return request->cancelled;
    }
};

TEST_F(SceneManagerTest, ConstructionLinksTheNodeAndTheRootAndPublishesScripts)
{
    EXPECT_EQ(manager->getScenesNode()->getParent(), &m_runner->root());
    EXPECT_EQ(manager->getScenesNode()->getName(), "ScenesNode");
    // The tree is cast to Modifier so that both sides are pointers to the same base class.
    EXPECT_EQ(manager->getModifierRoot()->getParent().get(),
              static_cast<Modifier*>(m_runner->animTree().get()));
    EXPECT_EQ(manager->getModifierRoot()->getName(), "Scene Manager");
    EXPECT_EQ(manager->getName(), "SceneManager");
    EXPECT_TRUE(eval("scenesNode.name == 'ScenesNode'").toBool());
    EXPECT_TRUE(eval("type(qvf.getScene) == 'function' and type(qvf.createScene) == 'function' and "
                     "type(qvf.setTransition) == 'function' and type(qvf.gotoScene) == 'function'")
                    .toBool());
    EXPECT_EQ(manager->getCurrentScene(), nullptr);
}

TEST_F(SceneManagerTest, FirstChangeNeedsNoActiveSceneAndHasNoDeparture)
{
    manager->createScene("a", "");
    manager->gotoScene("a");
    EXPECT_EQ(manager->getCurrentScene(), nullptr) << "nothing before the next run";
    // The request alone publishes nothing: the globals follow when the change is performed.
    EXPECT_EQ(globals(), "nil / nil");
    m_runner->frame();
    EXPECT_EQ(manager->getCurrentScene(), scene("a"));
    EXPECT_EQ(scene("a")->getState(), Scene::StateActive);
    // With no scene to leave, the log holds no onDeactivate and no onHide.
    EXPECT_EQ(takeCalls(),
              "a onInitialize, a native onInitialize, a onShow, a onActivate, a native onActivate");
    EXPECT_EQ(globals(), "a / nil");
}

TEST_F(SceneManagerTest, ChangeShowsDeactivatesActivatesThenHides)
{
    startInA();
    manager->gotoScene("b");
    m_runner->frame();
    // The new scene is shown before the old one is deactivated, and the old one is hidden last, so
    // there is no moment in the change without a shown scene.
    EXPECT_EQ(takeCalls(),
              "b onInitialize, b native onInitialize, b onShow, a onDeactivate, a native onDeactivate, "
              "b onActivate, b native onActivate, a onHide");
    // The scene that was left stays initialized: it falls back to ready, not to new.
    EXPECT_EQ(scene("a")->getState(), Scene::StateReady);
    EXPECT_FALSE(scene("a")->isVisible());
    EXPECT_EQ(globals(), "b / nil");
}

TEST_F(SceneManagerTest, OnlyTheLastRequestOfAFrameIsPerformed)
{
    startInA();
    manager->createScene("a", "c");
    // The second request passes the scene's table instead of a name. Both forms store into the
    // same pending request, so c replaces b.
    run("qvf.gotoScene('b'); qvf.gotoScene(qvf.getScene('c'))");
    m_runner->frame();
    EXPECT_EQ(manager->getCurrentScene(), scene("c"));
    // Still new means that b was not even initialized by the request that was replaced.
    EXPECT_EQ(scene("b")->getState(), Scene::StateNew);
}

TEST_F(SceneManagerTest, UnknownNameClearsTheRequestAndOtherValuesDoNothing)
{
    startInA();
    manager->gotoScene("b");
    // The unknown name does not leave the earlier request for b standing: it replaces it with
    // nothing.
    manager->gotoScene("missing");
    EXPECT_FALSE(manager->getPendingScene());
    manager->gotoScene("b");
    // A table that is no scene and a number both leave luaGotoScene before it calls the manager,
    // so the pending b survives, unlike with an unknown name.
    run("qvf.gotoScene(gameTree); qvf.gotoScene(5)");
    EXPECT_EQ(manager->getPendingScene().get(), scene("b"));
}

TEST_F(SceneManagerTest, RequestWaitsWhileTheCurrentSceneIsNotActive)
{
    startInA();
    // Hiding a leaves it the current scene but no longer active, which is what holds the change
    // back.
    scene("a")->hide();
    takeCalls();
    manager->gotoScene("b");
    m_runner->frames(3);
    EXPECT_EQ(manager->getCurrentScene(), scene("a"));
    EXPECT_EQ(takeCalls(), "");
    // Once a is active again the stored request goes through in the next frame, without being made
    // a second time.
    scene("a")->activate();
    m_runner->frame();
    EXPECT_EQ(manager->getCurrentScene(), scene("b"));
}

TEST_F(SceneManagerTest, TwoScenesFromOneDescription)
{
    Scene* first = manager->createScene("a", "");
    Scene* second = manager->createScene("a", "");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Both scenes are registered as "a", and the lookup by name gives the one added first.
    EXPECT_EQ(manager->getScene("a").get(), first);
    EXPECT_EQ(manager->getScenes().size(), 2);
    EXPECT_EQ(first->getModifierRoot()->getParent(), manager->getModifierRoot());
    EXPECT_EQ(first->getParent(), manager->getScenesNode());
}

TEST_F(SceneManagerTest, CreateSceneRefusesWhatIsNotAScene)
{
    EXPECT_EQ(manager->createScene("notAScene", ""), nullptr);
    EXPECT_EQ(manager->createScene("missing", ""), nullptr);
    // A table that makes a sprite and a number give nil. The string form uses one name for both
    // the description and the scene, so b is the one scene registered.
    run("x = qvf.createScene({ class = 'Sprite', name = 'sprite' }); y = qvf.createScene(3)\n"
        "z = qvf.createScene('b')");
    EXPECT_TRUE(eval("x == nil and y == nil and z ~= nil and z.name == 'b'").toBool());
    EXPECT_EQ(manager->getScenes().size(), 1);
    // The sprite was made before it was refused, so it must not have been linked below the scenes
    // node.
    EXPECT_EQ(manager->getScenesNode()->findChild("sprite", true), nullptr);
    run("x = nil; z = nil");
}

TEST_F(SceneManagerTest, ObsoleteActiveSceneIsKeptThenDropped)
{
    startInA();
    scene("a")->setObsolete(true);
    // Taken from the registry, whose reference keeps a alive while the frames below unlink its
    // node.
    Scene* a = manager->getScenes()[0].get();
    m_runner->frames(2);
    EXPECT_EQ(manager->getScenes().size(), 2) << "active: kept, also once the purge unlinked it";
    // Leaving the active state is what lets the next run drop the obsolete scene, taking the
    // registry from 2 scenes to 1.
    a->deactivate();
    m_runner->frame();
    EXPECT_EQ(manager->getScenes().size(), 1);
    EXPECT_EQ(manager->getScenes()[0]->getName(), "b");
}

TEST_F(SceneManagerTest, RemoveSceneOfAnUnregisteredSceneStillMarksItObsolete)
{
    // This scene was not passed to addScene, so removeScene finds no registry entry for it.
    SmartPtr<Scene> loose(new Scene(manager.get()));
    manager->removeScene(loose.get());
    EXPECT_TRUE(loose->isObsolete());
    startInA();
    manager->removeScene(scene("b"));
    // The registry shrinks from 2 to 1 inside the call, with no frame needed.
    EXPECT_EQ(manager->getScenes().size(), 1);
    manager->removeScene(nullptr);
}

TEST_F(SceneManagerTest, TransitionStandsBetweenTheScenesUntilTheNextRequest)
{
    startInA();
    run("t = qvf.setTransition('t')");
    SceneTransition* t = manager->getTransition().get();
    ASSERT_TRUE(t);
    // The description has no name, so the one set by the constructor stays.
    EXPECT_EQ(t->getName(), "TransitionScene");
    EXPECT_EQ(t->getModifierRoot()->getName(), "TransitionScene");
    // wait comes from the description, while unload keeps its default of true.
    EXPECT_FALSE(t->getWait());
    EXPECT_TRUE(t->getUnload());
    manager->gotoScene("b");
    m_runner->frame();
    // While the transition runs the two getters differ: this one gives the transition,
    // getCurrentScene the scene it leads to.
    EXPECT_EQ(manager->getCurrentSceneOrTransition(), t);
    EXPECT_EQ(manager->getCurrentScene(), scene("b"));
    EXPECT_EQ(t->getSource(), scene("a"));
    EXPECT_EQ(globals(), "b / TransitionScene");
    // The source stays shown and visible without input; the target is not shown yet.
    EXPECT_EQ(scene("a")->getState(), Scene::StateShown);
    EXPECT_TRUE(scene("a")->isVisible());
    // The transition's build switched the source's input off.
    EXPECT_FALSE(scene("a")->selfInputActive);
    EXPECT_EQ(scene("b")->getState(), Scene::StateNew);
    // Kept in front of scenes added later.
    manager->createScene("a", "late");
    m_runner->frame();
    EXPECT_EQ(manager->getScenesNode()->getLastChild(), t);
    // The base never finishes by itself; finish asks for the target.
    m_runner->frames(5);
    EXPECT_EQ(manager->getCurrentSceneOrTransition(), t);
    takeCalls();
    // finish stores a request for the target, so the change itself waits for the next frame.
    t->finish();
    m_runner->frame();
    EXPECT_EQ(manager->getCurrentSceneOrTransition(), scene("b"));
    EXPECT_FALSE(manager->getTransition());
    EXPECT_EQ(globals(), "b / nil");
    EXPECT_EQ(scene("b")->getState(), Scene::StateActive);
    EXPECT_TRUE(eval("transition == nil").toBool());
    run("t = nil");
}

TEST_F(SceneManagerTest, RequestDuringATransitionEndsItAtOnce)
{
    startInA();
    manager->setTransition("t");
    manager->gotoScene("b");
    m_runner->frame();
    // This reference keeps the transition alive after the manager lets go of it, so that its
    // parent and state can be checked below.
    SmartPtr<SceneTransition> t = manager->getTransition();
    manager->createScene("a", "c");
    // c is neither the source nor the target. The manager goes straight to it, and b is passed
    // over.
    manager->gotoScene("c");
    m_runner->frame();
    EXPECT_EQ(manager->getCurrentSceneOrTransition(), scene("c"));
    EXPECT_EQ(t->getParent(), nullptr) << "obsolete, purged at the end of the frame";
    EXPECT_EQ(t->getState(), Scene::StateReady);
    EXPECT_EQ(globals(), "c / nil");
}

TEST_F(SceneManagerTest, SetTransitionRefusesWhatIsNotATransition)
{
    manager->setTransition("t");
    SceneTransition* installed = manager->getTransition().get();
    // "a" is a valid description, but of a plain scene, so it is refused like a missing one and
    // the installed transition stays.
    EXPECT_EQ(manager->setTransition("a"), nullptr);
    EXPECT_EQ(manager->setTransition("missing"), nullptr);
    EXPECT_EQ(manager->getTransition().get(), installed);
}

TEST_F(SceneManagerTest, TransitionBeforeTheFirstSceneHasNoSource)
{
    manager->createScene("a", "");
    manager->setTransition("t");
    manager->gotoScene("a");
    m_runner->frame();
    SceneTransition* t = manager->getTransition().get();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getSource(), nullptr);
    // Without a scene to leave, the transition itself is still entered and becomes active.
    EXPECT_EQ(t->getState(), Scene::StateActive);
    t->finish();
    m_runner->frame();
    EXPECT_EQ(manager->getCurrentSceneOrTransition(), scene("a"));
    EXPECT_EQ(globals(), "a / nil");
}

TEST_F(SceneManagerTest, CloseRequestIsAskedOfTheCurrentSceneOrTheTarget)
{
    EXPECT_FALSE(closeRefused()) << "no scene";
    startInA();
    EXPECT_FALSE(closeRefused());
    // The flag is set on the scene's Lua table, and a then answers close requests with a refusal.
    run("qvf.getScene('a').refuseClose = true");
    EXPECT_TRUE(closeRefused());
    manager->setTransition("t");
    manager->gotoScene("b");
    m_runner->frame();
    // The source a still refuses, so a false here shows that the source is not asked.
    EXPECT_FALSE(closeRefused()) << "b, the target, lets the window close";
    run("qvf.getScene('b').refuseClose = true");
    EXPECT_TRUE(closeRefused());
    // Other messages are not requests.
    auto other = std::make_shared<CancelMessage>();
    // The target b would refuse a close request, so the untouched flag shows that the manager
    // tells messages apart by their id.
    manager->onMessage(Message(MsgCloseRequested + 1, other));
    EXPECT_FALSE(other->cancelled);
}

TEST_F(SceneManagerTest, DialogRemovesItselfFromTheTransitionWhileOneRuns)
{
    startInA();
    run("dialogs.box = { class = 'Dialog' }");
    run("t = qvf.setTransition('t')");
    manager->gotoScene("b");
    m_runner->frame();
    // e is opened in the transition, while d is created in b, the target, so each dialog belongs
    // to a different scene.
    run("e = t:createDialog('box'); t:openDialog(e); d = qvf.getScene('b'):createDialog('box')");
    dialog("e")->removeFromScene();
    // The removal goes to the manager's current scene, which is the transition here, so d stays in
    // b's list.
    dialog("d")->removeFromScene();
    EXPECT_TRUE(dialog("e")->isObsolete()) << "the transition is the current scene";
    EXPECT_EQ(manager->getTransition()->getDialogs().size(), 0);
    EXPECT_EQ(scene("b")->getDialogs().size(), 1) << "not the target's";
    run("t = nil; e = nil");
}

} // namespace
} // namespace Ovra
