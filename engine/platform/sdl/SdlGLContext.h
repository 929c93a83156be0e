// SdlGLContext: the OpenGL 3.3 core context of an SDL window, made on demand. Shared by the
// game window and the hidden window that tests and tools draw into.
#pragma once

struct SDL_Window;

namespace Ovra {

class SdlGLContext
{
public:
    SdlGLContext() = default;
    ~SdlGLContext() { destroy(); }
    SdlGLContext(const SdlGLContext&) = delete;
    SdlGLContext& operator=(const SdlGLContext&) = delete;

    // Asks SDL for a 3.3 core, double-buffered context with alpha and a depth buffer; called
    // before the window is created.
    static void requestAttributes();

    // Makes the context (once) and makes it current on the window. A context left by a
    // window that went before is taken over rather than a new one made.
    bool makeCurrent(SDL_Window* window);
    void destroy();
    void swap(SDL_Window* window);
    bool setSwapInterval(int interval);
    bool exists() const { return m_context != nullptr; }

    // The context of a window that goes before the game's (the hardware check's hidden one),
    // with what was made in it, for the next context to take over: it is made current on the
    // new window and its own window goes. The caller hands over its video subsystem and GL
    // library references with it. One at a time; a second replaces the first.
    static void leaveForNextWindow(void* context, SDL_Window* window);
    // Deletes a left context nobody took, with its window and references.
    static void dropLeftContext();
    static bool hasLeftContext();

private:
    void* m_context = nullptr;
};

} // namespace Ovra
