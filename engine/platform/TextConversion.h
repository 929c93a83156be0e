// Text conversion between the engine's UTF-8 strings, UTF-16 and the system's 8-bit
// code page. (Whether bytes are well-formed UTF-8 is isValidUtf8 of core/Utf8.h.)
#pragma once

#include "core/Utf8.h"
#include "core/utf8string.h"

#include <string>

namespace Ovra {

// UTF-16 form; invalid sequences and values without a UTF-16 form become U+FFFD.
std::u16string utf8ToWide(const utf8string& text);
// UTF-8 form; an unpaired surrogate becomes U+FFFD. The count is left uncounted (-1).
utf8string wideToUtf8(const std::u16string& wide);
utf8string wideToUtf8(const char16_t* wide);
// Text in the system's 8-bit code page (the locale's character set; Windows-1252 under
// the C locale and whenever a byte does not fit) as UTF-8.
utf8string ansiToUtf8(const std::string& bytes);

} // namespace Ovra
