// AbstractProperty: what every entry of a property tree has, its kind (comment, value,
// vector or node), the XML tag that typed it and its name.
#pragma once

#include "core/Interface.h"
#include "core/ToStringable.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {

class AbstractProperty : public BaseObject, public ToStringable
{
public:
    enum Kind
    {
        CommentKind = 1,
        ValueKind = 2,
        VectorKind = 3,
        NodeKind = 4,
    };

    AbstractProperty(int kind, const utf8string& typeName, const utf8string& name);
    ~AbstractProperty() override;

    virtual std::shared_ptr<AbstractProperty> clone() const = 0;
    // Copies kind, type name and name; the overrides copy the rest from an entry of their class.
    virtual void assign(const AbstractProperty& other);

    int getKind() const { return m_kind; }
    bool isComment() const { return m_kind == CommentKind; }
    // Empty for an untyped value.
    const utf8string& getTypeName() const { return m_typeName; }
    // May be empty.
    const utf8string& getName() const { return m_name; }

protected:
    int m_kind;
    utf8string m_typeName;
    utf8string m_name;
};

using PropertyPtr = std::shared_ptr<AbstractProperty>;

} // namespace Ovra
