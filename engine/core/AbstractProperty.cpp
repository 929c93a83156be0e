// The common part of every property-tree entry.
#include "core/AbstractProperty.h"

namespace Ovra {

AbstractProperty::AbstractProperty(int kind, const utf8string& typeName, const utf8string& name)
    : m_kind(kind), m_typeName(typeName), m_name(name)
{}

AbstractProperty::~AbstractProperty() = default;

void AbstractProperty::assign(const AbstractProperty& other)
{
    m_kind = other.m_kind;
    m_typeName = other.m_typeName;
    m_name = other.m_name;
}

} // namespace Ovra
