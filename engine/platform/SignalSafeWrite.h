// Writing to standard error from a signal handler: write() alone, nothing that allocates or
// takes a lock, the whole text even when the call is interrupted or writes part of it.
#pragma once

#include <cstddef>

namespace Ovra {

void writeToStandardError(const char* text, std::size_t size);
void writeToStandardError(const char* text);

} // namespace Ovra
