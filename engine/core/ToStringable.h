// ToStringable: an object's text form, for logs and for the Lua "__tostring".
#pragma once

#include "core/utf8string.h"

#include <typeinfo>

namespace Ovra {

class ToStringable
{
public:
    virtual ~ToStringable() = default;

    // "<class> <address> "; subclasses append their own details.
    virtual utf8string toString() const;
    // "<class> <address>", no trailing blank.
    virtual utf8string toShortString() const;

protected:
    // The tidied run-time class name of this object ("Sprite", not "Ovra::Sprite").
    utf8string className() const;
};

// The run-time type name demangled, with a leading "class " and the engine's
// namespace prefix removed.
utf8string tidyClassName(const std::type_info& type);

// "0x" followed by the address in upper-case hexadecimal, all digits of a pointer.
utf8string addressText(const void* address);

} // namespace Ovra
