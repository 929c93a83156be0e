/*
 * Confines GL drawing to a single pixel through the scissor test, or lifts that limit.
 */
#include "testing/OnePixelFrames.h"

#include <SDL2/SDL_video.h>
#include <epoxy/gl.h>

namespace Cuv::Testing {

void setOnePixelFrames(bool on)
{
    // Without a current context the request is dropped, not kept for later.
    if (!SDL_GL_GetCurrentContext())
        return;
    if (on) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

} // namespace Cuv::Testing
