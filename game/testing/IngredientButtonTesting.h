// Test support for the ingredient buttons: a running game level whose values the test sets,
// with a tray and a task system of its own, sounds on the recording audio kit, and a button
// under a parent node whose callbacks write into the Lua list "calls".
#pragma once

#include "kitchen/IngredientButton.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "modifiers/AnimTree.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "testing/SoundTesting.h"
#include "testing/TaskTesting.h"

#include <map>
#include <memory>
#include <string>

namespace Cuv::Testing {

// A level in its running shift with the values a test names (the default for any other).
struct ButtonLevel : CuvLevel
{
    float calcValue(const Ovra::utf8string& key, float defaultValue, SpriteExt* /*sprite*/) override
    {
        const auto it = values.find(key.bytes());
        return it == values.end() ? defaultValue : it->second;
    }
    void setTray(const Ovra::SmartPtr<Tray>& tray) { m_tray = tray; }
    using Level::setTaskSystem;

    std::map<std::string, float> values;
};

class IngredientButtonFixture : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        Timer::registerLuaClass(m_state.get());
        CuvLevel::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        Tray::registerLuaClass(m_state.get());
        IngredientButton::registerLuaClass(m_state.get());
        ASSERT_TRUE(m_window->initialize("kitchen", 1024, 768, 1024, 768, 1024, 768));
        for (const char* sound : {"brew", "brewLoop", "ready", "burn", "burnLoop", "SOUND_FOOD_TO_TRAY",
                                  "SOUND_FOOD_ON_TRAY"})
            addNamedSound(sound);
        startManager();
        renderer->init();
        level = Ovra::SmartPtr<ButtonLevel>(new ButtonLevel());
        level->setShiftState(CuvLevel::ShiftRunning);
        currentLevel = level;
        tasks = Ovra::SmartPtr<FakeTaskSystem>(new FakeTaskSystem());
        level->setTaskSystem(tasks);
        tray = Ovra::SmartPtr<Tray>(new Tray());
        level->setTray(tray);
        tree = std::make_shared<Ovra::AnimTree>();
        Ovra::connectAnimTree(tree);
        parent = Ovra::SmartPtr<Ovra::GameNode>(new Ovra::GameNode());
        button = makeButton();
    }
    void TearDown() override
    {
        run("b = nil; calls = nil; throwDuration = nil");
        button = nullptr;
        parent = nullptr;
        Ovra::disconnectAnimTree(tree);
        tree = nullptr;
        tray = nullptr;
        tasks = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        SoundFixture::TearDown();
    }

    // A new button under the parent, as the Lua global "b", with every state callback and the
    // status and stock callbacks recorded in "calls"; no sound names yet.
    Ovra::SmartPtr<IngredientButton> makeButton()
    {
        Ovra::SmartPtr<IngredientButton> made(new IngredientButton());
        parent->addChild(Ovra::SmartPtr<Ovra::GameNode>(made.get()));
        m_state->getGlobal("b") = made->getLuaObject();
        run("calls = {}\n"
            "local function record(text) calls[#calls + 1] = text end\n"
            "function b:onDeactivate() record('deactivate') end\n"
            "function b:onStartPreparing() record('prepare') end\n"
            "function b:onBecomeAvailable() record('available') end\n"
            "function b:onDecay() record('decay') end\n"
            "function b:updateStatusObjects(f) record(string.format('status %g', f)) end\n"
            "function b:onStockChange() record('stock ' .. self.stock) end\n"
            "function b:onDisplayStockChange() record('display ' .. self.displayStock) end");
        return made;
    }
    // The calls recorded since the last look, joined by ", ".
    std::string takeCalls()
    {
        const std::string joined = eval("table.concat(calls, ', ')").toString().bytes();
        run("calls = {}");
        return joined;
    }
    // A picture of that many frames of w x h, one under the other.
    std::shared_ptr<Ovra::Image> makeImage(int frames, int w = 20, int h = 10)
    {
        return std::make_shared<Ovra::Image>(frames, renderer->createTextureData("button", 1, w, h * frames, false));
    }
    // One frame of the animation tree.
    void stepTree(int dt)
    {
        tree->updateChildren(dt, tree->nextFrame());
        tree->purge();
    }

    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    Ovra::SmartPtr<ButtonLevel> level;
    Ovra::SmartPtr<FakeTaskSystem> tasks;
    Ovra::SmartPtr<Tray> tray;
    std::shared_ptr<Ovra::AnimTree> tree;
    Ovra::SmartPtr<Ovra::GameNode> parent;
    Ovra::SmartPtr<IngredientButton> button;
};

} // namespace Cuv::Testing
