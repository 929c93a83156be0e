// Fixture for transition tests: the scene fixture with the fade-through-black and cross-fade
// factories ("FadeBlackTransition", "AlphaTransition") made for its manager, a loader whose
// answer the test sets, an unload pass that only counts, a clock that records the waiting
// frames' sleeps without waiting, and a 1024 × 768 window. Scenes "a", "b" and "c" exist;
// each holds a child "content", and a DrawProbe below it counts the frames it was drawn in.
#pragma once

#include "screens/SceneTransitionAlpha.h"
#include "screens/SceneTransitionFadeBlack.h"
#include "screens/TransitionHost.h"
#include "testing/FakeClock.h"
#include "testing/SceneTestSupport.h"

#include <functional>
#include <map>
#include <string>

namespace Ovra::Testing {

class DrawProbe : public GameNode
{
public:
    explicit DrawProbe(const utf8string& name) : GameNode(name) {}
    void draw(Graphics*) override { ++draws; }
    int draws = 0;
};

class TransitionFixture : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        useWindow(1024, 768);
        SceneManager* m = manager.get();
        m_factory->registerFactory("FadeBlackTransition",
                                   std::make_shared<SceneTransitionFadeBlack::_Factory>(m));
        m_factory->registerFactory("AlphaTransition", std::make_shared<SceneTransitionAlpha::_Factory>(m));
        TransitionHost& host = transitionHost();
        host.isDoneLoading = [this] { return loadingDone; };
        host.unloadResources = [this] { ++unloads; };
        host.clock = &sleeper;
        run("scenes.a = logging({ class = 'RecordingScene', name = 'a', children = { { class = 'GameNode', "
            "name = 'content' } } })\n"
            "scenes.b = logging({ class = 'RecordingScene', name = 'b', children = { { class = 'GameNode', "
            "name = 'content' } } })\n"
            "scenes.c = logging({ class = 'RecordingScene', name = 'c', children = { { class = 'GameNode', "
            "name = 'content' } } })");
    }
    void TearDown() override
    {
        transitionHost() = TransitionHost();
        probes.clear();
        SceneFixture::TearDown();
    }

    // Makes a, b and c with a probe each, changes to a, and clears the calls.
    void startInA()
    {
        for (const char* name : {"a", "b", "c"}) {
            Scene* made = manager->createScene(name, "");
            GameNode* content = made ? made->findChild("content", false) : nullptr;
            ASSERT_TRUE(content) << name;
            auto* probe = new DrawProbe("probe");
            content->addChild(SmartPtr<GameNode>(probe));
            probes[name] = probe;
        }
        manager->gotoScene("a");
        m_runner->frame();
        takeCalls();
    }
    // Installs the transition of that description and asks for the scene; the frame that
    // follows starts the transition.
    void changeThrough(const char* transitionDesc, const char* sceneName)
    {
        ASSERT_TRUE(manager->setTransition(transitionDesc)) << transitionDesc;
        manager->gotoScene(sceneName);
        m_runner->frame();
        ASSERT_EQ(manager->getCurrentSceneOrTransition(), manager->getTransition().get());
    }
    // Frames until the condition holds after one, at most max; the number of frames run.
    int framesUntil(const std::function<bool()>& condition, int max = 1000)
    {
        for (int n = 1; n <= max; ++n) {
            m_runner->frame();
            if (condition())
                return n;
        }
        return -1;
    }
    SceneTransition* transition() const { return manager->getTransition().get(); }
    SceneTransitionFadeBlack* fade() const { return dynamic_cast<SceneTransitionFadeBlack*>(transition()); }
    SceneTransitionAlpha* cross() const { return dynamic_cast<SceneTransitionAlpha*>(transition()); }
    // The transition's descendant of that name as a sprite.
    Sprite* loadingPart(const char* name) const
    {
        return transition() ? dynamic_cast<Sprite*>(transition()->findChild(name, true)) : nullptr;
    }
    bool current(const char* name) { return manager->getCurrentSceneOrTransition() == scene(name); }

    bool loadingDone = true;
    int unloads = 0;
    FakeClock sleeper{0};
    std::map<std::string, DrawProbe*> probes;
};

} // namespace Ovra::Testing
