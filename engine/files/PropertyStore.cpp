// Property stores: reading XML into the typed tree, loading files through the archives and
// the store's rendering rules.
#include "files/PropertyStore.h"

#include "core/Assert.h"
#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "files/ArchiveFile.h"
#include "files/ArchiveManager.h"
#include "files/XmlNesting.h"

#include <tinyxml.h>

#include <atomic>
#include <cstring>
#include <string>

namespace Ovra {

namespace {

std::atomic<const ArchiveManager*> g_propertyArchives{nullptr};

bool isValueTag(const char* tag)
{
    for (const char* valueTag : {"Integer", "Double", "Float", "Boolean", "String"})
        if (std::strcmp(tag, valueTag) == 0)
            return true;
    return false;
}

// The first text child (CDATA included); only that one counts.
const TiXmlText* firstText(const TiXmlElement& element)
{
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        if (const TiXmlText* text = child->ToText())
            return text;
    return nullptr;
}

} // namespace

PropertyStore::PropertyStore(const utf8string& path) : PropertyNode(utf8string(), "root")
{
    if (!path.empty()) {
        m_sourcePaths.pushBack(path);
        m_path = path;
    }
}

PropertyStore::~PropertyStore() = default;

void PropertyStore::copySettings(const PropertyStore& other)
{
    m_sourcePaths = other.m_sourcePaths;
    m_path = other.m_path;
    m_typedLayout = other.m_typedLayout;
    m_condenseWhiteSpace = other.m_condenseWhiteSpace;
    m_keepComments = other.m_keepComments;
}

PropertyPtr PropertyStore::clone() const
{
    auto copy = std::make_shared<PropertyStore>();
    copy->AbstractProperty::assign(*this);
    copy->copySettings(*this);
    copy->addClonesOf(*this);
    return copy;
}

void PropertyStore::assign(const AbstractProperty& other)
{
    PropertyNode::assign(other);
    if (const auto* store = dynamic_cast<const PropertyStore*>(&other); store && store != this)
        copySettings(*store);
}

void PropertyStore::setArchives(const ArchiveManager* archives)
{
    g_propertyArchives = archives;
}

const ArchiveManager* PropertyStore::getArchives()
{
    return g_propertyArchives;
}

bool PropertyStore::load(const utf8string& path)
{
    return load(path, g_propertyArchives);
}

bool PropertyStore::load(const utf8string& path, const ArchiveManager* archives)
{
    const utf8string normalized = normalizePath(path);
    std::shared_ptr<ArchiveFile> file =
        archives ? archives->openFile(normalized) : ArchiveFile::openPlain(normalized);
    if (!file)
        return false;
    // Too large a file is not even read into memory.
    const uint8_t* content = file->getSize() <= MaxBytes ? file->loadIntoMemory() : nullptr;
    bool refused = false;
    // The buffer ends in zero bytes, so it is a C text.
    const bool parsed = content != nullptr && parse(reinterpret_cast<const char*>(content), refused);
    if (content == nullptr || refused)
        debugLogFormat("The XML file '%s' couldn't be loaded.\n", normalized.c_str());
    return parsed;
}

bool PropertyStore::parse(const char* text)
{
    bool refused = false;
    return parse(text, refused);
}

bool PropertyStore::parse(const char* text, bool& refused)
{
    refused = false;
    if (text == nullptr)
        return false;
    const std::size_t length = std::strlen(text);
    if (length > MaxBytes) {
        debugLogFormat("XML text of %zu bytes refused: the limit is %zu.\n", length, MaxBytes);
        refused = true;
        return false;
    }
    // The parser skips a UTF-8 sequence by its lead byte's length, so a lead byte just before
    // the end makes it step over the terminating zero and read on: parse a copy that ends in a
    // run of zero bytes wider than any such step.
    std::string padded(text, length);
    padded.append(16, '\0');
    // Found before the parser runs: it recurses once per level, and would overflow the stack
    // first, and compares each attribute with all before it.
    const XmlShape shape = scanXmlShape(padded.c_str(), {MaxDepth, MaxAttributes}, m_condenseWhiteSpace);
    if (shape.depth > MaxDepth || shape.attributes > MaxAttributes) {
        debugLogFormat("XML text refused: it nests deeper than %d levels or holds more than %d attributes "
                       "on one element.\n",
                       MaxDepth, MaxAttributes);
        refused = true;
        return false;
    }
    // A process-wide switch of the parser, so it is set before every parse.
    TiXmlBase::SetCondenseWhiteSpace(m_condenseWhiteSpace);
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return false;
    // Entries are added all at once: one by one, each would search those before it.
    OvVector<PropertyPtr> entries;
    for (const TiXmlElement* element = document.FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (std::strcmp(element->Value(), "root") != 0) {
            entries.pushBack(readElement(*element));
            continue;
        }
        for (const TiXmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling())
            if (PropertyPtr entry = readChild(*child))
                entries.pushBack(entry);
    }
    addAll(entries);
    return true;
}

PropertyPtr PropertyStore::readChild(const TiXmlNode& node) const
{
    if (const TiXmlElement* element = node.ToElement())
        return readElement(*element);
    if (m_keepComments && node.ToComment())
        return PropertyValue::makeComment(node.Value());
    return nullptr;
}

PropertyPtr PropertyStore::readElement(const TiXmlElement& element) const
{
    const char* id = element.Attribute("id");
    const utf8string name = id ? utf8string(id) : utf8string();
    const char* tag = element.Value();
    const TiXmlText* text = firstText(element);

    if (std::strcmp(tag, "Vector") == 0) {
        auto vector = std::make_shared<PropertyVector>(name);
        for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
            if (PropertyPtr entry = readChild(*child))
                vector->add(entry);
        return vector;
    }

    const TiXmlNode* first = element.FirstChild();
    const bool leafWithoutType = !m_typedLayout && (first == nullptr || first->ToText() != nullptr);
    if (isValueTag(tag) || leafWithoutType) {
        PropertyValuePtr value = isValueTag(tag) ? PropertyValue::makeTyped(name, tag, utf8string())
                                                 : PropertyValue::makeValue(tag, utf8string(), true);
        if (const char* attribute = element.Attribute("value"))
            value->setValue(attribute);
        if (text)
            value->setValue(text->Value());
        return value;
    }

    auto node = std::make_shared<PropertyNode>(name, tag);
    OvVector<PropertyPtr> entries;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "id") != 0)
            entries.pushBack(PropertyValue::makeValue(attribute->Name(), attribute->Value(), true));
    }
    if (text && m_typedLayout)
        entries.pushBack(PropertyValue::makeTyped("value", "String", text->Value()));
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        if (PropertyPtr entry = readChild(*child))
            entries.pushBack(entry);
    node->addAll(entries);
    return node;
}

void PropertyStore::writeXml(const AbstractProperty& entry, TiXmlNode* parent, bool insideNode)
{
    OVRA_ASSERT_OR_RETURN(parent, "no XML parent to render into");
    if (entry.getKind() == CommentKind) {
        if (m_keepComments)
            parent->LinkEndChild(new TiXmlComment(entry.getName().c_str()));
        return;
    }
    const auto* value = dynamic_cast<const PropertyValue*>(&entry);
    if (value == nullptr) {
        writeContainer(entry, parent);
        return;
    }
    if (m_typedLayout) {
        TiXmlElement* element = parent->ToElement();
        // An attribute needs a name; an unnamed value stays an element.
        if (insideNode && value->isUntyped() && !value->getName().empty() && element) {
            element->SetAttribute(value->getName().c_str(), value->getValue().c_str());
            return;
        }
    } else if (!value->getName().empty()) {
        appendTextElement(parent, value->getName(), value->getValue());
        return;
    }
    TiXmlElement* element = appendTextElement(
        parent, value->isUntyped() ? utf8string("String") : value->getTypeName(), value->getValue());
    writeId(entry, element);
}

} // namespace Ovra
