// PropertyNode: a record of property entries in which every non-empty name occurs once, with
// lookups by name and its rendering into an XML element tree.
#pragma once

#include "core/AbstractProperty.h"
#include "core/OvVector.h"
#include "core/PropertyValue.h"
#include "core/PropertyVector.h"

class TiXmlElement;
class TiXmlNode;

namespace Ovra {

class PropertyNode : public AbstractProperty
{
public:
    PropertyNode(const utf8string& name, const utf8string& typeName);
    ~PropertyNode() override;

    // Deep copy: every child cloned and added.
    PropertyPtr clone() const override;
    // Shares the other node's children; other must be a node.
    void assign(const AbstractProperty& other) override;

    // A named child first replaces the child of that name; answers the child. Null is refused.
    virtual PropertyPtr add(const PropertyPtr& child);
    virtual std::shared_ptr<PropertyVector> addVector(const utf8string& name);
    virtual std::shared_ptr<PropertyNode> addNode(const utf8string& name, const utf8string& typeName);
    virtual PropertyValuePtr addValue(PropertyValuePtr value);
    // "true" or "false", typed "Boolean" unless untyped.
    virtual PropertyValuePtr addBoolean(const utf8string& name, bool value, bool untyped);
    // As add for each in order, in time that grows with the count, not its square: each name
    // keeps its last child, in the place that child was added. Null children are skipped.
    void addAll(const OvVector<PropertyPtr>& children);
    // Drops the first child with exactly that name, if any.
    virtual void remove(const utf8string& name);
    virtual std::shared_ptr<PropertyNode> addUnnamedNode(const utf8string& typeName);
    virtual std::shared_ptr<PropertyVector> addUnnamedVector();
    virtual void clear();

    // Renders entry under parent; insideNode tells that parent stands for a node, whose untyped
    // named values become attributes. Here a named value becomes an element named after it and
    // comments are not rendered; children are rendered through this same function.
    virtual void writeXml(const AbstractProperty& entry, TiXmlNode* parent, bool insideNode);
    // Sets the element's "id" to the entry's name when it has one.
    virtual void writeId(const AbstractProperty& entry, TiXmlElement* element);

    // Lookups compare names byte for byte and take the first match; empty when nothing matches
    // or the child is of another class (a store counts as a node).
    PropertyPtr findProperty(const utf8string& name) const;
    bool hasProperty(const utf8string& name) const { return findProperty(name) != nullptr; }
    PropertyValuePtr getValue(const utf8string& name) const;
    std::shared_ptr<PropertyNode> getNode(const utf8string& name) const;
    std::shared_ptr<PropertyVector> getVector(const utf8string& name) const;

    const OvVector<PropertyPtr>& getChildren() const { return m_children; }
    int size() const { return m_children.size(); }

protected:
    // Appends the node's clones of other's children; for the stores' own clone.
    void addClonesOf(const PropertyNode& other);
    // Renders a vector or node entry as an element of its type name with its children.
    void writeContainer(const AbstractProperty& entry, TiXmlNode* parent);
    // An element with a text child, appended to parent.
    static TiXmlElement* appendTextElement(TiXmlNode* parent, const utf8string& tag, const utf8string& text);

private:
    OvVector<PropertyPtr> m_children;
};

using PropertyNodePtr = std::shared_ptr<PropertyNode>;

} // namespace Ovra
