// Frames of a scripted run that no test reads back are still drawn, every node and every GL call
// of them, but the driver fills one pixel of each instead of the window: Mesa's software GL spent
// nine tenths of a whole-day run filling pixels nobody looked at.
#pragma once

namespace Cuv::Testing {

// While on, the frames drawn reach the bottom-left pixel only (a scissor box of one pixel);
// nothing happens without a current GL context.
void setOnePixelFrames(bool on);

} // namespace Cuv::Testing
