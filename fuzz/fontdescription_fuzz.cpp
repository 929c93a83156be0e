// Bitmap font descriptions of any bytes: reading the glyphs, spacing and kerning, then
// laying text out and measuring it.
#include "files/PropertyStore.h"
#include "render/BitmapFont.h"

#include <string>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PropertyStore store{utf8string()};
    if (!store.parse(text.c_str()))
        return 0;
    std::shared_ptr<PropertyNode> node = store.getNode("font");
    if (!node)
        return 0;
    BitmapFont font(*node, nullptr);
    const utf8string sample("AV Wa \xE2\x80\x9Cquoted\xE2\x80\x9D \xC3\xA9t\xC3\xA9 \xE2\x80\x94 #41 x");
    for (int metric = 0; metric < 3; ++metric)
        (void)font.measureText(sample, 1.5f, metric);
    TextLayout layout;
    font.layoutText(sample, layout, 0.f, 0, -1);
    font.layoutText(sample, layout, 2.f, 3, 5);
    return 0;
}
