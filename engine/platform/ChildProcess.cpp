// Spawns a child with clean descriptors and signal settings.
#include "platform/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>

// Records the child's descriptor changes and signal settings as posix_spawn data, which are
// applied in the child before the program runs, so the game's own descriptors, mask and handlers
// stay as they are. Both spawn objects are destroyed whether or not the start succeeds.
extern char** environ;

namespace Ovra {

namespace {

void giveFile(posix_spawn_file_actions_t& actions, int game, int child, int nullMode)
{
    if (game == kNullFile)
        posix_spawn_file_actions_addopen(&actions, child, "/dev/null", nullMode, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, game, child);
}

} // namespace

pid_t startChild(const std::string& program, std::vector<std::string> args, const ChildFiles& files,
                 bool ownGroup, int* error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    giveFile(actions, files.input, 0, O_RDONLY);
    giveFile(actions, files.output, 1, O_WRONLY);
    giveFile(actions, files.error, 2, O_WRONLY);
    // Actions run in the order they were added: a file given as descriptor 7 is first duplicated
    // onto 0, 1 or 2, and only then is 7 closed.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
        // Group 0 makes the child's own process id its group id.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    // The mask, defaults and group set above are ignored unless their flags are set.
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> argv;
    for (std::string& each : args)
        argv.push_back(each.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not read.
    if (failed != 0) {
        if (error)
            *error = failed;
        return 0;
    }
    return child;
}

} // namespace Ovra
