// Opens libcurl by its stable library name and finds the functions the requests use.
#include "net/CurlLibrary.h"

#include "core/DebugLog.h"

#include <dlfcn.h>

namespace Ovra {

namespace {

template <typename Function> bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const CurlLibrary* openCurl()
{
    // Version 4 is the library's interface since 2006; any later one answers to the name.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        debugLog("URLConnection", std::string("libcurl could not be opened: ") + (error ? error : "?"));
        return nullptr;
    }
    static CurlLibrary curl;
    CURLcode (*globalInit)(long) = nullptr;
    if (!find(library, "curl_global_init", globalInit) || !find(library, "curl_easy_init", curl.easyInit) ||
        !find(library, "curl_easy_setopt", curl.easySetopt) ||
        !find(library, "curl_easy_perform", curl.easyPerform) ||
        !find(library, "curl_easy_cleanup", curl.easyCleanup)) {
        debugLog("URLConnection", "libcurl lacks a function the requests use");
        dlclose(library);
        return nullptr;
    }
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        debugLog("URLConnection", "libcurl's global set-up failed");
        return nullptr;
    }
    // Stays open to the end: its global state lives as long as the program.
    return &curl;
}

} // namespace

const CurlLibrary* curlLibrary()
{
    static const CurlLibrary* const library = openCurl();
    return library;
}

} // namespace Ovra
