// Starting another program (the browser's opener, the box program) as a child that inherits
// nothing of the game's but the standard files it is given.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace Ovra {

// What the child's standard input, output and error are: a descriptor of the game's, or
// kNullFile for /dev/null. Giving a standard descriptor its own number keeps the game's.
constexpr int kNullFile = -1;
struct ChildFiles
{
    int input = kNullFile;
    int output = kNullFile;
    int error = kNullFile;
};

// Starts program with args (args[0] first): no other descriptor of the game's open (its saves'
// lock and single-instance socket would otherwise outlive it there), an empty signal mask and
// every signal at its default (the game ignores SIGPIPE and SIGXFSZ and its threads block
// signals). A program named without a slash is looked up on PATH, never through a shell;
// ownGroup makes the child lead a process group of its own, which the caller can end whole.
// Answers the process id, or 0 with why in *error (an errno value).
pid_t startChild(const std::string& program, std::vector<std::string> args, const ChildFiles& files,
                 bool ownGroup, int* error);

} // namespace Ovra
