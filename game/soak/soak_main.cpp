// The soak program: the game played by the monkey for a number of minutes of game time on a
// fixed frame step, restarted whenever the player quits, then the summary and the verdict.
// Usage: cuvola_soak --seed N [--minutes M] [--speed K] [--shifts-ended N] [--slow-frame-ms MS]
// [--stall-frame-ms MS] [--trace 1] [--data FOLDER]; soak.py gives it private folders.
// --speed makes each frame's step K times as far in game time, so that a short run gets
// through whole shifts; --shifts-ended N (by default one for each ten minutes) plays running
// shifts on (no pausing or leaving them), sought one a share of the run, until N have ended, and
// fails a run that ends fewer. --slow-frame-ms limits a frame's CPU time on the game thread,
// --stall-frame-ms its wall time.
#include "core/Assert.h"
#include "core/DebugLog.h"
#include "lua/LuaHost.h"
#include "platform/PlatformServices.h"
#include "platform/SystemServices.h"
#include "platform/headless/HeadlessPlatformServices.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "screens/TransitionHost.h"
#include "soak/SoakApp.h"
#include "soak/SoakClock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The starts before and after the run: long enough for a few frames, too short for a gesture.
constexpr uint64_t kShortStartMs = 500;

using namespace Cuv;

struct Options
{
    uint64_t seed = 0;
    bool seeded = false;
    int minutes = 30;
    int speed = 1;
    // By default a run ends a shift for each ten minutes of game time.
    int shiftsEnded = -1;
    std::string data;
    FrameLimits frameLimits;
    bool trace = false;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--seed") {
            options.seed = std::strtoull(value, nullptr, 10);
            options.seeded = true;
        } else if (name == "--minutes") {
            options.minutes = std::atoi(value);
        } else if (name == "--speed") {
            options.speed = std::atoi(value);
        } else if (name == "--shifts-ended") {
            options.shiftsEnded = std::atoi(value);
        } else if (name == "--slow-frame-ms") {
            options.frameLimits.cpuMs = std::atof(value);
        } else if (name == "--stall-frame-ms") {
            options.frameLimits.wallMs = std::atof(value);
        } else if (name == "--trace") {
            options.trace = std::atoi(value) != 0;
        } else if (name == "--data") {
            options.data = value;
        } else {
            return false;
        }
    }
    // Past the task manager's longest step (100 ms) a faster clock would only skip game time.
    return argc % 2 == 1 && options.seeded && options.minutes > 0 && options.speed >= 1 &&
           options.speed <= 6 && options.shiftsEnded >= -1 && options.frameLimits.cpuMs > 0 &&
           options.frameLimits.wallMs > 0;
}

