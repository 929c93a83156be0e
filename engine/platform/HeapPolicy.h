// How the C library's heap hands memory back to the system. A frame that allocates a few
// megabytes and frees them again (the software GL driver does, for its vertices and tile bins)
// otherwise gives them back at every free and takes them again, page by page, the next frame.
#pragma once

namespace Ovra {

// Keeps freed heap memory up to a bound instead of returning it at once, and serves blocks
// below a larger size from the heap rather than from a mapping of their own. Idempotent; a
// C library without such settings is left as it is.
void keepHeapForFrames();

} // namespace Ovra
