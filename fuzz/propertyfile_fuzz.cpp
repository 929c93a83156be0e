// Typed XML property files of any bytes.
#include "files/PropertyStore.h"

#include <string>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PropertyStore store{utf8string()};
    store.parse(text.c_str());
    PropertyStore copy{utf8string()};
    copy.assign(store);
    return 0;
}
