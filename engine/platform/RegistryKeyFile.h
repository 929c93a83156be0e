// RegistryKeyFile: one key of the file-backed registry: a folder per key path below a root
// folder, holding the key's values in one file of escaped "name=text" lines that is always
// replaced whole (writeFileAtomically).
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"

#include <string>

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

    // The folder of a key path ('\' or '/' between components; empty for the root key itself)
    // below root. False when root is empty or a component is empty, starts with '.' (which
    // refuses "." and "..") or holds a NUL byte: no key path names anything outside the root.
    static bool resolveFolder(const utf8string& root, const utf8string& keyPath, utf8string& folder);

    // Reads the values file of a key folder. A missing file is an empty key; false only when the
    // file exists but cannot be read, and then the key is left empty.
    bool load(const utf8string& folder);
    // Writes the values file, creating the folders on the way (private to the user). The old
    // file stays whole unless the new one was completely written and synced.
    bool save(const utf8string& folder) const;

    // Lines without an unescaped '=' are skipped; a later line for a name replaces an earlier one.
    void parse(const std::string& bytes);
    std::string serialize() const;

    // Values in the order they were first set.
    const OvVector<Value>& getValues() const { return m_values; }
    // Null when the key has no value of that name.
    const utf8string* find(const utf8string& name) const;
    void set(const utf8string& name, const utf8string& text);

private:
    OvVector<Value> m_values;
};

} // namespace Ovra
