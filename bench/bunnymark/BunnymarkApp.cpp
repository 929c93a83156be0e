// The bunnymark's application: the package and the engine scripts, vsync off, the driver's
// table for the script and the CPU probes.
#include "BunnymarkApp.h"

#include "loop/TaskManager.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "render/Renderer.h"
#include "render/gl/RendererGL.h"
#include "render/iRenderWindow.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace Bunnymark {

using namespace Ovra;

namespace {

// Lua's own print, to standard output: the engine's print is silent, and the lines are this
// program's output.
int printLine(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* text = lua_tostring(L, -1);
        if (!text)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            std::fputc('\t', stdout);
        std::fputs(text, stdout);
        lua_pop(L, 1);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

utf8string glText(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return utf8string(text ? text : "(none)");
}

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

BunnymarkApp::BunnymarkApp(Options options)
    : Application("script/Application.lua"), m_options(std::move(options))
{
    // The data-folder search starts at the program's folder: here it is the package.
    setProgramDir(utf8string(m_options.package));
}

void BunnymarkApp::initLua()
{
    // The engine's own scripts (engine/core.lua and the others) are the game's; the package
    // does not copy them. Looked up after the package itself ("root", the current folder).
    addArchive("engine_scripts", utf8string(m_options.engineData), false);
    Application::initLua();
    if (getLuaState() && getLuaState()->interpreter())
        publishDriverTable();
}

void BunnymarkApp::publishDriverTable()
{
    LuaState* state = getLuaState().get();
    lua_register(state->interpreter(), "print", printLine);

    LuaVar table = LuaVar::newTable(state);
    if (m_options.fixedClock)
        pushFunction(state,
                     std::function<double()>([this] { return static_cast<double>(m_clockTicks++) / 60.0; }));
    else
        pushFunction(state, std::function<double()>(steadySeconds));
    table["clock"].popAssign();
    pushFunction(state, std::function<int()>([this] {
                     auto* renderer = dynamic_cast<RendererGL*>(getRenderer().get());
                     return renderer ? renderer->getDrawCallsLastFrame() : -1;
                 }));
    table["drawCalls"].popAssign();
    // Asked from the script's first tick, when the renderer's context is current.
    pushFunction(state, std::function<LuaVar()>([state] {
                     LuaVar strings = LuaVar::newTable(state);
                     strings["vendor"] = glText(GL_VENDOR);
                     strings["renderer"] = glText(GL_RENDERER);
                     strings["version"] = glText(GL_VERSION);
                     return strings;
                 }));
    table["glStrings"].popAssign();

    LuaVar options = LuaVar::newTable(state);
    LuaVar counts = LuaVar::newTable(state);
    for (std::size_t i = 0; i < m_options.counts.size(); ++i)
        counts[static_cast<int>(i + 1)] = m_options.counts[i];
    options["counts"] = counts;
    options["seconds"] = m_options.seconds;
    options["cpu"] = m_options.cpu;
    options["oneLoop"] = m_options.oneLoop;
    table["options"] = options;

    if (m_options.cpu) {
        // Called from the script's onTick, so the count starts and ends within the update task.
        pushFunction(state, std::function<void()>([this] {
                         probeGlCalls(m_phases);
                         m_phases.start(CpuPhases::Update);
                         startInstructionCount();
                     }));
        table["cpuStart"].popAssign();
        pushFunction(state,
                     std::function<void()>([this] { m_resume = m_phases.swap(CpuPhases::ScriptLua); }));
        table["scriptBegin"].popAssign();
        pushFunction(state, std::function<void()>([this] { m_phases.enter(CpuPhases::ScriptWrites); }));
        table["scriptWrites"].popAssign();
        pushFunction(state, std::function<void()>([this] { m_phases.enter(m_resume); }));
        table["scriptEnd"].popAssign();
        pushFunction(state, std::function<utf8string(int)>([this](int sprites) {
                         dumpInstructionCount(sprites, m_phases.frames());
                         return utf8string(m_phases.summary(sprites));
                     }));
        table["cpuSummary"].popAssign();
    }
    state->getGlobal("bunnymark") = table;
}

void BunnymarkApp::loadComponent(const LuaVar& description)
{
    Application::loadComponent(description);
    if (LuaVar(description["name"]).toString() != "Renderer" || !getRenderer())
        return;
    // The manifest's "vsync" (default on, as the renderer's): the engine takes no such key.
    const LuaVar vsync = description["vsync"];
    if (vsync.isBoolean() && !vsync.toBool()) {
        getRenderer()->setVsync(false);
        if (iRenderWindow* window = getRenderWindow())
            window->setSwapInterval(0);
    }
}

void BunnymarkApp::start()
{
    Application::start();
    if (m_options.cpu)
        insertProbes();
}

void BunnymarkApp::insertProbes()
{
    TaskManager* manager = getTaskManager().get();
    if (!manager)
        return;
    std::vector<std::shared_ptr<iTask>> tasks;
    for (const std::shared_ptr<iTask>& task : manager->getTasks())
        tasks.push_back(task);
    for (const std::shared_ptr<iTask>& task : tasks)
        manager->removeTask(task);

    auto phaseOf = [](const utf8string& name) {
        if (name == "UpdateTask")
            return CpuPhases::Update;
        if (name == "RenderTask")
            return CpuPhases::Render;
        if (name == "PurgeTask")
            return CpuPhases::Purge;
        return CpuPhases::Input;
    };
    // The viewport shrinks before every render, in case the renderer bound its target anew:
    // the rasteriser then has one pixel to fill and the engine's side is what is left.
    class ShrinkViewport : public iTask
    {
    public:
        ShrinkViewport() : iTask(utf8string("BunnymarkViewport")) {}
        void run(int) override { glViewport(0, 0, 1, 1); }
    };
    for (const std::shared_ptr<iTask>& task : tasks) {
        if (task->getName() == "RenderTask")
            manager->addTask(std::make_shared<ShrinkViewport>());
        manager->addTask(std::make_shared<PhaseProbe>(m_phases, phaseOf(task->getName())));
        manager->addTask(task);
    }
    manager->addTask(std::make_shared<PhaseProbe>(m_phases, CpuPhases::Loop, true));
}

} // namespace Bunnymark
