// Scrambling a file on disk with the program's content scrambler.
#pragma once

#include "core/utf8string.h"

namespace Ovra {

// Replaces the file's bytes by their scrambled (or, run again, plain) form. The new content is
// written beside the file and renamed over it, so a failure leaves the old file whole. True when
// every byte was written (and for an empty file); false when the file cannot be read or written.
bool scrambleFileInPlace(const utf8string& path);

} // namespace Ovra
