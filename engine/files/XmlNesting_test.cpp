// The nesting scan against the XML parser itself: on texts that hide markup where the parser
// reads none (attribute values, comments, character data, numeric references, UTF-8 steps)
// the scan must reach at least the depth of the tree the parser builds.
#include "files/XmlNesting.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace Ovra {
namespace {

// Depth of the tree the parser builds, walked without recursion; a failed parse keeps what it
// had read, and that is what it recursed through.
int parsedDepth(const std::string& text, bool condense)
{
    std::string padded = text;
    padded.append(16, '\0');
    TiXmlBase::SetCondenseWhiteSpace(condense);
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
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
    TiXmlBase::SetCondenseWhiteSpace(true);
    return deepest;
}

int scannedDepth(const std::string& text, bool condense)
{
    std::string padded = text;
    padded.append(16, '\0');
    return scanXmlShape(padded.c_str(), {1000, 1000}, condense).depth;
}

struct Case
{
    const char* what;
    std::string text;
    int depth;
};

TEST(XmlNesting, FollowsTheParserThroughMarkupThatHidesTags)
{
    const Case cases[] = {
        {"empty", "", 0},
        {"flat", "<root><a/><b></b></root>", 2},
        {"nested", "<a><b><c/></b></a>", 3},
        {"end tag with blanks", "<a><b></b ></a><c/>", 2},
        {"end tag of another name stops the parse", "<a><b></a><c><d><e/></d></c></b></a>", 2},
        {"end tag longer than the name stops the parse", "<a><b></bb><c><d/></c></b></a>", 2},
        {"attribute value holding an end tag", "<a x='</a>'><b><c/></b></a>", 3},
        {"unquoted value", "<a x=1><b/></a>", 2},
        {"quote inside an unquoted value stops the parse", "<a x=1'><b><c/></b></a>", 1},
        {"comment holding tags", "<a><!-- </a> --><b><c/></b></a>", 3},
        {"character data holding tags", "<a><![CDATA[</a>]]><b><c/></b></a>", 3},
        {"declaration value holding tags", "<?xml version='</a>'?><a><b/></a>", 2},
        {"declaration inside an element", "<a><?xml version='1'?><b/></a>", 2},
        {"unknown markup up to '>'", "<a><!DOCTYPE </a> ><b/></a>", 2},
        {"processing instruction", "<a><?pi </a> ?><b/></a>", 2},
        {"stray '<' up to '>'", "<a>< 1 </a><b/>", 2},
        {"hex reference swallowing tags", "<a>&#x</a><b><c>x1;<d/></c></b></a>", 2},
        {"decimal reference swallowing tags", "<a>&#</a>#5;<b><c/></b></a>", 3},
        {"bad reference stops the parse", "<a>&#xg;<b><c/></b></a>", 1},
        {"reference in an attribute value", "<a x='&#x'>x1;'><b/></a>", 2},
        {"repeated attribute stops the parse", "<a x='1' x='2'><b/></a>", 1},
        {"UTF-8 lead byte swallowing an end tag", "<?xml version='1.0'?><a>\xE0</a><b/></a>", 2},
        {"byte-order mark sets UTF-8", "\xEF\xBB\xBF<a>\xE0</a><b/></a>", 2},
        {"lead byte without declaration steps one byte", "<a>\xE0</a><b/>", 1},
        {"lead byte at the very end", "<a><b>\xF0", 2},
        {"element name past ASCII", "<a><\xC4\x80><b/></\xC4\x80></a>", 3},
        {"underscore name", "<_><_/></_>", 2},
        {"text after the last element", "<a/>tail<b><c/></b>", 1},
    };
    for (const Case& c : cases) {
        for (bool condense : {true, false}) {
            const int parsed = parsedDepth(c.text, condense);
            const int scanned = scannedDepth(c.text, condense);
            EXPECT_EQ(parsed, c.depth) << c.what << " (the parser's own depth)";
            EXPECT_EQ(scanned, c.depth) << c.what << ", condense " << condense;
        }
    }
}

TEST(XmlNesting, AnEncodingDeclarationIsReadBothWays)
{
    // Latin-1 reads the lead byte as one character, so "</a>" closes the first element;
    // UTF-8 takes it as the start of three and "<b>" goes inside. The scan answers the deeper
    // of the two readings.
    const std::string text = "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE0</a><b><c/></b></a>";
    EXPECT_EQ(parsedDepth(text, true), 2);
    EXPECT_EQ(scannedDepth(text, true), 3);
}

TEST(XmlNesting, StopsOncePastTheLimits)
{
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    deep.append(16, '\0');
    const XmlShape shape = scanXmlShape(deep.c_str(), {256, 256}, true);
    EXPECT_EQ(shape.depth, 257);

    std::string wide = "<a";
    for (int i = 0; i < 300; ++i)
        wide += " n" + std::to_string(i) + "='v'";
    wide += "/>";
    wide.append(16, '\0');
    EXPECT_EQ(scanXmlShape(wide.c_str(), {256, 256}, true).attributes, 257);
    EXPECT_EQ(scanXmlShape(wide.c_str(), {256, 1000}, true).attributes, 300);
}

} // namespace
} // namespace Ovra