// Sorts what the engine logs: assertion reports and scripts that do not compile are failures,
// scripts that cannot be read are noted; everything goes on to standard error as before.
void watchTheLog(SoakRecord& record)
{
    Ovra::setDebugLogSink([&record](const Ovra::utf8string& entry) {
        const std::string& text = entry.bytes();
        std::fprintf(stderr, "%s\n", text.c_str());
        if (text.rfind("Assertion failed", 0) == 0 || text.rfind("Assertion suppressed", 0) == 0)
            record.note(SoakRecord::Assertion, text);
        else if (text.rfind("Lua\n", 0) == 0 && text.find("does not compile") != std::string::npos)
            record.note(SoakRecord::LuaError, text);
        else if (text.rfind("Lua\n", 0) == 0 && text.find("cannot be read") != std::string::npos &&
                 record.failedResources.insert(text).second)
            record.note(SoakRecord::ResourceFailure, text);
    });
    Ovra::luaHost().errorReported = [&record](const std::string& report) {
        record.note(SoakRecord::LuaError, report);
    };
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --seed N [--minutes M] [--speed 1-6] [--shifts-ended N] [--slow-frame-ms MS] "
                     "[--stall-frame-ms MS] [--trace 1] [--data FOLDER]\n",
                     argv[0]);
        return 2;
    }
    SoakRecord record;
    record.seed = options.seed;
    record.minutes = options.minutes;
    record.speed = options.speed;
    record.shiftsEndedAtLeast = options.shiftsEnded >= 0 ? options.shiftsEnded : options.minutes / 10;
    record.data = options.data;
    record.frameLimits = options.frameLimits;
    record.trace = options.trace;
    // The replay comes first too: soak.py gives it for a run that never reaches its summary.
    const std::string replay = replayCommand(record);
    std::printf("soak: seed %llu, %d minutes\nsoak: replay with %s\n",
                static_cast<unsigned long long>(options.seed), options.minutes, replay.c_str());
    std::fflush(stdout);

    // Message boxes and the assertion dialog answer at once; held keys are the monkey's.
    Ovra::setPlatformServices(std::make_shared<Ovra::HeadlessPlatformServices>());
    Ovra::luaHost().showMessageBox = &Ovra::showMessageBox;
    watchTheLog(record);
    // A transition through black waits for the loading thread frame by frame, as many frames as
    // the thread takes in wall time: a busy machine would play other frames after it. Waiting
    // for the thread within the frame plays the same frames at any pace.
    Ovra::transitionHost().isDoneLoading = [] {
        if (Ovra::ResourceManager* resources = Ovra::currentResourceManager())
            Ovra::waitForLoading(*resources, {});
        return true;
    };

    Monkey monkey(options.seed);
    // The frame limiter's sleep is what moves game time on: each one moves it K times as far.
    SoakClock clock(options.speed);
    // What the process holds once a program has ended is judged from one start to another (see
    // SoakRecord::heapAfterStartKb): a short start before the run and one after it make every run
    // read at least twice, whatever the monkey does.
    auto play = [&](uint64_t start, uint64_t end, FrameWatchdog& watchdog) {
        const uint64_t framesBefore = record.frames;
        auto* app = new SoakApp(monkey, record, options.seed + static_cast<uint64_t>(record.programStarts),
                                start, end);
        if (!options.data.empty())
            app->setProgramDir(Ovra::utf8string(options.data));
        app->setClock(clock);
        app->setWatchdog(&watchdog);
        Ovra::theApplication = app;
        ++record.programStarts;
        const int status = app->run();
        const bool timeUp = app->isTimeUp();
        delete app;
        Ovra::theApplication = nullptr;
        record.noteHeapAfterStart(heapInUseKilobytes());
        if (status != 0)
            record.note(SoakRecord::StartFailure, "the program ended with status " + std::to_string(status));
        // A program that ends before its first frame would start again for ever.
        if (!timeUp && status == 0 && record.frames == framesBefore)
            record.note(SoakRecord::StartFailure, "the program ended before its first frame");
        return timeUp || record.frames == framesBefore;
    };
    const auto wallStart = std::chrono::steady_clock::now();
    // A frame that never returns would hold the run until CTest's timeout: it ends it now.
    FrameWatchdog watchdog(options.frameLimits, [replay](const std::string& report) {
        std::fprintf(stderr, "soak: FAILED: %s; replay with %s\n", report.c_str(), replay.c_str());
        std::fflush(stderr);
        std::_Exit(3);
    });
    play(clock.now(), clock.now() + kShortStartMs, watchdog);
    const uint64_t start = clock.now();
    const uint64_t end = start + static_cast<uint64_t>(options.minutes) * 60000;
    while (!play(start, end, watchdog)) {
    }
    play(clock.now(), clock.now() + kShortStartMs, watchdog);
    record.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    for (int gesture = 0; gesture < Monkey::GestureCount; ++gesture)
        record.gestures[Monkey::gestureName(static_cast<Monkey::Gesture>(gesture))] =
            monkey.counts()[gesture];
    for (int kind = 0; kind < MonkeyTarget::KindCount; ++kind)
        record.aimedAt[MonkeyTarget::kindName(static_cast<MonkeyTarget::Kind>(kind))] =
            monkey.aimedAt()[kind];

    Ovra::transitionHost().isDoneLoading = nullptr;
    Ovra::luaHost().errorReported = nullptr;
    Ovra::setDebugLogSink({});
    Ovra::setPlatformServices(nullptr);
    Ovra::setAssertionDialog(nullptr);
    Ovra::luaHost().showMessageBox = nullptr;
    std::fputs(formatSoakSummary(record).c_str(), stdout);
    std::fflush(stdout);
    return soakFailures(record).empty() ? 0 : 1;
}
