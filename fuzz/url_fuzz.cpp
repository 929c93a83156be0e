// Web addresses of any text: parsing, escaping and building them again.
#include "net/URL.h"

#include <string>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const utf8string text(reinterpret_cast<const char*>(data), size);
    URL url(text);
    url.setParameter("name", text);
    (void)url.toString();
    (void)URL::escape(text);
    URL again(url.toString());
    (void)again.toString();
    return 0;
}
