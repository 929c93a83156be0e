// PropertyVector: an ordered list of property entries whose names need be neither present
// nor unique.
#pragma once

#include "core/AbstractProperty.h"
#include "core/OvVector.h"
#include "core/PropertyValue.h"

namespace Ovra {

class PropertyNode;

class PropertyVector : public AbstractProperty
{
public:
    explicit PropertyVector(const utf8string& name);
    ~PropertyVector() override;

    // A new vector with the same name and a clone of every child.
    PropertyPtr clone() const override;
    // Shares the other vector's children; other must be a vector.
    void assign(const AbstractProperty& other) override;

    // Appends; answers the child. A null child is refused.
    virtual PropertyPtr add(const PropertyPtr& child);
    virtual std::shared_ptr<PropertyVector> addVector(const utf8string& name);
    virtual std::shared_ptr<PropertyNode> addNode(const utf8string& name, const utf8string& typeName);
    virtual PropertyValuePtr addValue(PropertyValuePtr value);
    // An unnamed "Boolean" value, "true" or "false".
    virtual PropertyValuePtr addBoolean(bool value);
    virtual void clear();

    const OvVector<PropertyPtr>& getChildren() const { return m_children; }
    int size() const { return m_children.size(); }

private:
    OvVector<PropertyPtr> m_children;
};

using PropertyVectorPtr = std::shared_ptr<PropertyVector>;

} // namespace Ovra
