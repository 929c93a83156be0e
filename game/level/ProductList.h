// ProductList: the products a level can make and the name tests the tray, orders and scripts
// use. "#" separates the components of a name, "." starts a suffix that component matching
// ignores, and "[...]" is a decoration that a failed test strips before trying once more.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <set>

namespace Cuv {

struct ProductName
{
    Ovra::utf8string name;
    // Whether the tray may finish it; the level's "productSettings" can say no.
    bool validForTray = true;
};

class ProductList
{
public:
    ProductList() = default;
    // The entries as given; callers keep them sorted by name.
    explicit ProductList(Ovra::OvVector<ProductName> entries) : m_entries(std::move(entries)) {}

    // Every candidate whose required components the available names all supply, sorted by
    // name in byte order. A candidate needs "#" + each piece of it split at "#" and then at
    // "-", cut at its first "."; an available name supplies "#" + each of its "#" pieces, cut
    // the same way. Equal requirements are met together.
    static ProductList offering(const Ovra::OvVector<Ovra::utf8string>& candidates,
                                const std::set<Ovra::utf8string>& available);
    // A table keyed by product name whose values hold a boolean "validForTray"; keys naming no
    // product and values without that boolean change nothing.
    void applySettings(const Ovra::LuaVar& settings);

    // An exact name (valid for the tray when required), else the same for the name without
    // its brackets.
    bool isValidProduct(const Ovra::utf8string& name, bool requireValidForTray) const;
    // Some longer product begins with the name.
    bool isValidProductStart(const Ovra::utf8string& name) const;
    // With anyContinuation: a start, or an exact name valid for the tray. Without: an exact
    // name whatever its flag, or a prefix that ends where a component or its suffix begins.
    bool isValidProductOrStart(const Ovra::utf8string& name, bool anyContinuation) const;
    // Some longer product continues the name with "#".
    bool isValidProductStartBeforeHash(const Ovra::utf8string& name) const;
    // Some product that begins with start holds text somewhere past its first character.
    bool productContainsAfterStart(const Ovra::utf8string& start, const Ovra::utf8string& text) const;
    // The entry of exactly that name; null when there is none.
    const ProductName* find(const Ovra::utf8string& name) const;

    const Ovra::OvVector<ProductName>& entries() const { return m_entries; }
    int size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

private:
    Ovra::OvVector<ProductName> m_entries;
};

} // namespace Cuv
