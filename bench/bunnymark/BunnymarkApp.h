// The bunnymark's application: the engine's own Application started on the bunnymark package,
// plus what only the benchmark script gets (a wall clock, the draw calls of the last frame, the
// GL strings, the run's options and, in --cpu mode, the CPU probes).
#pragma once

#include "CpuProbe.h"
#include "app/Application.h"

#include <string>
#include <vector>

namespace Bunnymark {

struct Options
{
    std::vector<int> counts{1000, 5000, 10000, 20000, 50000};
    double seconds = 2.0;
    // Renders into a 1 x 1 viewport and prints where the main thread's time goes.
    bool cpu = false;
    // With cpu: the script moves the sprites in one loop, as without it, in place of the two
    // passes that time the Lua apart from the writes (both then count as "lua").
    bool oneLoop = false;
    // The script's clock advances 1/60 s each time it is read (once a frame), so a run moves the
    // sprites the same way however slow the machine: a callgrind run is repeatable.
    bool fixedClock = false;
    // The package (its script/Application.lua) and the game's data folder the engine scripts
    // come from.
    std::string package;
    std::string engineData;
};

class BunnymarkApp : public Ovra::Application
{
public:
    explicit BunnymarkApp(Options options);

protected:
    void initLua() override;
    void loadComponent(const Ovra::LuaVar& description) override;
    void start() override;

private:
    // The global "bunnymark" the script reads.
    void publishDriverTable();
    // Probes between the engine's tasks (--cpu): input, update, render, purge, then the loop.
    void insertProbes();

    Options m_options;
    CpuPhases m_phases;
    // The phase the script's section interrupted.
    CpuPhases::Phase m_resume = CpuPhases::Update;
    // Frames the fixed clock has counted.
    long m_clockTicks = 0;
};

} // namespace Bunnymark
