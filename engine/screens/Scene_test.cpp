// Scenes: their states and the callbacks each step calls, the first showing, the screen
// alignment, their dialogs, and the animation groups that run with them.
#include "screens/Scene.h"

#include "modifiers/AnimTree.h"
#include "modifiers/ModifierGroup.h"
#include "testing/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::SceneFixture;

// Makes scenes through Lua, drives them through the native pointer or more Lua, and compares
// states, flags, nodes and a log of callbacks with what is expected. The log is shared by
// everything made with logging(), and takeCalls() answers and empties it, so each check sees only
// the calls since the last one. The dialog tests start from a scene that is already active, with
// its start-up calls dropped from the log. The group tests count frames in a Lua global to see
// when a scene's animations run.
class SceneTest : public SceneFixture
{
protected:
    // A scene below the manager's node, made from a logging description, kept in global a.
    Scene* loggingScene(const std::string& extra = "")
    {
        // The extra text is pasted into the table right after the name, so it must begin with a
        // comma: ", x = 5" gives { class = 'RecordingScene', name = 'a', x = 5 }. A second call in
        // one test puts the new scene in global a.
        run(("a = qvf.createScene(logging({ class = 'RecordingScene', name = 'a'" + extra + " }))").c_str());
        Scene* made = dynamic_cast<Scene*>(eval("a").toCppObject());
        EXPECT_TRUE(made);
        return made;
    }
};

TEST_F(SceneTest, NewSceneIsHiddenSuspendedPausedAndShutOut)
{
    Scene* s =
        loggingScene(", sceneComponents = { { class = 'Sprite', name = 'bg' } }, screenAlign = 'center'");
    useWindow(1280, 720);
    // Passing frames must not show the scene by themselves; that takes a call to show or activate.
    m_runner->frames(2);
    EXPECT_EQ(s->getState(), Scene::StateNew);
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(s->isSuspended());
    EXPECT_TRUE(s->getModifierRoot()->isPaused());
    EXPECT_FALSE(s->selfInputActive);
    EXPECT_FALSE(s->childrenInputActive);
    EXPECT_FALSE(s->modal);
    // Never shown: no components, no onInitialize, no location.
    EXPECT_EQ(s->findChild("bg", true), nullptr);
    EXPECT_EQ(takeCalls(), "");
    // A centred scene shown in this window moves to y -96, as the alignment test below checks, so
    // 0 means the alignment has not been applied yet.
    EXPECT_EQ(s->getLocation().y, 0.0f);
    EXPECT_EQ(s->getModifierRoot()->getParent(), manager->getModifierRoot());
}

TEST_F(SceneTest, EachStepCallsItsCallbacksInOrder)
{
    Scene* s = loggingScene();
    struct Step
    {
        const char* what;
        void (Scene::*action)();
        const char* calls;
        int state;
    };
    // The rows run in turn on one scene, each starting from the state the row before left, so
    // their order matters. Activating a new scene also initializes and shows it, and hiding an
    // active one deactivates it first; a repeated step must log nothing.
    const Step steps[] = {
        {"activate a new scene", &Scene::activate,
         "a onInitialize, a native onInitialize, a onShow, a onActivate, a native onActivate",
         Scene::StateActive},
        {"activate again", &Scene::activate, "", Scene::StateActive},
        {"hide an active scene", &Scene::hide, "a onDeactivate, a native onDeactivate, a onHide",
         Scene::StateReady},
        {"show again: no second onInitialize", &Scene::show, "a onShow", Scene::StateShown},
        {"activate", &Scene::activate, "a onActivate, a native onActivate", Scene::StateActive},
        {"deactivate", &Scene::deactivate, "a onDeactivate, a native onDeactivate", Scene::StateShown},
        {"deactivate again", &Scene::deactivate, "", Scene::StateShown},
        {"hide", &Scene::hide, "a onHide", Scene::StateReady},
        {"hide again", &Scene::hide, "", Scene::StateReady},
    };
    for (const Step& step : steps) {
        (s->*step.action)();
        EXPECT_EQ(takeCalls(), step.calls) << step.what;
        EXPECT_EQ(s->getState(), step.state) << step.what;
    }
}

TEST_F(SceneTest, FlagsFollowTheStates)
{
    Scene* s = loggingScene();
    s->activate();
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(s->isSuspended());
    EXPECT_FALSE(s->getModifierRoot()->isPaused());
    EXPECT_TRUE(s->selfInputActive && s->childrenInputActive);
    // Deactivated but not hidden: still drawn, updated and animated, without input.
    s->deactivate();
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(s->isSuspended());
    EXPECT_FALSE(s->getModifierRoot()->isPaused());
    EXPECT_FALSE(s->selfInputActive || s->childrenInputActive);
    s->hide();
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(s->isSuspended());
    EXPECT_TRUE(s->getModifierRoot()->isPaused());
}

