// Frames of a scripted run that no test reads back are still drawn, every node and every GL call
// of them, but the driver fills one pixel of each instead of the window: Mesa's software GL spent
// nine tenths of a whole-day run filling pixels nobody looked at. The soak and the playtest
// programs, which read the node tree and never a pixel, draw their frames so too.
#pragma once

#include <SDL2/SDL_video.h>
#include <epoxy/gl.h>

namespace Cuv::Testing {

// While on, the frames drawn reach the bottom-left pixel only (a scissor box of one pixel);
// nothing happens without a current GL context. Inline, so that the programs of test runs
// need no test object of their own to link.
inline void setOnePixelFrames(bool on)
{
    if (!SDL_GL_GetCurrentContext())
        return;
    if (on) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// One frame drawn so: one pixel while it lives, the whole window again after.
class OnePixelFrame
{
public:
    OnePixelFrame() { setOnePixelFrames(true); }
    ~OnePixelFrame() { setOnePixelFrames(false); }
    OnePixelFrame(const OnePixelFrame&) = delete;
    OnePixelFrame& operator=(const OnePixelFrame&) = delete;
};

} // namespace Cuv::Testing
