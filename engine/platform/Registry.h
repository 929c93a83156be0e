// The registry store: flat Lua tables of settings and single texts kept as typed texts
// ("boolean:", "number:", "string:") in key files below two roots, the read-only machine
// layer (/etc/xdg) and the user's layer ($XDG_CONFIG_HOME), which is the one written.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <span>

namespace Ovra {

enum class RegistryRoot
{
    LocalMachine, // read only
    CurrentUser,
};

// Where a root's keys live. An empty folder restores the default: /etc/xdg for the machine,
// the XDG configuration folder for the user.
void setRegistryRootFolder(RegistryRoot root, const utf8string& folder);
// The folder in use now; empty when the user has no home folder.
utf8string getRegistryRootFolder(RegistryRoot root);

// "Software\Quorvane\Games\" followed by the path as it is.
utf8string makeRegistryPath(const utf8string& path);
// Splits "a/b/name" (or "a\b\name") in place into the key path "a\b" and the value name
// "name"; one trailing separator is dropped first; without a separator the whole path is the
// value name and the key path is empty. An empty path changes nothing.
void splitRegistryPath(utf8string& path, utf8string& valueName);

// One text under the value named by the path's last part. The machine root is never written.
bool writeRegistryString(const utf8string& value, RegistryRoot root, const utf8string& path);
// The text written by writeRegistryString; empty on any failure.
utf8string readRegistryString(RegistryRoot root, const utf8string& path);

enum class RegistryType
{
    Boolean,
    Number,
    String,
};

// What one named entry of a table kept in the registry must be, for the owner of the table
// (the game's settings know each of theirs). A number outside low..high is held to it; a value
// of another type (a text that is a number whole counts as that number), a NaN, or a stored
// text not in its type's written form ("boolean:maybe", "number:abc") gives way to the
// fallback: the value the table held before (when that fits the rule), else the preset.
struct RegistryRule
{
    const char* name;
    RegistryType type;
    double low = 0;
    double high = 0;
    // A number, or a boolean (true unless 0); a string's fallback is always "".
    double preset = 0;
};
using RegistryRules = std::span<const RegistryRule>;

// Writes every boolean, number and string entry of the table under the user's key path (the
// whole path is the key), except the entries the table's 'volatile' table marks true; the
// 'volatile' table itself is stored as an empty text. Numbers keep their full precision.
// Values of the key that the table does not write stay, unless loadTableFromRegistry could not
// take them as they are stored: those are dropped, and the file there is moved aside first
// (MoveAside), so that what the player had is kept and the new file reads cleanly. The table's
// own entries are written as they are: hold them to the rules first (holdTableToRules). When
// the file would be larger than the reader takes, the values the table's owner did not set in
// this run are dropped from the key and from the table, logged, and the file there is moved
// aside first: the values of the key the table does not write, and, with asRead (a copy of
// the table as the owner read it), the entries of no rule that still hold what they held
// there. The key file is replaced in one step. False, with a log line, when nothing was
// written: the key file could not be read or written, or the owner's own values alone would be
// larger than the reader takes (the file there is then kept as it is).
bool saveTableToRegistry(const LuaVar& table, const utf8string& path, RegistryRules rules = {},
                         const LuaVar* asRead = nullptr);
// Reads every typed value of the root's key into the table (a nil handle becomes a new table):
// "boolean:" is true unless followed by exactly "false", "number:" is the number its text
// starts with (0 when none), "string:" is the text; an entry with a rule is then held to it.
// Untyped values are ignored, as is a typed value for an entry that holds a table (the
// volatile marks); entries the key lacks are left alone. Every value not taken as stored (not
// in the writer's form: "boolean:maybe", "number:2kg", an untyped text; or held to its rule)
// is logged with the file, its name, the text stored (escaped) and what it became; values
// without a rule only for the first few, then their count. True when there was such a value
// or a line of the file was dropped: the key's next save writes the values mended and keeps
// the original aside.
bool loadTableFromRegistry(LuaVar& table, const utf8string& path, RegistryRoot root,
                           RegistryRules rules = {});
// Holds the table's entries to their rules (a script may have set anything), logging each
// change with what was set and what it became. True when something changed.
bool holdTableToRules(LuaVar& table, RegistryRules rules);

} // namespace Ovra
