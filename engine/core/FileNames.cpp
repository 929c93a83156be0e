// File names and paths.
#include "core/FileNames.h"

#include "core/Formatting.h"
#include "core/LowerCase.h"
#include "core/Utf8.h"

#include <string>
#include <string_view>

namespace Ovra {

namespace {

// Device names that cannot be file names, alone or before an extension.
constexpr std::string_view kReservedNames[] = {
    "CON",  "PRN",  "AUX",  "CLOCK$", "NUL",  "COM0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT0", "LPT1",   "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// "#" is in the list because it starts an escape. Without it "a/b" and "a#2Fb" would both give
// "a#2Fb"; with it the second becomes "a#232Fb".
constexpr std::string_view kForbidden = "*+#:?[]|<>/\\\"";

// A device name counts only when the text ends right after it or goes on with a dot: "COM0.a.b"
// matches, while "CONSOLE" and "LPT10" do not.
bool isReservedName(std::string_view name)
{
    for (std::string_view reserved : kReservedNames) {
        if (name.substr(0, reserved.size()) != reserved)
            continue;
        if (name.size() == reserved.size() || name[reserved.size()] == '.')
            return true;
    }
    return false;
}

// Index of the last "/" or "\", or npos.
std::size_t lastSeparator(const std::string& bytes)
{
    return bytes.find_last_of("/\\");
}

} // namespace

utf8string makeSafeFileName(const utf8string& name)
{
    const std::string& bytes = name.bytes();
    // Judged once on the whole name, but applied to the first character only: escaping that one is
    // enough to break up a device name.
    const bool reserved = isReservedName(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t next = nextUtf8Lead(bytes, offset);
        // A malformed sequence is escaped by its first byte.
        const uint32_t cp = isWholeUtf8Sequence(bytes, offset, next)
                                ? decodeUtf8(bytes, offset)
                                : static_cast<unsigned char>(bytes[offset]);
        const bool first = offset == 0;
        const bool last = next >= bytes.size();
        // Everything from 0x7F up is escaped, so the output is plain printable ASCII.
        const bool outsideAscii = cp < 0x20 || cp >= 0x7F;
        // The order matters for the cast: code points outside ASCII have already been decided, so
        // only values from 0x20 to 0x7E are narrowed to a char. A leading dot or space and a
        // trailing dot are unsafe, but the same characters inside the name stay.
        const bool unsafe = outsideAscii || (first && (reserved || cp == '.' || cp == ' ')) ||
                            kForbidden.find(static_cast<char>(cp)) != std::string_view::npos ||
                            (last && cp == '.');
        if (unsafe)
            out += formatString("#%X", cp).bytes();
        else
            out.append(bytes, offset, next - offset);
        offset = next;
    }
    return utf8string(std::move(out));
}

// Only "./" that is a whole segment goes: "a./b" names a folder "a." and keeps it.
utf8string normalizePath(const utf8string& path)
{
    if (path.empty())
        return path;
    utf8string slashed = path;
    // Backslashes go first, so that a doubled backslash also collapses to one slash.
    slashed.replaceAll("\\", "/").replaceAll("//", "/");
    std::string bytes = slashed.bytes();
    if (!bytes.empty() && bytes.back() == '/')
        bytes.pop_back();
    // After an erase the search resumes at the same index, since the next "./" may have moved
    // there: "././a" becomes "./a", then "a". In "../a" the match at index 1 follows a dot, so it
    // is stepped over.
    for (std::size_t i = bytes.find("./"); i != std::string::npos; i = bytes.find("./", i)) {
        if (i == 0 || bytes[i - 1] == '/')
            bytes.erase(i, 2);
        else
            ++i;
    }
    return utf8string(std::move(bytes));
}

utf8string normalizeRelativePath(const utf8string& path)
{
    utf8string normalized = normalizePath(path);
    // Tested after normalizing, so a leading backslash is removed too.
    if (normalized.bytes().starts_with('/'))
        normalized.erase(0, 1);
    return normalized;
}

utf8string getFolderPart(const utf8string& path)
{
    const utf8string normalized = normalizePath(path);
    const std::size_t slash = normalized.bytes().rfind('/');
    if (slash == std::string::npos)
        return utf8string();
    // For "/x" the slash is at index 0 and the folder is empty, the same result as for a path
    // without a slash.
    return utf8string(normalized.bytes().substr(0, slash));
}

utf8string getFileNameOnly(const utf8string& path)
{
    // Normalizing drops a trailing slash, so "dir/" gives "dir" and not an empty name.
    const utf8string normalized = normalizePath(path);
    const std::size_t slash = normalized.bytes().rfind('/');
    if (slash == std::string::npos)
        return normalized;
    return utf8string(normalized.bytes().substr(slash + 1));
}

utf8string getFileNameOnlyWithoutExtension(const utf8string& path)
{
    const utf8string name = getFileNameOnly(path);
    // Happens for "" and for "/", which normalizes to nothing; the caller gets its text back
    // unchanged.
    if (name.empty())
        return path;
    return removeExtension(name);
}

// Only a "." in the last segment starts an extension: "dir.old/file" has none.
utf8string getFileExtension(const utf8string& name)
{
    const std::string& bytes = name.bytes();
    const std::size_t dot = bytes.rfind('.');
    const std::size_t separator = lastSeparator(bytes);
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return utf8string();
    // For "file." the dot is the last byte, so the start equals the size; substr allows that and
    // returns an empty text.
    return toLower(utf8string(bytes.substr(dot + 1)));
}

// Does not normalize, so backslashes survive in the result; that is why lastSeparator looks for
// both kinds. A name that is only an extension, such as ".hidden", becomes empty.
utf8string removeExtension(const utf8string& path)
{
    const std::string& bytes = path.bytes();
    const std::size_t dot = bytes.rfind('.');
    const std::size_t separator = lastSeparator(bytes);
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return path;
    return utf8string(bytes.substr(0, dot));
}

} // namespace Ovra
