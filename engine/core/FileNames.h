// File names and paths: legal file names made from arbitrary text, path normalization to
// forward slashes, and the folder, name and extension parts of a path.
#pragma once

#include "core/utf8string.h"

namespace Ovra {

// A name that is legal as a file name everywhere, and reversible: every unsafe code point
// becomes "#" and its upper-case hexadecimal value ("a/b" -> "a#2Fb", "CON.txt" -> "#43ON.txt").
utf8string makeSafeFileName(const utf8string& name);

// Backslashes become "/", "//" becomes "/" in one pass, one trailing "/" goes, and "./"
// segments are dropped; ".." stays.
utf8string normalizePath(const utf8string& path);
// normalizePath without one leading "/".
utf8string normalizeRelativePath(const utf8string& path);

// The parts are taken from the normalized path.
// Everything before the last "/"; empty without one.
utf8string getFolderPart(const utf8string& path);
// Everything after the last "/"; the whole path without one.
utf8string getFileNameOnly(const utf8string& path);
// The file name without its extension; the path itself when the file name is empty.
utf8string getFileNameOnlyWithoutExtension(const utf8string& path);
// The lower-cased text after the last "." of the last path segment; empty without one.
utf8string getFileExtension(const utf8string& name);
// The path without the text from its last "." on, when that "." is in the last path segment.
utf8string removeExtension(const utf8string& path);

} // namespace Ovra
