// ShareLink: the address a share button opens, what a share that did not go through says, and
// the one-value text templates of the share messages.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <cstdint>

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

// The share result among the application's messages: its data is the failure's text
// (TemplateMessageData<utf8string>); an empty text is a share that went through.
constexpr int32_t MsgShareResult = 2050;

// Opens the address in the browser. When it does not open (a refused address, no program to
// open it, or that program failing, maybe frames later) the window comes back from its
// minimize and the failure goes out as MsgShareResult. Answers whether the opening started.
bool openShareLink(const Ovra::utf8string& address);

// The share-failure box: the text "FACEBOOK_ERROR" with the failure's text, under
// "FACEBOOK_ERROR_HEADER", with OK.
void showShareFailure(const Ovra::utf8string& failure);

// A localised text with one value: its first %d or %s becomes the value and every other %
// stays as it is, so a stray conversion in a translation reads nothing that is not there.
Ovra::utf8string fillTemplate(const Ovra::utf8string& text, const Ovra::utf8string& value);

} // namespace Cuv
