// PropertyStore: the root of a property tree read from XML files through the archives, with
// the switches that choose how values, nodes and comments are read and rendered.
#pragma once

#include "core/OvVector.h"
#include "core/PropertyNode.h"
#include "core/utf8string.h"

class TiXmlElement;
class TiXmlNode;

namespace Ovra {

class ArchiveManager;

class PropertyStore : public PropertyNode
{
public:
    // Far beyond any real property file (a font description nests 4 levels in 16 KB, with
    // up to 8 attributes on an element): the parser recurses once per level, its time grows
    // with the square of an element's attributes, and its memory with the text.
    static constexpr int MaxDepth = 256;
    static constexpr int MaxAttributes = 256;
    static constexpr std::size_t MaxBytes = std::size_t(1) << 20;

    // A non-empty path is appended to the source paths and becomes the current path.
    explicit PropertyStore(const utf8string& path = utf8string());
    ~PropertyStore() override;

    // Copies the switches and the paths along with the tree.
    PropertyPtr clone() const override;
    void assign(const AbstractProperty& other) override;
    // The store's rules: comments only when kept, untyped values inside a node as attributes
    // and typed values as elements of their type with an "id" (with typed layout off, a named
    // value becomes an element named after it instead).
    void writeXml(const AbstractProperty& entry, TiXmlNode* parent, bool insideNode) override;

    // Reads the file at the normalized path from the installed archives (a plain file while
    // none are installed) and adds its entries. False, silently, when there is no such file;
    // false with a debug-log line when it cannot be read or is refused by the limits above;
    // otherwise the result of parse.
    bool load(const utf8string& path);
    bool load(const utf8string& path, const ArchiveManager* archives);
    // Adds the entries of an XML text; false, adding nothing, when the text is not well-formed
    // (an empty text included), and with a debug-log line when it goes past one of the limits
    // above.
    bool parse(const char* text);

    // Where load finds files; the application installs itself. Null means plain files.
    static void setArchives(const ArchiveManager* archives);
    static const ArchiveManager* getArchives();

    const OvVector<utf8string>& getSourcePaths() const { return m_sourcePaths; }
    void addSourcePath(const utf8string& path) { m_sourcePaths.pushBack(path); }
    const utf8string& getPath() const { return m_path; }
    void setPath(const utf8string& path) { m_path = path; }

    bool isTypedLayout() const { return m_typedLayout; }
    void setTypedLayout(bool typed) { m_typedLayout = typed; }
    bool isCondensingWhiteSpace() const { return m_condenseWhiteSpace; }
    void setCondenseWhiteSpace(bool condense) { m_condenseWhiteSpace = condense; }
    bool isKeepingComments() const { return m_keepComments; }
    void setKeepComments(bool keep) { m_keepComments = keep; }

private:
    bool parse(const char* text, bool& refused);
    // One XML child of a root, node or vector; null for what gives no entry.
    PropertyPtr readChild(const TiXmlNode& node) const;
    PropertyPtr readElement(const TiXmlElement& element) const;
    void copySettings(const PropertyStore& other);

    OvVector<utf8string> m_sourcePaths;
    utf8string m_path;
    bool m_typedLayout = true;
    bool m_condenseWhiteSpace = true;
    bool m_keepComments = false;
};

using PropertyStorePtr = std::shared_ptr<PropertyStore>;

} // namespace Ovra