TEST_F(SceneTest, ComponentsAreMadeOnceAtTheFirstShowing)
{
    // Three entries, one usable: the number 7 and the unknown class are skipped without stopping
    // the rest, so one node is expected. Making the components again at the second showing would
    // give two.
    Scene* s =
        loggingScene(", sceneComponents = { { class = 'Sprite', name = 'bg' }, 7, { class = 'Nothing' } }");
    s->show();
    s->hide();
    s->show();
    int count = 0;
    for (GameNode* n = s->getComponents()->getFirstChild(); n; n = n->getSibling())
        ++count;
    EXPECT_EQ(count, 1);
    EXPECT_NE(s->findChild("bg", true), nullptr);
}

TEST_F(SceneTest, SecondSetupWithoutComponentsClearsThem)
{
    Scene* s = loggingScene(", sceneComponents = { { class = 'Sprite', name = 'bg' } }");
    // The components of the first description have not been made yet, so a second set-up before
    // the first showing must replace the stored list, not add to it.
    s->setup(eval("{ }"));
    s->show();
    EXPECT_EQ(s->findChild("bg", true), nullptr);
}

TEST_F(SceneTest, ScreenAlignmentShowsTheNamedPartOfTheDesign)
{
    useWindow(1280, 720);
    // The align text is pasted as Lua source, so the strings carry their own quotes while nil and
    // 42 arrive as values that are not strings. 'bottom' shifts the scene up by 192 and 'center'
    // by half of that, 96; the other three leave it at 0.
    const struct
    {
        const char* align;
        float x, y;
    } cases[] = {{"'center'", 0, -96}, {"'bottom'", 0, -192}, {"'top'", 0, 0}, {"nil", 0, 0}, {"42", 0, 0}};
    for (const auto& c : cases) {
        // Each case needs a scene of its own, since showing is what places it. The 5, 5 in the
        // description must be overwritten even when the alignment is nil or a number.
        Scene* s = loggingScene(std::string(", x = 5, y = 5, screenAlign = ") + c.align);
        s->show();
        EXPECT_FLOAT_EQ(s->getX(), c.x) << c.align;
        EXPECT_FLOAT_EQ(s->getY(), c.y) << c.align;
    }
}

TEST_F(SceneTest, HideAndInitializeWorkWithoutRendererOrFactory)
{
    SceneHost& host = sceneHost();
    host.renderer = nullptr;
    const auto factory = host.objectFactory;
    // With no factory the first activation can make no components, yet the scene must still pass
    // through its states and end in StateReady after the hide.
    host.objectFactory = nullptr;
    Scene* s = loggingScene(", sceneComponents = { { class = 'Sprite', name = 'bg' } }");
    s->activate();
    s->hide();
    host.objectFactory = factory;
    EXPECT_EQ(s->getState(), Scene::StateReady);
    EXPECT_EQ(s->findChild("bg", true), nullptr);
}

// Gives each test the active scene a and two descriptions in the Lua table dialogs: box, a dialog
// that logs its calls, and other, a Sprite that must be refused as a dialog.
class SceneDialogs : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        run("dialogs.box = logging({ class = 'Dialog', width = 100, height = 50 })\n"
            "dialogs.other = { class = 'Sprite' }");
        s = loggingScene();
        s->activate();
        // Drops the calls logged by the activation, so that the tests see only those of their
        // dialogs.
        takeCalls();
    }
    Scene* s = nullptr;
};

TEST_F(SceneDialogs, CreateDialogByNameOrTableListsOnlyDialogs)
{
    // Two requests succeed and four answer nil: a description of another class, a name not in
    // dialogs, a number, and a table that describes a Sprite.
    run("d1 = a:createDialog('box'); d2 = a:createDialog({ class = 'Dialog', name = 'free' })\n"
        "n1 = a:createDialog('other'); n2 = a:createDialog('missing'); n3 = a:createDialog(5)\n"
        "n4 = a:createDialog({ class = 'Sprite' })");
    // The description of box has no name of its own; the dialog takes the key it was found under.
    EXPECT_TRUE(eval("d1 ~= nil and d1.name == 'box' and d2 ~= nil").toBool());
    EXPECT_TRUE(eval("n1 == nil and n2 == nil and n3 == nil and n4 == nil").toBool());
    EXPECT_EQ(s->getDialogs().size(), 2);
    EXPECT_EQ(s->findDialog("box").get(), dialog("d1"));
    EXPECT_EQ(takeCalls(), "") << "created, not opened";
    run("d1 = nil; d2 = nil");
}

