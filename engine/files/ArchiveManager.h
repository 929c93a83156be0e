// ArchiveManager: the ordered list of archives every data file is looked up in; the
// application derives from it.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"
#include "files/Archive.h"
#include "files/ArchiveFile.h"
#include "lua/LuaVar.h"

#include <memory>

namespace Ovra {

class ArchiveManager
{
public:
    // Registers "root": a folder archive on the current folder that also takes absolute paths.
    ArchiveManager();
    virtual ~ArchiveManager();

    // Expands the path macros ("%l" the language's folder, "%L" the language suffix, both from
    // the language name at this moment; "%w" the current folder) and appends the archive the path names: a
    // folder, a zip file or a package. A "%L" path registers the localized archive, id + "_loc", first.
    // Nothing is registered when the path names nothing.
    void addArchive(const utf8string& id, const utf8string& path, bool enc);
    // Adds every entry of the description's "archives" table, in iteration order: its "id" and
    // "path" texts (empty when missing) and its "enc" truth value.
    virtual void readArchives(const LuaVar& description);
    // Whether an entry of the "archives" list is used; the application filters its manifest tables.
    virtual bool acceptArchiveEntry(const LuaVar& /*entry*/) { return true; }

    // Paths are used as given, not normalized.
    bool hasFile(const utf8string& path) const;
    // The first archive in list order that has the path opens it.
    std::shared_ptr<ArchiveFile> openFile(const utf8string& path) const;

    const OvVector<std::shared_ptr<Archive>>& getArchives() const { return m_archives; }

private:
    OvVector<std::shared_ptr<Archive>> m_archives;
};

} // namespace Ovra
