// Values and comments of a property tree.
#include "core/PropertyValue.h"

#include "core/Assert.h"

namespace Ovra {

// Implements the leaf entries of a property tree, values and comments alike, which differ in their
// kind and in how the makers fill type name and name. The makers and clone all end in this one
// constructor, so an entry is complete once made.
PropertyValue::PropertyValue(int kind, const utf8string& typeName, const utf8string& name,
                             const utf8string& text)
    : AbstractProperty(kind, typeName, name), m_value(text)
{}

PropertyValue::~PropertyValue() = default;

std::shared_ptr<PropertyValue> PropertyValue::makeValue(const utf8string& name, const utf8string& text,
                                                        bool untyped)
{
    return std::make_shared<PropertyValue>(ValueKind, untyped ? utf8string() : utf8string("String"), name,
                                           text);
}

std::shared_ptr<PropertyValue> PropertyValue::makeTyped(const utf8string& name, const utf8string& typeName,
                                                        const utf8string& text)
{
    return std::make_shared<PropertyValue>(ValueKind, typeName, name, text);
}

std::shared_ptr<PropertyValue> PropertyValue::makeComment(const utf8string& text)
{
    // The text is passed twice, as name and as text; a node therefore treats two comments of equal
    // text as the same name and keeps the later one.
    return std::make_shared<PropertyValue>(CommentKind, utf8string(), text, text);
}

PropertyPtr PropertyValue::clone() const
{
    return std::make_shared<PropertyValue>(m_kind, m_typeName, m_name, m_value);
}

void PropertyValue::assign(const AbstractProperty& other)
{
    // Happens before the class check, so a refused assign still changes the common part but not
    // the text.
    AbstractProperty::assign(other);
    const auto* value = dynamic_cast<const PropertyValue*>(&other);
    OVRA_ASSERT_OR_RETURN(value, "a value can only take the text of another value");
    m_value = value->m_value;
}

} // namespace Ovra
