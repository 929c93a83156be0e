// iProductCatalog: the products the game level can make, with their name tests and icons, as
// the tray, the orders and their balloons ask about them. The game level hands it out through
// Level::getProductCatalog; a plain level makes nothing, so every test fails there and no
// icon is found.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {
class Image;
} // namespace Ovra

namespace Cuv {

class iProductCatalog
{
public:
    virtual ~iProductCatalog() = default;

    // The name tests of the level's product list (ProductList).
    virtual bool isValidProduct(const Ovra::utf8string& name, bool requireValidForTray) const = 0;
    virtual bool isValidProductStart(const Ovra::utf8string& name) const = 0;
    virtual bool isValidProductOrStart(const Ovra::utf8string& name, bool anyContinuation) const = 0;
    virtual bool isValidProductStartBeforeHash(const Ovra::utf8string& name) const = 0;
    virtual bool productContainsAfterStart(const Ovra::utf8string& start,
                                           const Ovra::utf8string& text) const = 0;
    // "product" + name for a product of this level (exact name), else "icon" + name.
    virtual Ovra::utf8string productIconName(const Ovra::utf8string& name) const = 0;
    // The product's icon from the icon section, else its "icon" image when the resource index
    // has one; empty otherwise.
    virtual std::shared_ptr<Ovra::Image> productIconImage(const Ovra::utf8string& name) const = 0;
    // Whether the icon section holds an image of that name.
    virtual bool hasIconImage(const Ovra::utf8string& name) const = 0;
    // The products the shift's running event asks for; none outside events.
    virtual Ovra::OvVector<Ovra::utf8string> eventProductNames() const = 0;
};

// The text with every bracketed part "[...]" taken out, by code point; an unclosed "[" takes
// the rest of the text with it. Product names compare this way.
Ovra::utf8string removeBracketedText(const Ovra::utf8string& text);

} // namespace Cuv
