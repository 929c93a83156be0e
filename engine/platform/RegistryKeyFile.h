// RegistryKeyFile: one key of the file-backed registry: a folder per key path below a root
// folder, holding the key's values in one file of escaped "name=text" lines that is always
// replaced whole (writeFileAtomically).
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"

#include <cstddef>
#include <string>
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

    // Reads the values file of a key folder. A missing file is an empty key. A file that is not
    // a regular file or is too large is refused with a log line: the key is empty and the next
    // save moves the file aside first. False only when the file exists but cannot be read; the
    // key is then empty and must not be saved over it.
    bool load(const utf8string& folder);
    // Writes the values file, creating the folders on the way (private to the user). The old
    // file stays whole unless the new one was completely written and synced; a file refused by
    // load is moved aside first (and put back when the new one cannot be written), and nothing
    // is written when that fails. Values that would make a file load refuses (larger than
    // MaxValuesFileBytes) are not written at all. False, with a log line, when nothing was
    // written.
    bool save(const utf8string& folder);

    // Lines without an unescaped '=' are skipped; a later line for a name replaces an earlier one.
    void parse(const std::string& bytes);
    std::string serialize() const;

    // Values in the order they were first set.
    const OvVector<Value>& getValues() const { return m_values; }
    // Null when the key has no value of that name.
    const utf8string* find(const utf8string& name) const;
    void set(utf8string name, utf8string text);

private:
    OvVector<Value> m_values;
    // Position of each name in m_values, so a file of many lines reads in linear time.
    std::unordered_map<utf8string, int> m_index;
    // Why load refused the file there; empty when it did not.
    utf8string m_refusedBecause;
};

} // namespace Ovra
