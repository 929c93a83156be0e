// UrlOpener: runs the desktop's program for web addresses (xdg-open) on an address without
// waiting for it, and tells later, frame by frame, how each run ended.
#pragma once

#include "core/OvVector.h"
#include "platform/PlatformServices.h"

#include <string>

namespace Ovra {

class UrlOpener
{
public:
    // The program is looked up on PATH, as a shell would, but never run through one.
    explicit UrlOpener(std::string program) : m_program(std::move(program)) {}
    // Runs that ended are reaped; one still running (a browser the opener waits for) is left
    // to run and, once the game has ended, to be reaped by the system.
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // Starts the program with the address as its one argument: its input and output on
    // /dev/null, none of the game's other files open and every signal at its default, so a browser it starts
    // inherits nothing of the game. Answers the child's process id, 0 when it could not start.
    int start(const std::string& url);

    // The runs that ended since the last call, each reaped and told once (opened when it exited
    // with 0); never waits.
    OvVector<UrlOpenOutcome> poll();

    int runningCount() const { return m_running.size(); }

private:
    std::string m_program;
    OvVector<int> m_running;
};

} // namespace Ovra
