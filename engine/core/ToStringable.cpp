// Text forms of engine objects: the tidied class name and the address.
#include "core/ToStringable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string_view>

namespace Ovra {

utf8string tidyClassName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string_view name = (status == 0 && demangled) ? std::string_view(demangled.get()) : type.name();
    for (std::string_view prefix : {std::string_view("class "), std::string_view("Ovra::")}) {
        if (name.substr(0, prefix.size()) == prefix)
            name.remove_prefix(prefix.size());
    }
    return utf8string(std::string(name));
}

utf8string addressText(const void* address)
{
    char text[2 + 2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof text, "0x%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return utf8string(text);
}

utf8string ToStringable::className() const
{
    return tidyClassName(typeid(*this));
}

// The address is that of the complete object, so every base of it prints the same.
utf8string ToStringable::toString() const
{
    return className() + " " + addressText(dynamic_cast<const void*>(this)) + " ";
}

utf8string ToStringable::toShortString() const
{
    return className() + " " + addressText(dynamic_cast<const void*>(this));
}

} // namespace Ovra
