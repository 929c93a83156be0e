// The engine's debug log: one entry per call, written to standard error.
#pragma once

#include "core/utf8string.h"

#include <functional>

namespace Ovra {

// The entry as written: the text alone, or the category, a line feed, a tab and the text.
utf8string formatDebugLogEntry(const utf8string& category, const utf8string& text);

// Writes one entry. A line break is added when the entry does not end with one, so
// entries stay apart on a stream.
void debugLog(const utf8string& category, const utf8string& text);

// printf-style entry with an empty category; long results are written whole.
void debugLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where entries go (the entry without the added line break). An empty sink restores
// standard error. Tests install one to read what was logged.
using DebugLogSink = std::function<void(const utf8string& entry)>;
void setDebugLogSink(DebugLogSink sink);

} // namespace Ovra
