// The product name test that every layer shares.
#include "world/ProductCatalog.h"

namespace Cuv {

Ovra::utf8string removeBracketedText(const Ovra::utf8string& text)
{
    Ovra::utf8string out = text;
    for (int open = out.findChar('['); open >= 0; open = out.findChar('[', open)) {
        const int close = out.findChar(']', open);
        out.erase(open, close < 0 ? out.length() - open : close - open + 1);
    }
    return out;
}

} // namespace Cuv
