// PropertyValue: a leaf of a property tree, one text with an optional type name, and the
// comment entry, whose text is also its name.
#pragma once

#include "core/AbstractProperty.h"

namespace Ovra {

class PropertyValue : public AbstractProperty
{
public:
    // Use the makers below; this is the one all of them share.
    PropertyValue(int kind, const utf8string& typeName, const utf8string& name, const utf8string& text);
    ~PropertyValue() override;

    // Untyped gives an empty type name, otherwise "String".
    static std::shared_ptr<PropertyValue> makeValue(const utf8string& name, const utf8string& text,
                                                    bool untyped);
    static std::shared_ptr<PropertyValue> makeTyped(const utf8string& name, const utf8string& typeName,
                                                    const utf8string& text);
    static std::shared_ptr<PropertyValue> makeComment(const utf8string& text);

    PropertyPtr clone() const override;
    // other must be a value too; otherwise only the common part is copied.
    void assign(const AbstractProperty& other) override;

    const utf8string& getValue() const { return m_value; }
    void setValue(const utf8string& text) { m_value = text; }
    bool isUntyped() const { return m_typeName.empty(); }

    // The value's text.
    utf8string toString() const override { return m_value; }

private:
    utf8string m_value;
};

using PropertyValuePtr = std::shared_ptr<PropertyValue>;

} // namespace Ovra
