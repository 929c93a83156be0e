// ProductList: which icons a level's ingredients can make, and the product-name tests.
// Lengths and positions count code points; "begins with" is a first occurrence at 0.
#include "level/ProductList.h"

#include "level/CuvLevel.h"
#include "lua/LuaTableRef.h"

#include <algorithm>

namespace Cuv {

using Ovra::utf8string;

namespace {

constexpr uint32_t kHash = '#';
constexpr uint32_t kDot = '.';
constexpr uint32_t kBracket = '[';

bool beginsWith(const utf8string& text, const utf8string& start)
{
    return text.find(start) == 0;
}

// "#" + piece, without the suffix from its first ".".
utf8string component(const utf8string& piece)
{
    utf8string out = "#" + piece;
    const int dot = out.findChar(kDot);
    return dot < 0 ? out : out.substr(0, dot);
}

} // namespace

ProductList ProductList::offering(const Ovra::OvVector<utf8string>& candidates,
                                  const std::set<utf8string>& available)
{
    Ovra::OvVector<ProductName> offered;
    for (const utf8string& candidate : candidates) {
        Ovra::OvVector<utf8string> required;
        for (const utf8string& part : candidate.split("#", false))
            for (const utf8string& piece : part.split("-", false))
                required.pushBack(component(piece));
        // Checked after each supplied piece, so an icon needing nothing (the name "") is
        // offered by the first piece any available name has.
        bool met = false;
        for (auto name = available.begin(); name != available.end() && !met; ++name) {
            for (const utf8string& piece : name->split("#", false)) {
                const utf8string supplied = component(piece);
                required.removeAllValues(supplied);
                if (required.empty()) {
                    met = true;
                    break;
                }
            }
        }
        if (met)
            offered.pushBack({candidate, true});
    }
    std::stable_sort(offered.begin(), offered.end(),
                     [](const ProductName& a, const ProductName& b) { return a.name < b.name; });
    return ProductList(std::move(offered));
}

void ProductList::applySettings(const Ovra::LuaVar& settings)
{
    if (!settings.isTable())
        return;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const Ovra::LuaVar key = it.key();
        if (!key.isString() && !key.isNumber())
            continue;
        const Ovra::LuaVar value = it.value();
        const Ovra::LuaVar flag =
            value.isTable() ? Ovra::LuaTableRef(value, "validForTray").toLuaVar() : Ovra::LuaVar();
        if (!flag.isBoolean())
            continue;
        for (ProductName& entry : m_entries)
            if (entry.name == key.toString()) {
                entry.validForTray = flag.toBool();
                break;
            }
    }
}

const ProductName* ProductList::find(const utf8string& name) const
{
    for (const ProductName& entry : m_entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool ProductList::isValidProduct(const utf8string& name, bool requireValidForTray) const
{
    const auto valid = [&](const utf8string& wanted) {
        const ProductName* entry = find(wanted);
        return entry && (!requireValidForTray || entry->validForTray);
    };
    // The retry runs whether or not the name has brackets; without any it asks the same again.
    return valid(name) || valid(removeBracketedText(name));
}

bool ProductList::isValidProductStart(const utf8string& name) const
{
    if (name.empty())
        return false;
    const int length = name.length();
    for (const ProductName& entry : m_entries)
        if (entry.name.length() > length && beginsWith(entry.name, name))
            return true;
    return name.containsCodePoint(kBracket) && isValidProductStart(removeBracketedText(name));
}

bool ProductList::isValidProductOrStart(const utf8string& name, bool anyContinuation) const
{
    if (anyContinuation)
        return isValidProductStart(name) || isValidProduct(name, true);
    if (name.empty())
        return false;
    // Byte for byte: a prefix in bytes is one in code points, and the boundary marks are
    // single bytes. The tray asks this for every queued ingredient it projects.
    const std::string& prefix = name.bytes();
    for (const ProductName& entry : m_entries) {
        const std::string& full = entry.name.bytes();
        if (full.size() < prefix.size() || full.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (full.size() == prefix.size())
            return true;
        const char next = full[prefix.size()];
        if (next == static_cast<char>(kHash) || next == static_cast<char>(kDot))
            return true;
    }
    return name.containsCodePoint(kBracket) && isValidProductOrStart(removeBracketedText(name), false);
}

bool ProductList::isValidProductStartBeforeHash(const utf8string& name) const
{
    const int length = name.length();
    for (const ProductName& entry : m_entries)
        if (entry.name.length() > length && beginsWith(entry.name, name) && entry.name.at(length) == kHash)
            return true;
    return name.containsCodePoint(kBracket) && isValidProductStartBeforeHash(removeBracketedText(name));
}

bool ProductList::productContainsAfterStart(const utf8string& start, const utf8string& text) const
{
    for (const ProductName& entry : m_entries)
        if (!entry.name.empty() && beginsWith(entry.name, start) && entry.name.find(text) > 0)
            return true;
    return start.containsCodePoint(kBracket) && productContainsAfterStart(removeBracketedText(start), text);
}

} // namespace Cuv
