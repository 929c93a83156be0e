// ShareLink: the share address from configuration, its opening and failure box, and the one-value
// message templates.
#include "frontend/ShareLink.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "core/DebugLog.h"
#include "core/MessageBoxCodes.h"
#include "core/MessageData.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "net/URL.h"
#include "platform/SystemInfo.h"
#include "platform/SystemServices.h"
#include "scene/SceneHost.h"
#include "window/GameWindow.h"

#include <memory>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

// Turns Lua globals into a share address, hands it to the system to open, and reports a failure as
// an application message. Reads go through luaGlobal and globalText into buildShareLink, whose
// result suits openShareLink; showShareFailure words the error with fillTemplate. Nothing is kept
// between calls: the Lua state and the application are looked up each time, and either may be
// absent.
LuaVar luaGlobal(const char* name)
{
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    return state ? state->getGlobal(name).toLuaVar() : LuaVar();
}

utf8string globalText(const char* name)
{
    const LuaVar value = luaGlobal(name);
    // A nil, boolean or table becomes empty text, so a missing global still yields a parameter,
    // with an empty value.
    return value.isString() || value.isNumber() ? value.toString() : utf8string();
}

utf8string getPartnerId()
{
    return "vantu";
}

utf8string buildShareLink(const utf8string& action, const utf8string& id)
{
    Ovra::URL url(globalText("facebookPostURL"));
    url.setParameter("ac", action);
    url.setParameter("id", id);
    const LuaVar languages = luaGlobal("languageId");
    // Only a table is indexed; a global of another type counts as having no entry.
    if (languages.isTable()) {
        const LuaVar language = languages[Ovra::getLanguage()].toLuaVar();
        if (!language.isNil())
            url.setParameter("g", language);
    }
    url.setParameter("game", globalText("onlineGameName"));
    url.setParameter("partner", getPartnerId());
    url.setParameter("mobredir", utf8string("0"));
    return url.toString();
}

bool openShareLink(const utf8string& address)
{
    // The callback may run after this function has returned, so it captures nothing from it.
    const int result =
        Ovra::shellOpen(Ovra::hostWindow(), address, utf8string(), utf8string(), [](const utf8string& why) {
            Ovra::debugLog("ShareLink", "the share did not go through: " + why);
            // Queued behind a delivery that runs (the click's), so the screen answers after it.
            if (Ovra::theApplication)
                Ovra::theApplication->send(Ovra::Message(
                    MsgShareResult, std::make_shared<Ovra::TemplateMessageData<utf8string>>(why)));
        });
    return Ovra::shellOpenSucceeded(result);
}

void showShareFailure(const utf8string& failure)
{
    const Ovra::DataManager* data =
        Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
    // Without a data manager the key itself is shown. "FACEBOOK_ERROR" has no placeholder, so the
    // failure's text is then left out of the box.
    const auto text = [data](const char* key) { return data ? data->getText(key) : utf8string(key); };
    Ovra::showHostMessageBox(fillTemplate(text("FACEBOOK_ERROR"), failure), text("FACEBOOK_ERROR_HEADER"),
                             Ovra::MessageBoxOk);
}

utf8string fillTemplate(const utf8string& text, const utf8string& value)
{
    // Going byte by byte is fine for UTF-8, since '%', 'd' and 's' never occur inside a multi-byte
    // character.
    const std::string& bytes = text.bytes();
    std::string out;
    bool filled = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // With the value "3", "%d of %s" gives "3 of %s" and "%%d" gives "%3". A '%' as the last
        // byte is copied, because the length is tested before the next byte is read.
        if (!filled && bytes[i] == '%' && i + 1 < bytes.size() &&
            (bytes[i + 1] == 'd' || bytes[i + 1] == 's')) {
            out += value.bytes();
            filled = true;
            // Skips the conversion letter; the inserted value is not scanned again.
            ++i;
        } else {
            out += bytes[i];
        }
    }
    return utf8string(out);
}

} // namespace Cuv
