// The user's folders under the XDG base-directory rules.
#pragma once

#include "core/utf8string.h"

namespace Ovra {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the home folder from
// the password database when $HOME is unset or relative); empty when no home can be found.
utf8string getXdgDataHome();
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty without a home.
utf8string getXdgConfigHome();

} // namespace Ovra