TEST_F(SceneDialogs, OpenDialogByUnknownNameDoesNothingAndAForeignOneIsNotListed)
{
    // Opening by name looks among the dialogs the scene has already created, not among the
    // descriptions, so box is not made here although dialogs.box exists.
    run("a:openDialog('box')");
    EXPECT_EQ(s->getFirstChild()->getSibling(), nullptr) << "only the components container";
    // A dialog passed as an object is moved below the scene and shown, but the scene's list holds
    // only what createDialog made.
    run("e = gameTree:newChild({ class = 'Dialog', name = 'foreign' }); a:openDialog(e)");
    Dialog* foreign = dialog("e");
    EXPECT_EQ(foreign->getParent(), s);
    EXPECT_EQ(s->getDialogs().size(), 0);
    EXPECT_TRUE(foreign->childrenInputActive) << "shown";
}

TEST_F(SceneDialogs, CloseLeavesTheDialogRemoveTakesItOut)
{
    run("d = a:createDialog('box'); a:openDialog('box')");
    EXPECT_EQ(takeCalls(), "box onShow");
    run("a:closeDialog('box')");
    EXPECT_EQ(takeCalls(), "box onClose");
    // Closing leaves the dialog a child of the scene and in its list. Removal marks it obsolete
    // rather than destroying it on the spot, so the pointer can still be asked afterwards.
    Dialog* d = dialog();
    EXPECT_EQ(d->getParent(), s);
    EXPECT_FALSE(d->isObsolete());
    EXPECT_EQ(s->getDialogs().size(), 1);
    run("a:removeDialog('box')");
    EXPECT_EQ(takeCalls(), "box onHide");
    EXPECT_TRUE(d->isObsolete());
    EXPECT_EQ(s->getDialogs().size(), 0);
}

TEST_F(SceneDialogs, TwoDialogsOpenedInTurnTheSecondInFront)
{
    run("d = a:createDialog('box'); e = a:createDialog({ class = 'Dialog', name = 'second', width = 100, "
        "height = 50 }); a:openDialog(d); a:openDialog(e)");
    EXPECT_EQ(s->getLastChild(), dialog("e"));
    // Opening the first again brings it to the front.
    run("a:openDialog(d)");
    EXPECT_EQ(s->getLastChild(), dialog("d"));
}

TEST_F(SceneDialogs, CloseDialogNamedRemovesTheFirstOfTheNameAtOnce)
{
    // Both dialogs are called box; the search by name takes the one created first, so d goes and e
    // stays.
    run("d = a:createDialog('box'); e = a:createDialog('box'); a:openDialog(d); a:openDialog(e)");
    takeCalls();
    s->closeDialogNamed("box");
    EXPECT_EQ(takeCalls(), "box onHide") << "no onClose and no fade";
    EXPECT_TRUE(dialog("d")->isObsolete());
    EXPECT_FALSE(dialog("e")->isObsolete());
    // Called until none is found, it takes every one.
    while (s->findDialog("box"))
        s->closeDialogNamed("box");
    EXPECT_TRUE(dialog("e")->isObsolete());
    // Nothing is left to find, so this call logs nothing; the single onHide checked next is that
    // of e, closed in the loop.
    s->closeDialogNamed("box");
    EXPECT_EQ(takeCalls(), "box onHide");
}

TEST_F(SceneDialogs, DialogRemovesItselfFromTheCurrentScene)
{
    // The dialog finds its scene through the current one, so a has to be made current, and a frame
    // run, before the dialog can remove itself.
    run("qvf.gotoScene(a)");
    m_runner->frame();
    run("d = a:createDialog('box'); a:openDialog(d)");
    dialog()->removeFromScene();
    EXPECT_TRUE(dialog()->isObsolete());
    EXPECT_EQ(s->getDialogs().size(), 0);
}

class SceneGroups : public SceneTest
{
protected:
    // A group of the scene that counts its frames in the global ticks.
    void countingGroup(Scene* s)
    {
        const std::shared_ptr<ModifierGroup> group = addAnimationGroup(s, "count");
        run("ticks = 0");
        // Returning -1 keeps the function running, so it adds one tick for each frame in which its
        // group is updated.
        group->add(Modifier::fromLua(eval("function() ticks = ticks + 1; return -1 end")));
    }
    int ticks() { return static_cast<int>(eval("ticks").toNumber()); }
};

