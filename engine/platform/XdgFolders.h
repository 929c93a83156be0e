// The user's folders under the XDG base-directory rules.
#pragma once

#include "core/utf8string.h"

#include <optional>

namespace Ovra {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the home folder from
// the password database when $HOME is unset or relative); empty when no home can be found.
utf8string getXdgDataHome();
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty without a home.
utf8string getXdgConfigHome();

// Tests stand in for the password database's home folder of this user (empty: it has none),
// so a user without a home can be tried without asking the real one; nullopt asks it again.
void setPasswordDatabaseHomeOverride(std::optional<utf8string> home);

} // namespace Ovra
