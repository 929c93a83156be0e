// Typed XML property files of any bytes, and the nesting scan that guards the parser: what
// the parser builds is never deeper than the scan said.
#include "files/PropertyStore.h"
#include "files/XmlNesting.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

using namespace Ovra;

namespace {

int parsedDepth(const TiXmlNode& document)
{
    int deepest = 0;
    int depth = 1;
    const TiXmlNode* node = document.FirstChild();
    while (node != nullptr) {
        if (node->ToElement())
            deepest = std::max(deepest, depth);
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node != nullptr && node->NextSibling() == nullptr) {
            node = node->Parent();
            --depth;
            if (node == &document)
                node = nullptr;
        }
        if (node != nullptr)
            node = node->NextSibling();
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PropertyStore store{utf8string()};
    store.parse(text.c_str());
    PropertyStore copy{utf8string()};
    copy.assign(store);

    // The scan against the parser, on what the store would hand it.
    std::string padded(text.c_str());
    if (padded.size() > PropertyStore::MaxBytes)
        return 0;
    padded.append(16, '\0');
    const bool condense = size > 0 && (data[0] & 1) != 0;
    const XmlShape shape =
        scanXmlShape(padded.c_str(), {PropertyStore::MaxDepth, PropertyStore::MaxAttributes}, condense);
    if (shape.depth > PropertyStore::MaxDepth || shape.attributes > PropertyStore::MaxAttributes)
        return 0;
    TiXmlBase::SetCondenseWhiteSpace(condense);
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    TiXmlBase::SetCondenseWhiteSpace(true);
    if (parsedDepth(document) > shape.depth)
        __builtin_trap();
    return 0;
}
