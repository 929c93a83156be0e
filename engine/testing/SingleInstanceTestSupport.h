// A second start as tests play it: a raw connection to the running instance's socket, so a
// test decides when bytes arrive and when the connection ends.
#pragma once

#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Ovra::testing {

// Connected to the guard of that game id (a plain name, with or without the tag of a saves
// folder) in the runtime folder; -1 on failure.
inline int connectToInstance(const std::string& runtimeFolder, const std::string& gameId)
{
    // The guard of a game that has a saves folder has the folder's tag after the id.
    std::string socketName = gameId + ".sock";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(gameId + "-", 0) == 0 && entry.path().extension() == ".sock")
            socketName = name;
    }
    // Named through the folder's descriptor: a long TMPDIR's folder passes a socket path's 107 bytes.
    const int folder = open(runtimeFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + socketName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int fd = -1;
    if (path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            fd = -1;
        }
    }
    close(folder);
    return fd;
}

// Whether the other end has closed the connection (a reset when it left bytes unread); never
// waits.
inline bool peerHasClosed(int fd)
{
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// While it lives, the running instance also looks at its socket between a second start's looks
// for its answer, as a running game does each frame (its own thread answers all the same).
class AnsweringInstance
{
public:
    explicit AnsweringInstance(SingleInstanceGuard& running)
    {
        SingleInstanceGuard::setWhileAwaitingAnswer([&running] { running.poll({}); });
    }
    ~AnsweringInstance() { SingleInstanceGuard::setWhileAwaitingAnswer({}); }
    AnsweringInstance(const AnsweringInstance&) = delete;
    AnsweringInstance& operator=(const AnsweringInstance&) = delete;
};

} // namespace Ovra::testing
