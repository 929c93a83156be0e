// The game's modal message box, shown in a process of its own so that the game stays free to
// hear a quit while it waits, and holds nothing of the game: no descriptor, no lock, no SDL
// state.
//
//   ovra-messagebox OWNER TITLE MESSAGE ID:FLAGS:LABEL...
//
// OWNER is the X window the box belongs to (0 for none): a window manager keeps the box above
// it and gives it the focus, where a box of no window could stay under a full-screen game,
// which would then take the clicks meant for the box.
// FLAGS is 1 for the button Enter presses, 2 for the one Escape presses (3 for both). The
// pressed button's ID goes to standard output, -1 for a box closed without a button; the exit
// status is 0 once the box was shown, 1 when it could not be.
//
// Standard input is a pipe from the game, which writes nothing to it: its end (the game
// gone, even by SIGKILL) ends this process's group, which holds the box SDL forks to draw. The
// program leads that group itself, whoever started it.
#include <SDL2/SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void* watchGame(void*)
{
    char bytes[64];
    for (;;) {
        const ssize_t n = read(0, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    kill(0, SIGKILL);
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OWNER TITLE MESSAGE ID:FLAGS:LABEL...\n", argv[0]);
        return 2;
    }
    // The watcher ends this process's group, which must be one of its own: a caller that
    // started it in its own group (its input at its end, /dev/null) would be ended with it.
    if (getpgrp() != getpid() && setpgid(0, 0) != 0) {
        std::fprintf(stderr, "%s: cannot lead a process group: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, &watchGame, nullptr) != 0) {
        std::fprintf(stderr, "%s: cannot watch the game\n", argv[0]);
        return 1;
    }
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int i = 4; i < argc; ++i) {
        char* end = nullptr;
        SDL_MessageBoxButtonData button{};
        button.buttonid = static_cast<int>(std::strtol(argv[i], &end, 10));
        const int flags = *end == ':' ? static_cast<int>(std::strtol(end + 1, &end, 10)) : -1;
        if (flags < 0 || *end != ':') {
            std::fprintf(stderr, "%s: not a button: %s\n", argv[0], argv[i]);
            return 2;
        }
        if (flags & 1)
            button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (flags & 2)
            button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        button.text = end + 1;
        buttons.push_back(button);
    }
    const unsigned long owner = std::strtoul(argv[1], nullptr, 10);
    SDL_MessageBoxData data{};
    if (owner != 0 && SDL_Init(SDL_INIT_VIDEO) == 0)
        data.window = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(owner)));
    data.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = argv[2];
    data.message = argv[3];
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "%s: the box could not be shown: %s\n", argv[0], SDL_GetError());
        return 1;
    }
    std::printf("%d\n", pressed);
    std::fflush(stdout);
    // Not through exit: the watcher may be ending the group at the same moment.
    _exit(0);
}
