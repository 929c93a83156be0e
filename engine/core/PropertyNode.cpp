// Records of uniquely named property entries, their lookups and their XML rendering.
#include "core/PropertyNode.h"

#include "core/Assert.h"

#include <tinyxml.h>

#include <string_view>
#include <unordered_map>

namespace Ovra {

// Keeps a list of child entries in which a non-empty name occurs once, and turns entry trees into
// TinyXML elements. Single additions go through add, which removes the child of that name before
// it appends; addAll does the same for a whole list at once, and clone fills its copy through it.
// Lookups walk the list for a name and then narrow the result by class. Rendering goes from
// writeXml into writeContainer and back for each child, so an override of writeXml sees nested
// entries as well.
PropertyNode::PropertyNode(const utf8string& name, const utf8string& typeName)
    : AbstractProperty(NodeKind, typeName, name)
{}

PropertyNode::~PropertyNode() = default;

PropertyPtr PropertyNode::clone() const
{
    auto copy = std::make_shared<PropertyNode>(m_name, m_typeName);
    copy->addClonesOf(*this);
    return copy;
}

void PropertyNode::addClonesOf(const PropertyNode& other)
{
    // Each child copies itself through its virtual clone, so nested nodes and vectors are copied
    // to their full depth.
    OvVector<PropertyPtr> clones;
    clones.reserve(other.m_children.size());
    for (const PropertyPtr& child : other.m_children)
        clones.pushBack(child->clone());
    addAll(clones);
}

// Ends with the same list as calling add for each child, but without a search per child. With b
// and z already here and a, "", b, a, "", c, b, a coming in, last holds a=7, b=6, c=5; the old b
// goes and the list ends as z, the two unnamed entries, c, b, a. Children are appended directly,
// so an override of add is not called.
void PropertyNode::addAll(const OvVector<PropertyPtr>& children)
{
    // The last index of each name among the new children.
    std::unordered_map<std::string_view, int> last;
    for (int i = 0; i < children.size(); ++i)
        if (children[i] && !children[i]->getName().empty())
            last[children[i]->getName().bytes()] = i;
    // Each name the new children bring first replaces its one child already here.
    if (!last.empty()) {
        std::unordered_map<std::string_view, bool> replaced;
        OvVector<PropertyPtr> kept;
        kept.reserve(m_children.size());
        for (const PropertyPtr& child : m_children) {
            const std::string_view name = child->getName().bytes();
            // Just the first child of a name is dropped, as remove does; replaced remembers which
            // names are done. Unnamed children are never matched.
            if (!name.empty() && last.count(name) != 0 && !replaced[name]) {
                replaced[name] = true;
                continue;
            }
            kept.pushBack(child);
        }
        m_children = std::move(kept);
    }
    for (int i = 0; i < children.size(); ++i) {
        const PropertyPtr& child = children[i];
        // An earlier duplicate fails the index test, since adding the later one would have removed
        // it. Unnamed children skip the test and all stay.
        if (child && (child->getName().empty() || last[child->getName().bytes()] == i))
            m_children.pushBack(child);
    }
}

void PropertyNode::assign(const AbstractProperty& other)
{
    // Runs before the class check, so the common part is taken over even when other is refused;
    // the children then stay as they were.
    AbstractProperty::assign(other);
    const auto* node = dynamic_cast<const PropertyNode*>(&other);
    OVRA_ASSERT_OR_RETURN(node, "a node can only take the children of another node");
    // Copies the pointers, not the entries: a later change to a child shows in both nodes.
    if (node != this)
        m_children = node->m_children;
}

PropertyPtr PropertyNode::add(const PropertyPtr& child)
{
    OVRA_ASSERT_OR_RETURN(child, "no property to add", nullptr);
    // A replaced child loses its place, as the new one goes to the end. Unnamed children must skip
    // this: remove with an empty name would drop the first unnamed child.
    if (!child->getName().empty())
        remove(child->getName());
    m_children.pushBack(child);
    return child;
}

std::shared_ptr<PropertyVector> PropertyNode::addVector(const utf8string& name)
{
    auto vector = std::make_shared<PropertyVector>(name);
    add(vector);
    return vector;
}

std::shared_ptr<PropertyNode> PropertyNode::addNode(const utf8string& name, const utf8string& typeName)
{
    auto node = std::make_shared<PropertyNode>(name, typeName);
    add(node);
    return node;
}

PropertyValuePtr PropertyNode::addValue(PropertyValuePtr value)
{
    add(value);
    return value;
}

PropertyValuePtr PropertyNode::addBoolean(const utf8string& name, bool value, bool untyped)
{
    const char* text = value ? "true" : "false";
    return addValue(untyped ? PropertyValue::makeValue(name, text, true)
                            : PropertyValue::makeTyped(name, "Boolean", text));
}

void PropertyNode::remove(const utf8string& name)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (m_children[i]->getName() == name) {
            m_children.eraseAt(i);
            return;
        }
    }
}

