// Ordered lists of property entries.
#include "core/PropertyVector.h"

#include "core/Assert.h"
#include "core/PropertyNode.h"

namespace Ovra {

// Keeps child entries in the order they were added, without looking at their names. The typed add
// calls build an entry, pass it to add and answer it, so a caller can go on filling a nested
// vector or node. Copies come in two kinds: clone copies the children too, assign shares them.
PropertyVector::PropertyVector(const utf8string& name) : AbstractProperty(VectorKind, "Vector", name)
{}

PropertyVector::~PropertyVector() = default;

PropertyPtr PropertyVector::clone() const
{
    auto copy = std::make_shared<PropertyVector>(m_name);
    copy->m_children.reserve(m_children.size());
    for (const PropertyPtr& child : m_children)
        copy->add(child->clone());
    return copy;
}

void PropertyVector::assign(const AbstractProperty& other)
{
    // Comes before the class check, so the common part changes even when other is no vector.
    AbstractProperty::assign(other);
    const auto* vector = dynamic_cast<const PropertyVector*>(&other);
    OVRA_ASSERT_OR_RETURN(vector, "a vector can only take the children of another vector");
    // Copies pointers, so both vectors then hold the same child entries.
    if (vector != this)
        m_children = vector->m_children;
}

PropertyPtr PropertyVector::add(const PropertyPtr& child)
{
    OVRA_ASSERT_OR_RETURN(child, "no property to add", nullptr);
    m_children.pushBack(child);
    return child;
}

std::shared_ptr<PropertyVector> PropertyVector::addVector(const utf8string& name)
{
    auto vector = std::make_shared<PropertyVector>(name);
    add(vector);
    return vector;
}

std::shared_ptr<PropertyNode> PropertyVector::addNode(const utf8string& name, const utf8string& typeName)
{
    auto node = std::make_shared<PropertyNode>(name, typeName);
    add(node);
    return node;
}

PropertyValuePtr PropertyVector::addValue(PropertyValuePtr value)
{
    add(value);
    return value;
}

PropertyValuePtr PropertyVector::addBoolean(bool value)
{
    return addValue(PropertyValue::makeTyped(utf8string(), "Boolean", value ? "true" : "false"));
}

void PropertyVector::clear()
{
    m_children.clear();
}

} // namespace Ovra
