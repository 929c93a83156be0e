// libcurl's easy interface, opened the first time a request needs it. Linked to the program it
// would bring two dozen libraries (TLS, Kerberos, LDAP, ...) that the loader maps and relocates
// at every start, before the first frame, for requests that come later if at all.
#pragma once

#include <curl/curl.h>

namespace Ovra {

struct CurlLibrary
{
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
};

// The library, opened and given its global set-up once (from any thread); null when it is not
// installed, lacks one of the functions or fails its global set-up. A request then fails as any
// other failed request does.
const CurlLibrary* curlLibrary();

} // namespace Ovra
