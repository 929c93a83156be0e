// One key of the file-backed registry: its folder, the escaping of its values file and the
// atomic replacement of that file.
#include "platform/RegistryKeyFile.h"

#include "core/DebugLog.h"
#include "platform/AtomicFile.h"
#include "platform/MoveAside.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace Ovra {

namespace {

// Appends bytes in the form that parseLine and unescape turn back into the same bytes, so a value
// may hold line breaks and NULs and still take one line. The name "a=b" with the text "1=2"
// becomes a\=b=1=2 in the file.
void appendEscaped(std::string& out, const std::string& bytes, bool isName)
{
    for (char c : bytes) {
        switch (c) {
        // The escape character itself is doubled. Otherwise a text of a backslash followed by n
        // would be read back as a line break.
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        // A bare carriage return at the end of a line is stripped by parse as an editor's, so one
        // that belongs to the value must be escaped to survive.
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        // Only a name needs this: parseLine splits at the first unescaped '=' and takes every
        // later one as part of the text.
        case '=':
            out += isName ? "\\=" : "=";
            break;
        default:
            out += c;
        }
    }
}

// Maps the character after a backslash to the byte it stands for. A character without a meaning of
// its own stands for itself, which covers the escaped backslash and '=' as well as escapes the
// writer never makes.
char unescape(char c)
{
    switch (c) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case '0':
        return '\0';
    default:
        return c;
    }
}

// One line into name and text; false without an unescaped '='.
bool parseLine(std::string_view line, std::string& name, std::string& text)
{
    name.clear();
    text.clear();
    // Most lines hold no escape: both parts are taken whole.
    if (line.find('\\') == std::string_view::npos) {
        const std::size_t separator = line.find('=');
        if (separator == std::string_view::npos)
            return false;
        name.assign(line.substr(0, separator));
        text.assign(line.substr(separator + 1));
        return true;
    }
    // From here characters go to the name until the separator redirects them to the text.
    std::string* out = &name;
    bool separated = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // The escaped character is consumed here, so an escaped '=' never reaches the separator
        // test below. A lone backslash at the end of the line is dropped.
        if (c == '\\') {
            if (++i < line.size())
                *out += unescape(line[i]);
        } else if (c == '=' && !separated) {
            separated = true;
            out = &text;
        } else {
            *out += c;
        }
    }
    return separated;
}

// The length of the printable UTF-8 character that starts bytes (well formed, not overlong,
// no surrogate, no C1 control); 0 when none does.
std::size_t utf8CharacterLength(std::string_view bytes)
{
    // Reading past the end gives 0, which is no continuation byte, so a character cut short is
    // refused without separate length checks.
    const auto at = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    const auto continues = [&](std::size_t i) { return (at(i) & 0xC0u) == 0x80u; };
    const unsigned lead = at(0);
    // C2 80 to C2 9F encode the C1 controls U+0080 to U+009F, so the second byte must be at least
    // A0 here.
    if (lead == 0xC2)
        return at(1) >= 0xA0 && continues(1) ? 2 : 0;
    if (lead > 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The second byte decides the special cases: after E0 a value below A0 would be overlong,
        // and after ED a value from A0 up would be a surrogate (ED A0 80 is U+D800).
        const bool second = lead == 0xE0 ? at(1) >= 0xA0 : lead == 0xED ? at(1) < 0xA0 : true;
        return second && continues(1) && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 a second byte below 90 would be overlong, and after F4 one from 90 up would lie
        // beyond U+10FFFF.
        const bool second = lead == 0xF0 ? at(1) >= 0x90 : lead == 0xF4 ? at(1) < 0x90 : true;
        return second && continues(1) && continues(2) && continues(3) ? 4 : 0;
    }
    // ASCII also ends here, as do stray continuation bytes and the leads C0, C1 and F5 to FF.
    // quoteForLog handles printable ASCII before it asks.
    return 0;
}