std::shared_ptr<PropertyNode> PropertyNode::addUnnamedNode(const utf8string& typeName)
{
    return addNode(utf8string(), typeName);
}

std::shared_ptr<PropertyVector> PropertyNode::addUnnamedVector()
{
    return addVector(utf8string());
}

void PropertyNode::clear()
{
    m_children.clear();
}

PropertyPtr PropertyNode::findProperty(const utf8string& name) const
{
    for (const PropertyPtr& child : m_children)
        if (child->getName() == name)
            return child;
    return nullptr;
}

PropertyValuePtr PropertyNode::getValue(const utf8string& name) const
{
    // A comment entry is a PropertyValue too, with its text as its name, so this lookup can find
    // one.
    return std::dynamic_pointer_cast<PropertyValue>(findProperty(name));
}

std::shared_ptr<PropertyNode> PropertyNode::getNode(const utf8string& name) const
{
    return std::dynamic_pointer_cast<PropertyNode>(findProperty(name));
}

std::shared_ptr<PropertyVector> PropertyNode::getVector(const utf8string& name) const
{
    return std::dynamic_pointer_cast<PropertyVector>(findProperty(name));
}

void PropertyNode::writeXml(const AbstractProperty& entry, TiXmlNode* parent, bool insideNode)
{
    OVRA_ASSERT_OR_RETURN(parent, "no XML parent to render into");
    // Has to come before the cast below: a comment is a PropertyValue too and would otherwise be
    // written as an attribute or element named after its text.
    if (entry.getKind() == CommentKind)
        return;
    if (const auto* value = dynamic_cast<const PropertyValue*>(&entry)) {
        // Null when parent is a document, which cannot hold attributes; the value then becomes an
        // element.
        TiXmlElement* element = parent->ToElement();
        // An attribute needs a name; an unnamed value stays an element.
        if (insideNode && value->isUntyped() && !value->getName().empty() && element) {
            element->SetAttribute(value->getName().c_str(), value->getValue().c_str());
            return;
        }
        // The conditional yields a temporary, which the const reference keeps alive until the call
        // below.
        const utf8string& tag = !value->getName().empty() ? value->getName()
                                : value->isUntyped()      ? utf8string("String")
                                                          : value->getTypeName();
        appendTextElement(parent, tag, value->getValue());
        return;
    }
    writeContainer(entry, parent);
}

void PropertyNode::writeContainer(const AbstractProperty& entry, TiXmlNode* parent)
{
    auto* element = new TiXmlElement(entry.getTypeName().c_str());
    // From here on the XML tree owns the element; the pointer stays usable for its id and
    // children.
    parent->LinkEndChild(element);
    writeId(entry, element);
    if (const auto* node = dynamic_cast<const PropertyNode*>(&entry)) {
        // An element holds one attribute per name, which suits a node's unique names. A vector may
        // repeat names, so its children are passed false and its values become elements.
        for (const PropertyPtr& child : node->m_children)
            writeXml(*child, element, true);
    } else if (const auto* vector = dynamic_cast<const PropertyVector*>(&entry)) {
        for (const PropertyPtr& child : vector->getChildren())
            writeXml(*child, element, false);
    }
}

void PropertyNode::writeId(const AbstractProperty& entry, TiXmlElement* element)
{
    OVRA_ASSERT_OR_RETURN(element, "no XML element to name");
    if (!entry.getName().empty())
        element->SetAttribute("id", entry.getName().c_str());
}

TiXmlElement* PropertyNode::appendTextElement(TiXmlNode* parent, const utf8string& tag,
                                              const utf8string& text)
{
    auto* element = new TiXmlElement(tag.c_str());
    element->LinkEndChild(new TiXmlText(text.c_str()));
    parent->LinkEndChild(element);
    return element;
}

} // namespace Ovra
