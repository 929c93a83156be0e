// Fixture for scene tests: the dialog fixture with a scene manager in the frame runner's first
// place, over the runner's game tree and animation tree, with the "Dialog", "Scene",
// "SceneTransition" and "RecordingScene" factories made for it. Script callbacks and the
// native hooks of RecordingScene write into the Lua list "calls".
#pragma once

#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "screens/SceneTransition.h"
#include "testing/DialogTestSupport.h"

#include <string>

namespace Ovra::Testing {

// A scene whose native hooks append to the Lua list "calls" and whose close request answer
// is set by its Lua field "refuseClose".
class RecordingScene : public Scene
{
public:
    explicit RecordingScene(SceneManager* manager) : Scene(manager) {}
    class _Factory : public Factory
    {
    public:
        explicit _Factory(SceneManager* manager) : m_manager(manager) {}
        void registerLuaClass(LuaState*) override {}
        SmartPtr<iRefCountImpl> create(const LuaVar& desc) override
        {
            SmartPtr<RecordingScene> scene(new RecordingScene(m_manager));
            scene->setup(desc);
            return SmartPtr<iRefCountImpl>(scene.get());
        }

    private:
        SceneManager* m_manager;
    };

    bool onCloseRequest() override { return LuaTableRef(getLuaObject(), "refuseClose").toBool(); }
    void onInitialize() override { note("native onInitialize"); }
    void onActivate() override { note("native onActivate"); }
    void onDeactivate() override { note("native onDeactivate"); }

private:
    void note(const char* what)
    {
        LuaState* state = getLuaObject().getState();
        if (!state)
            return;
        LuaVar calls = state->getGlobal("calls").toLuaVar();
        if (calls.isTable())
            calls[calls.length() + 1] = utf8string(getName().bytes() + " " + what);
    }
};

class SceneFixture : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        manager = std::make_shared<SceneManager>(SmartPtr<GameNode>(&m_runner->root()), m_runner->animTree(),
                                                 m_state.get(), m_factory.get());
        SceneManager* m = manager.get();
        m_factory->registerFactory("Dialog", std::make_shared<Dialog::_Factory>(m));
        m_factory->registerFactory("Scene", std::make_shared<Scene::_Factory>(m));
        m_factory->registerFactory("SceneTransition", std::make_shared<SceneTransition::_Factory>(m));
        m_factory->registerFactory("RecordingScene", std::make_shared<RecordingScene::_Factory>(m));
        m_runner->setSceneManager(manager);
        // Each callback a description names by "log" appends "<name> <callback>" to calls.
        run("calls = {}\n"
            "function logging(desc)\n"
            "  for _, key in ipairs({ 'onInitialize', 'onShow', 'onActivate', 'onDeactivate', 'onHide', "
            "'onClose' }) do\n"
            "    desc[key] = function(self) calls[#calls + 1] = self.name .. ' ' .. key end\n"
            "  end\n"
            "  return desc\n"
            "end\n"
            "scenes = {}; dialogs = {}");
    }
    void TearDown() override
    {
        run("calls = nil; scenes = nil; dialogs = nil; logging = nil; a = nil; b = nil; t = nil");
        m_runner->setSceneManager(nullptr);
        manager.reset();
        DialogFixture::TearDown();
    }

    // The calls so far, joined by ", ", and cleared.
    std::string takeCalls()
    {
        std::string text;
        const LuaVar calls = eval("calls");
        for (int i = 1; i <= calls.length(); ++i)
            text += (i > 1 ? ", " : "") + calls.getAt(i).toString().bytes();
        run("calls = {}");
        return text;
    }
    Scene* scene(const char* name) { return manager->getScene(name).get(); }
    // The scripts' globals: the name of scene, and of transition ("nil" without one).
    std::string globals()
    {
        return eval("scene and scene.name or 'nil'").toString().bytes() + " / " +
               eval("transition and transition.name or 'nil'").toString().bytes();
    }

    std::shared_ptr<SceneManager> manager;
};

} // namespace Ovra::Testing