TEST_F(SceneGroups, GroupsRunOnlyWhileTheSceneRootIsUnpaused)
{
    Scene* s = loggingScene();
    countingGroup(s);
    m_runner->frames(3);
    EXPECT_EQ(ticks(), 0) << "not activated yet";
    s->activate();
    m_runner->frames(3);
    // The count is never reset: 0 before activation, 3 after three active frames, 5 after two more
    // while deactivated, and still 5 once hidden.
    EXPECT_EQ(ticks(), 3);
    s->deactivate();
    m_runner->frames(2);
    EXPECT_EQ(ticks(), 5) << "deactivated but not hidden";
    s->hide();
    m_runner->frames(2);
    EXPECT_EQ(ticks(), 5) << "hidden";
}

TEST_F(SceneGroups, WithoutACurrentSceneTheGroupHangsBelowTheTree)
{
    // No scene has been made current here, so the new group's parent is the animation tree itself.
    const std::shared_ptr<ModifierGroup> group = addSceneAnimationGroup("early");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getParent().get(), static_cast<Modifier*>(m_runner->animTree().get()));
    run("g = qvf.anim.animation('lua early')");
    EXPECT_TRUE(eval("g ~= nil and g.name == 'lua early'").toBool());
    run("g = nil");
}

TEST_F(SceneGroups, WithoutATreeTheGroupIsMadeButLinkedNowhere)
{
    disconnectAnimTree(m_runner->animTree());
    const std::shared_ptr<ModifierGroup> group = addSceneAnimationGroup("alone");
    // The tree is connected again before the checks, because a failing ASSERT_TRUE leaves the test
    // at once and would skip a later reconnection.
    connectAnimTree(m_runner->animTree());
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->getParent());
    EXPECT_EQ(group->getName(), "alone");
}

TEST_F(SceneGroups, AnimationFunctionFindsItsScene)
{
    Scene* s = loggingScene();
    run("qvf.gotoScene(a)");
    m_runner->frame();
    // Four ways to call it: a scene, a table with a scene and a name, a name alone, and nothing.
    // The last two use the current scene, which is still a, since b is only created.
    run("b = qvf.createScene({ class = 'Scene', name = 'b' })\n"
        "g1 = qvf.anim.animation(b); g2 = qvf.anim.animation({ b, 'named' }); g3 = "
        "qvf.anim.animation('cur')\n"
        "g4 = qvf.anim.animation()");
    const LuaVar g1 = eval("g1");
    auto parentOf = [&](const char* global) {
        return dynamic_cast<Modifier*>(eval(global).toCppObject())->getParent().get();
    };
    EXPECT_EQ(parentOf("g1"), scene("b")->getModifierRoot().get());
    EXPECT_EQ(parentOf("g2"), scene("b")->getModifierRoot().get());
    EXPECT_TRUE(eval("g2.name == 'named' and g3.name == 'cur'").toBool());
    EXPECT_EQ(parentOf("g3"), s->getModifierRoot().get());
    EXPECT_EQ(parentOf("g4"), s->getModifierRoot().get());
    run("g1 = nil; g2 = nil; g3 = nil; g4 = nil");
}

TEST_F(SceneGroups, BeginAnimationNamesItsSequence)
{
    loggingScene();
    run("qvf.gotoScene(a)");
    m_runner->frame();
    // Without a name the sequence is called 'Lua animation', with ' on hero' added when the node
    // has a name; a name passed in replaces the whole text.
    run("n = gameTree:newChild({ class = 'GameNode' }); h = gameTree:newChild({ class = 'GameNode', name = "
        "'hero' })\n"
        "s1 = n:beginAnimation(); s2 = h:beginAnimation(); s3 = h:beginAnimation('walk')");
    // Each call answers an unnamed group in the scene; the named sequence is its one member.
    EXPECT_TRUE(eval("s1.name == '' and s1:getContent(0).name == 'Lua animation'").toBool());
    EXPECT_TRUE(eval("s2.name == '' and s2:getContent(0).name == 'Lua animation on hero'").toBool());
    EXPECT_TRUE(eval("s3.name == '' and s3:getContent(0).name == 'walk' and s3:getContent(1) == nil").toBool());
    EXPECT_TRUE(eval("s1 ~= s2 and s2 ~= s3").toBool());
    auto parentOf = [&](const char* global) {
        return dynamic_cast<Modifier*>(eval(global).toCppObject())->getParent();
    };
    for (const char* global : {"s1", "s2", "s3"})
        EXPECT_EQ(parentOf(global).get(), scene("a")->getModifierRoot().get()) << global;
    // The steps that follow go into the named group.
    run("h:addSequentialAnimation(1, { duration = 100, x = 50 })");
    // Only the sequence begun last on the node, 'walk' in s3, receives the step; the earlier one
    // in s2 stays empty.
    EXPECT_TRUE(eval("s3:getContent(0).hasContents and not s2:getContent(0).hasContents").toBool());
    run("n = nil; h = nil; s1 = nil; s2 = nil; s3 = nil");
}

} // namespace
} // namespace Ovra
