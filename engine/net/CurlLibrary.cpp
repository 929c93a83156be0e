// Opens libcurl by the names its builds are installed under and finds the functions the
// requests use.
#include "net/CurlLibrary.h"

#include "core/DebugLog.h"

#include <dlfcn.h>

#include <string>

namespace Ovra {

namespace {

// Every release since 2006 keeps the number 4 in the file's name; Debian installs the build on
// GnuTLS under a name of its own.
constexpr const char* kCurlFileNames[] = {"libcurl.so.4", "libcurl-gnutls.so.4"};

template <typename Function> bool findCurlFunction(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const CurlLibrary* openCurl()
{
    void* library = nullptr;
    std::string errors;
    for (const char* name : kCurlFileNames) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
        const char* error = dlerror();
        errors += std::string(errors.empty() ? "" : "; ") + (error ? error : name);
    }
    if (!library) {
        debugLog("URLConnection", "libcurl could not be opened: " + errors);
        return nullptr;
    }
    // Whatever happens below, the library stays loaded: unloading it would run the clean-up
    // of the libraries it brought, some of which do not expect it.
    CurlLibrary found;
    CURLcode (*globalInit)(long) = nullptr;
    if (!findCurlFunction(library, "curl_global_init", globalInit) ||
        !findCurlFunction(library, "curl_easy_init", found.easyInit) ||
        !findCurlFunction(library, "curl_easy_setopt", found.easySetopt) ||
        !findCurlFunction(library, "curl_easy_perform", found.easyPerform) ||
        !findCurlFunction(library, "curl_easy_cleanup", found.easyCleanup)) {
        debugLog("URLConnection", "libcurl lacks a function the requests use");
        return nullptr;
    }
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        debugLog("URLConnection", "libcurl's global set-up failed");
        return nullptr;
    }
    static const CurlLibrary curl = found;
    return &curl;
}

} // namespace

const CurlLibrary* curlLibrary()
{
    static const CurlLibrary* const library = openCurl();
    return library;
}

} // namespace Ovra
