// libcurl's easy interface, opened the first time a request needs it. Linked to the program it
// would bring two dozen libraries (TLS, Kerberos, LDAP, ...) that the loader maps and relocates
// at every start, before the first frame, for requests that come later if at all.
#pragma once

#include <curl/curl.h>

namespace Ovra {

struct CurlLibrary
{
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    void (*easyCleanup)(CURL*);
};

// The library, opened and given its global set-up once (from any thread); null when it is not
// installed or lacks one of the functions, and a request then fails as any other failed request.
const CurlLibrary* curlLibrary();

} // namespace Ovra
