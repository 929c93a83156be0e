// The registry store: flat Lua tables of settings and single texts kept as typed texts
// ("boolean:", "number:", "string:") in key files below two roots, the read-only machine
// layer (/etc/xdg) and the user's layer ($XDG_CONFIG_HOME), which is the one written.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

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

// Writes every boolean, number and string entry of the table under the user's key path (the
// whole path is the key), except the entries the table's 'volatile' table marks true; the
// 'volatile' table itself is stored as an empty text. Numbers keep their full precision.
// Values of the key that the table does not write stay; the key file is replaced in one step.
// False, with a log line, when nothing was written: the key file could not be read or
// written, or would be larger than the reader takes (the file there is then kept as it is).
bool saveTableToRegistry(const LuaVar& table, const utf8string& path);
// Reads every typed value of the root's key into the table (a nil handle becomes a new table):
// "boolean:" is true unless followed by exactly "false", "number:" is 0 when it does not parse,
// "string:" is the text; other values are ignored and entries the key lacks are left alone.
void loadTableFromRegistry(LuaVar& table, const utf8string& path, RegistryRoot root);

} // namespace Ovra
