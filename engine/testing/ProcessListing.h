// The machine's processes as /proc tells them, for the cases that watch a child's group: who
// started whom, which group each is in, and whether it still runs.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Ovra::testing {

// A process's parent, its group, and whether it still runs (a zombie nobody reaped has ended).
struct ProcessEntry
{
    pid_t pid = 0;
    std::string name;
    pid_t parent = 0;
    pid_t group = 0;
    bool running = false;
};

inline std::vector<ProcessEntry> listProcesses()
{
    std::vector<ProcessEntry> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        // Read in one go: the process may end meanwhile.
        const int fd = ::open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char bytes[1024];
        const ssize_t n = ::read(fd, bytes, sizeof bytes - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        bytes[n] = '\0';
        // pid (comm) state ppid pgrp ...: comm may hold blanks and brackets, so read after its last ')'.
        const std::string text(bytes, static_cast<std::size_t>(n));
        const std::size_t open = text.find('(');
        const std::size_t close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        ProcessEntry each;
        each.pid = pid;
        each.name = text.substr(open + 1, close - open - 1);
        char state = 0;
        long parent = 0;
        long group = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld", &state, &parent, &group) != 3)
            continue;
        each.parent = static_cast<pid_t>(parent);
        each.group = static_cast<pid_t>(group);
        each.running = state != 'Z' && state != 'X';
        found.push_back(each);
    }
    ::closedir(proc);
    return found;
}

// Processes of the group that still run.
inline int countRunningInGroup(pid_t group)
{
    int count = 0;
    for (const ProcessEntry& each : listProcesses())
        count += each.group == group && each.running ? 1 : 0;
    return count;
}

// Waits for every process of the group to end, at most 10 s: a member killed on a loaded machine
// may still be dying. The count that still runs.
inline int awaitGroupEnd(pid_t group)
{
    int left = countRunningInGroup(group);
    for (int waited = 0; left > 0 && waited < 10000; waited += 20) {
        ::usleep(20000);
        left = countRunningInGroup(group);
    }
    return left;
}

} // namespace Ovra::testing
