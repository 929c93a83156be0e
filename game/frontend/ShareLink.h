// ShareLink: the address a share button opens, and the one-value text templates of the share
// messages.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

namespace Cuv {

// The Lua global of that name in the application's state; nil without a state.
Ovra::LuaVar luaGlobal(const char* name);
// The global as text when it is a string or a number, else empty.
Ovra::utf8string globalText(const char* name);

// The partner the share links name.
Ovra::utf8string getPartnerId();

// The Lua global "facebookPostURL" with "ac", "id", "g" (the "languageId" entry of the current
// language, left out when there is none), "game", "partner" and "mobredir", in this order.
Ovra::utf8string buildShareLink(const Ovra::utf8string& action, const Ovra::utf8string& id);

// Opens the address in the browser; a refused address opens nothing and is logged. Answers
// whether it was opened.
bool openShareLink(const Ovra::utf8string& address);

// A localised text with one value: its first %d or %s becomes the value and every other %
// stays as it is, so a stray conversion in a translation reads nothing that is not there.
Ovra::utf8string fillTemplate(const Ovra::utf8string& text, const Ovra::utf8string& value);

} // namespace Cuv
