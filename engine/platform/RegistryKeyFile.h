// RegistryKeyFile: one key of the file-backed registry: a folder per key path below a root
// folder, holding the key's values in one file of escaped "name=text" lines that is always
// replaced whole (writeFileAtomically).
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Ovra {

class RegistryKeyFile
{
public:
    struct Value
    {
        utf8string name;
        utf8string text;
    };

    // The values file inside a key's folder. Names starting with '.' belong to the store, so no
    // key can be named like the file or its temporary copies.
    static constexpr const char* ValuesFileName = ".values";
    // A key holds a handful of short texts; a values file larger than this is refused unread
    // (a link to a device or a runaway file must not hold up the start), and the key is empty.
    static constexpr std::size_t MaxValuesFileBytes = 4u << 20;

    // The folder of a key path ('\' or '/' between components; empty for the root key itself)
    // below root. False when root is empty or a component is empty, starts with '.' (which
    // refuses "." and "..") or holds a NUL byte: no key path names anything outside the root.
    static bool resolveFolder(const utf8string& root, const utf8string& keyPath, utf8string& folder);

    // A damaged file (a binary one has hundreds of lines) shows this many of its lines in the
    // log, then how many more there were.
    static constexpr int ShownProblems = 3;

    enum class LoadFor
    {
        Reading,
        // Lines that are no value are not logged: the save that follows says how many there
        // were when it moves the file aside, and the reading before it named them already.
        Rewriting,
    };

    // Reads the values file of a key folder. A missing file is an empty key. A file that is not
    // a regular file or is too large is refused with a log line: the key is empty and the next
    // save moves the file aside first. Lines that are no "name=text" line, and lines whose name
    // a later line sets again, are logged (the first ShownProblems of each, escaped, then their
    // count) and left out, and the next save moves the file aside first too. False only when
    // the file exists but cannot be read; the key is then empty and must not be saved over it.
    bool load(const utf8string& folder, LoadFor purpose = LoadFor::Reading);
    // Writes the values file, creating the folders on the way (private to the user). The old
    // file stays whole unless the new one was completely written and synced; a file refused by
    // load, or one some of whose lines were dropped (keepOriginalAside), is moved aside first
    // (and put back when the new one cannot be written), and nothing is written when that fails.
    // Values that would make a file load refuses (larger than MaxValuesFileBytes) are not
    // written at all. False, with a log line, when nothing was written.
    bool save(const utf8string& folder);

    // Lines without an unescaped '=' are skipped (and counted, unless blank); a later line for a
    // name replaces an earlier one (which is counted too: the writer writes each name once).
    void parse(const std::string& bytes);
    // The lines the last parse skipped that were not blank.
    int getUnreadableLineCount() const { return m_unreadableLines; }
    // The lines the last parse dropped because a later line set their name again.
    int getReplacedLineCount() const { return m_replacedLines; }
    std::string serialize() const;

    // Values in the order they were first set.
    const OvVector<Value>& getValues() const { return m_values; }
    // Null when the key has no value of that name.
    const utf8string* find(const utf8string& name) const;
    void set(utf8string name, utf8string text);
    // Drops every value drop answers true for, in one pass; answers how many went.
    int removeIf(const std::function<bool(const Value&)>& drop);
    // Makes the next save move the file there aside before writing (logging the reason): the
    // caller dropped or changed values it could not use, and the original is kept.
    void keepOriginalAside(const utf8string& reason);

    // Bytes as a log line can show them, in double quotes: printable ASCII and whole UTF-8
    // characters as they are, '\\' and '"' escaped, any other byte as \xNN (a binary file's bytes
    // never reach the log); past maxBytes of input, "..." ends it.
    static utf8string quoteForLog(std::string_view bytes, std::size_t maxBytes = 48);

private:
    OvVector<Value> m_values;
    // Position of each name in m_values, so a file of many lines reads in linear time.
    std::unordered_map<utf8string, int> m_index;
    // Why the next save moves the file there aside first (load refused it, or values were
    // dropped or changed); empty when it does not.
    utf8string m_refusedBecause;
    int m_unreadableLines = 0;
    // The first ShownProblems of those lines, with their line numbers, as quoteForLog shows them.
    OvVector<utf8string> m_unreadableSamples;
    int m_replacedLines = 0;
    // The same for the lines a later line replaced, naming that line.
    OvVector<utf8string> m_replacedSamples;
};

} // namespace Ovra
