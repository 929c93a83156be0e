// A file size limit (ulimit -f) as an error a write can report, rather than a signal that ends
// the program in the middle of a save.
#pragma once

namespace Ovra {

// Ignores SIGXFSZ for the rest of the process: a write past the limit then fails with EFBIG,
// which the writer logs (and the atomic writer cleans up after), instead of the kernel killing
// the program with its temporary file half written. Called once at start-up.
void ignoreFileSizeLimitSignal();

} // namespace Ovra
