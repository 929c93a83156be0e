// How deep the XML parser would nest on a text and how many attributes it would read on one
// element, found by a flat scan before the parser (which recurses once per element, as
// freeing its tree does, and checks each attribute against all before it) sees the text.
#pragma once

namespace Ovra {

struct XmlShape
{
    int depth = 0;      // elements inside one another, a top-level element counting 1
    int attributes = 0; // the most on one element
};

// The shape of what the property files' XML parser reads of the zero-terminated text,
// including what it reads before it gives up on a malformed text. The scan follows the
// parser's own reading (its entities, its UTF-8 steps, its end-tag rule, its white-space
// switch) and never answers less than the parser reaches; it stops early once either
// number passes its limit, answering a value above that limit.
XmlShape scanXmlShape(const char* text, XmlShape limits, bool condenseWhiteSpace);

} // namespace Ovra
