// The box program as a child process: started with none of the game's descriptors, in a
// process group of its own that the game can end whole (SDL forks again in it to draw the box).
#include "platform/sdl/BoxProgram.h"

#include "core/DebugLog.h"
#include "platform/ChildProcess.h"
#include "platform/QuitSignals.h"
#include "platform/sdl/X11Functions.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Ovra {

namespace {

// How long one look at the box waits before the quit flag is read again.
constexpr int kLookMs = 50;

std::string& boxProgramOverride()
{
    static std::string path;
    return path;
}

bool isProgram(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// Starts the program with the box's end of each pipe as its standard input and output, in a
// process group of its own (SDL forks again in it to draw the box). Its errors go to the game's.
pid_t spawnBox(const std::string& program, std::vector<std::string> args, int input, int output)
{
    int error = 0;
    const pid_t child = startChild(program, std::move(args), ChildFiles{input, output, STDERR_FILENO}, true, &error);
    if (child == 0)
        debugLog("Message box", utf8string(program + " could not be started: " + std::strerror(error)));
    return child;
}

} // namespace

unsigned long findBoxOwner()
{
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window)
        window = SDL_GetMouseFocus();
    if (!window)
        window = firstSdlWindow();
    return static_cast<unsigned long>(x11Window(window).id);
}

void setBoxProgramOverride(const std::string& path)
{
    boxProgramOverride() = path;
}

std::string findBoxProgram()
{
    if (!boxProgramOverride().empty())
        return isProgram(boxProgramOverride()) ? boxProgramOverride() : std::string();
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string beside(self, static_cast<std::size_t>(length));
        beside = beside.substr(0, beside.rfind('/') + 1) + "ovra-messagebox";
        if (isProgram(beside))
            return beside;
    }
#ifdef OVRA_BUILT_BOX_PROGRAM
    if (isProgram(OVRA_BUILT_BOX_PROGRAM))
        return OVRA_BUILT_BOX_PROGRAM;
#endif
    return std::string();
}

std::optional<int> runBoxProgram(unsigned long owner, const std::string& title, const std::string& message,
                                 const std::vector<BoxButton>& buttons,
                                 const std::function<void()>& whileShown)
{
    // A script that asks again and again after a quit is told at once.
    if (QuitSignalScope::received())
        return kBoxClosed;
    const std::string program = findBoxProgram();
    if (program.empty()) {
        debugLog("Message box", "the box program ovra-messagebox is missing beside the game");
        return std::nullopt;
    }
    std::vector<std::string> args = {program, std::to_string(owner), title, message};
    for (const BoxButton& button : buttons)
        args.push_back(std::to_string(button.id) + ":" +
                       std::to_string((button.enterKey ? 1 : 0) | (button.escapeKey ? 2 : 0)) + ":" +
                       button.label);
    // The box watches its input for the game's end; the game reads the answer from its output.
    int toBox[2];
    int fromBox[2];
    if (::pipe2(toBox, O_CLOEXEC) != 0)
        return std::nullopt;
    if (::pipe2(fromBox, O_CLOEXEC) != 0) {
        ::close(toBox[0]);
        ::close(toBox[1]);
        return std::nullopt;
    }
    const pid_t child = spawnBox(program, args, toBox[0], fromBox[1]);
    ::close(toBox[0]);
    ::close(fromBox[1]);
    std::string answer;
    bool quit = false;
    while (child > 0) {
        if (QuitSignalScope::received()) {
            ::kill(-child, SIGKILL);
            quit = true;
            break;
        }
        pollfd ready{fromBox[0], POLLIN, 0};
        if (::poll(&ready, 1, kLookMs) > 0) {
            char bytes[64];
            const ssize_t n = ::read(fromBox[0], bytes, sizeof bytes);
            if (n > 0)
                answer.append(bytes, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                break;
        }
        if (whileShown)
            whileShown();
    }
    ::close(fromBox[0]);
    // Its end of this pipe closed, the box program ends its group should it still run.
    ::close(toBox[1]);
    if (child <= 0)
        return std::nullopt;
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (quit)
        return kBoxClosed;
    // Reaped by someone else (SIGCHLD ignored): the answer alone tells.
    const bool shown = reaped == child ? WIFEXITED(status) && WEXITSTATUS(status) == 0 : !answer.empty();
    if (!shown) {
        debugLog("Message box", "the box program could not show the box");
        return std::nullopt;
    }
    char* end = nullptr;
    const long pressed = std::strtol(answer.c_str(), &end, 10);
    return end != answer.c_str() ? static_cast<int>(pressed) : kBoxClosed;
}

} // namespace Ovra