// "1 line", "2 lines".
utf8string countOf(int count, const char* one, const char* many)
{
    return utf8string(std::to_string(count) + " " + (count == 1 ? one : many));
}

// mkdir -p with private folders; an existing folder is taken as it is.
bool makeFolders(const std::string& path)
{
    struct stat info
    {};
    // Something that exists but is no folder ends the attempt with false.
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Parents are made first, by recursion that stops at the first existing folder, at the root or
    // at a relative path's first part.
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash != 0 && !makeFolders(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may make the folder between the stat above
    // and this call.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

// Joins the key path below the root, with either slash as separator: root "/r/" and key "a\b/c"
// give "/r/a/b/c". An empty key path gives the root itself. On false, folder is left untouched.
bool RegistryKeyFile::resolveFolder(const utf8string& root, const utf8string& keyPath, utf8string& folder)
{
    if (root.empty())
        return false;
    std::string result = root.bytes();
    // Trailing slashes go so that the join adds exactly one, but the root "/" keeps its only
    // character.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    const std::string& path = keyPath.bytes();
    if (!path.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = path.find_first_of("\\/", start);
            const std::string component =
                path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // A leading dot is refused so that ".." cannot climb out of the root. Empty parts
            // refuse doubled, leading and trailing separators, and a NUL would cut the path short
            // at the system call.
            if (component.empty() || component[0] == '.' || component.find('\0') != std::string::npos)
                return false;
            if (result != "/")
                result += '/';
            result += component;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    folder = utf8string(std::move(result));
    return true;
}

// Replaces the values held with those of the folder's file. True means that a save may follow: the
// file was read, is missing (no values), or was refused and will be moved aside by save. False
// means that the file is there but could not be read, so the caller must not overwrite it.
bool RegistryKeyFile::load(const utf8string& folder, LoadFor purpose)
{
    m_values.clear();
    m_index.clear();
    m_refusedBecause.clear();
    m_unreadableLines = 0;
    m_unreadableSamples.clear();
    const utf8string file = folder + "/" + ValuesFileName;
    std::string bytes;
    FileOpenFailure failure = FileOpenFailure::None;
    const bool loaded = readRegularFile(file, MaxValuesFileBytes, bytes, &failure);
    // Taken at once, since later calls may change errno.
    const int error = loaded ? 0 : errno;
    if (loaded) {
        parse(bytes);
        if (m_unreadableLines > 0 && purpose == LoadFor::Reading) {
            // Bounded: a binary file read as text would fill the log with hundreds of lines.
            for (const utf8string& sample : m_unreadableSamples)
                debugLog("Registry", file + ": " + sample + " is no name=value line; it is dropped");
            // The count covers every bad line while the samples stop at ShownProblems, so the
            // difference is what the log has not shown.
            const int more = m_unreadableLines - m_unreadableSamples.size();
            if (more > 0)
                debugLog("Registry", file + ": " + countOf(more, "more line is", "more lines are") +
                                         " no name=value line; dropped too");
        }
        if (m_replacedLines > 0 && purpose == LoadFor::Reading) {
            for (const utf8string& sample : m_replacedSamples)
                debugLog("Registry", file + ": " + sample);
            const int more = m_replacedLines - m_replacedSamples.size();
            if (more > 0)
                debugLog("Registry", file + ": " + countOf(more, "more line is", "more lines are") +
                                         " set again by a later line; dropped too");
        }
        // This is done for either purpose, unlike the logging, because the next save would lose
        // the dropped lines. When both kinds of damage occur, this reason is the one kept.
        if (m_unreadableLines > 0)
            keepOriginalAside(countOf(m_unreadableLines, "line was", "lines were") + " no name=value line");
        if (m_replacedLines > 0)
            keepOriginalAside(countOf(m_replacedLines, "line was", "lines were") +
                              " set again by a later line");
        return true;
    }
    switch (failure) {
    case FileOpenFailure::Missing:
        return true;
    case FileOpenFailure::NotRegular:
    case FileOpenFailure::TooLarge:
        // The reason set here makes the next save move the refused file away before writing a new
        // one in its place.
        m_refusedBecause = describeFileOpenFailure(failure);
        debugLog("Registry", file + " refused (" + m_refusedBecause + "): its settings are not used");
        return true;
    default:
        debugLog("Registry",
                 file + " " + describeFileOpenFailure(failure, error) + ": it is kept and not written");
        return false;
    }
}

// Writes all values in one replacement of the file. The size is checked before anything on disk is
// touched. After a failure m_refusedBecause stays set, so the next attempt moves the original
// aside again.
bool RegistryKeyFile::save(const utf8string& folder)
{
    const utf8string file = folder + "/" + ValuesFileName;
    // Values grow when written back (a raw line break becomes an escape, "boolean:1" becomes
    // "boolean:true"): a file load would refuse is never written, or the settings it replaces
    // would be lost for nothing.
    const std::string bytes = serialize();
    if (bytes.size() > MaxValuesFileBytes) {
        debugLog("Registry", file + " not saved: its " + utf8string(std::to_string(bytes.size())) +
                                 " bytes would be more than such a file can be; the file there is kept");
        return false;
    }
    if (!makeFolders(folder.bytes())) {
        debugLog("Registry", file + " not saved: its folder cannot be made");
        return false;
    }
    // A folder just made is named to the start-up sweep only now that it exists: its lock is
    // then held before the first write into it (see sweepAtomicWriteFolder).
    sweepAtomicWriteFolder(folder);
    utf8string movedTo;
    // Older copies stay until the new file is in place: a save that fails puts this one back
    // and must have cost no other.
    if (!m_refusedBecause.empty() &&
        !moveFileAside(file, m_refusedBecause, &movedTo, MovedAsideCopies::KeepOlder))
        return false;
    int error = 0;
    if (!writeFileAtomically(file, bytes, 0600, &error)) {
        debugLog("Registry",
                 file + " not saved: it could not be written (" + describeWriteError(error) + ")");
        putMovedFileBack(movedTo, file);
        return false;
    }
    // Only now, with the new file in place, may the older copies go; the one just made stays.
    if (!movedTo.empty())
        removeOlderMovedAsideCopies(file, movedTo);
    // The file there is now this object's own output, so further saves replace it without moving
    // it aside.
    m_refusedBecause.clear();
    return true;
}

// Fills the values from the file's bytes and counts the lines that cannot be kept. A name set
// twice keeps its first position with its last text: a=1, b=2, a=3 gives a=3, then b=2.
void RegistryKeyFile::parse(const std::string& bytes)
{
    m_values.clear();
    m_index.clear();
    m_unreadableLines = 0;
    m_unreadableSamples.clear();
    m_replacedLines = 0;
    m_replacedSamples.clear();
    // The line each value was read from, by its position in m_values.
    std::vector<int> lineOf;
    // An upper bound, as a last line may lack its line break: "a=1\nb=2" has one break and two
    // lines.
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    m_index.reserve(lines);
    m_values.reserve(static_cast<int>(std::min<std::size_t>(lines, MaxValuesFileBytes)));
    std::string name;
    std::string text;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < bytes.size()) {
        ++lineNumber;
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        // When no break was found this passes the size and ends the loop. A file that ends in a
        // break yields no extra empty line.
        start = end + 1;
        // The writer escapes every carriage return, so a bare one came from an editor.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (parseLine(line, name, text)) {
            // The moved strings can be reused because parseLine clears both before filling them.
            utf8string key(std::move(name));
            const auto earlier = m_index.find(key);
            if (earlier != m_index.end()) {
                // Only an editor writes a name twice; the earlier value is lost at the next save.
                const Value& replaced = m_values[earlier->second];
                // The sample must be built before set below overwrites the earlier text that it
                // quotes.
                if (++m_replacedLines <= ShownProblems)
                    m_replacedSamples.pushBack(
                        utf8string("line " + std::to_string(lineOf[earlier->second]) + " sets " +
                                   quoteForLog(replaced.name.bytes()).bytes() + " to " +
                                   quoteForLog(replaced.text.bytes()).bytes() + ", which line " +
                                   std::to_string(lineNumber) + " sets again; it is dropped"));
                lineOf[earlier->second] = lineNumber;
            } else {
                // set appends a value in this same pass, so lineOf keeps one entry per value at
                // the same position.
                lineOf.push_back(lineNumber);
            }
            set(std::move(key), utf8string(std::move(text)));
        } else if (line.find_first_not_of(" \t") != std::string_view::npos) {
            // Blank lines are an editor's; anything else is damage worth a look.
            if (++m_unreadableLines <= ShownProblems)
                m_unreadableSamples.pushBack(utf8string("line " + std::to_string(lineNumber) + " ") +
                                             quoteForLog(line));
        }
    }
}

// Writes the values in the order they are held, one line each, so an unchanged set of values gives
// the same bytes every time.
std::string RegistryKeyFile::serialize() const
{
    std::string out;
    for (const Value& value : m_values) {
        appendEscaped(out, value.name.bytes(), true);
        out += '=';
        appendEscaped(out, value.text.bytes(), false);
        out += '\n';
    }
    return out;
}

// Null when the name is not held. The pointer leads into m_values, so use it before the values are
// next changed or loaded.
const utf8string* RegistryKeyFile::find(const utf8string& name) const
{
    const auto found = m_index.find(name);
    return found == m_index.end() ? nullptr : &m_values[found->second].text;
}

// A known name keeps its position and gets the new text; a new one goes to the end. m_index must
// always map each name to its position in m_values.
void RegistryKeyFile::set(utf8string name, utf8string text)
{
    const auto found = m_index.find(name);
    if (found != m_index.end()) {
        m_values[found->second].text = std::move(text);
        return;
    }
    // The size before the append is the new value's position, and the name is copied into the
    // index before the next line moves it away.
    m_index.emplace(name, m_values.size());
    m_values.pushBack(Value{std::move(name), std::move(text)});
}

// Drops the values the callback picks, keeps the order of the rest and returns how many went. The
// callback must not use this object, whose values are being moved out while it runs.
int RegistryKeyFile::removeIf(const std::function<bool(const Value&)>& drop)
{
    OvVector<Value> kept;
    kept.reserve(m_values.size());
    for (Value& value : m_values)
        if (!drop(value))
            kept.pushBack(std::move(value));
    const int removed = m_values.size() - kept.size();
    m_values = std::move(kept);
    // Positions shift when values go, so the index is rebuilt: without the first of a, b and c, b
    // moves from 1 to 0.
    m_index.clear();
    for (int i = 0; i < m_values.size(); ++i)
        m_index.emplace(m_values[i].name, i);
    return removed;
}

// A reason that is not empty is what tells save to move the file aside. The first one given stays,
// so a later cause does not hide it.
void RegistryKeyFile::keepOriginalAside(const utf8string& reason)
{
    if (m_refusedBecause.empty())
        m_refusedBecause = reason;
}

// Makes bytes from a file fit for one log line: quotes and backslashes are escaped, printable
// UTF-8 stays, and other bytes become hex, so a line break shows as \x0A. maxBytes limits the
// input bytes, not the longer output, and "..." after the closing quote marks a cut.
utf8string RegistryKeyFile::quoteForLog(std::string_view bytes, std::size_t maxBytes)
{
    std::string out = "\"";
    const std::size_t shown = std::min(bytes.size(), maxBytes);
    std::size_t i = 0;
    while (i < shown) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The view ends at the limit, so a character that the cut would split is shown as hex
        // bytes and not as half a character.
        const std::size_t length = utf8CharacterLength(bytes.substr(i, shown - i));
        if (length > 0) {
            out.append(bytes.data() + i, length);
            i += length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
        ++i;
    }
    out += '"';
    if (bytes.size() > shown)
        out += "...";
    return utf8string(std::move(out));
}

} // namespace Ovra
