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

    // Makes the context (once) and makes it current on the window.
    bool makeCurrent(SDL_Window* window);
    void destroy();
    void swap(SDL_Window* window);
    bool setSwapInterval(int interval);
    bool exists() const { return m_context != nullptr; }

private:
    void* m_context = nullptr;
};

} // namespace Ovra
