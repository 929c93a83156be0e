// ArchiveManager: registering archives and looking files up in order.
#include "files/ArchiveManager.h"

#include "core/LowerCase.h"
#include "files/FileSystem.h"
#include "platform/SystemInfo.h"

namespace Ovra {

// Keeps archives in registration order and asks them one after another, so an earlier archive
// hides the same path in a later one. addArchive turns a path with macros into a folder, zip or
// package archive, and readArchives feeds it from a Lua table. The constructor puts "root" first,
// ahead of whatever is added later.
ArchiveManager::ArchiveManager()
{
    m_archives.pushBack(std::make_shared<Archive>(utf8string(), "root", Archive::Folder, false));
}

ArchiveManager::~ArchiveManager() = default;

void ArchiveManager::addArchive(const utf8string& id, const utf8string& path, bool enc)
{
    const utf8string language = getLanguage();
    utf8string expanded = path;
    expanded.replaceAll("%l", language + ".lproj");
    // With English, "main%L.dat" first registers "main_english.dat" through the recursive call,
    // then "main.dat". The recursion ends because the localized path no longer holds "%L".
    if (expanded.contains("%L")) {
        utf8string localized = expanded;
        localized.replaceAll("%L", "_" + toLower(language));
        addArchive(id + "_loc", localized, enc);
        expanded.removeAll("%L");
    }
    // Expanded last, so a current folder whose own name contains "%L" is not taken for a macro.
    expanded.replaceAll("%w", getCurrentDir());

    std::shared_ptr<Archive> archive;
    if (expanded.empty() || directoryExists(expanded)) {
        archive = std::make_shared<Archive>(expanded, id, Archive::Folder, enc);
    } else if (void* zip = Archive::openZip(expanded)) {
        archive = std::make_shared<Archive>(expanded, id, Archive::Zip, enc, zip);
    } else if (fileExists(expanded)) {
        // A file that did not open as a zip is taken for a package without a look at its content;
        // its directory is read at the first lookup.
        archive = std::make_shared<Archive>(expanded, id, Archive::Package, enc);
    } else {
        return;
    }
    m_archives.pushBack(std::move(archive));
}

void ArchiveManager::readArchives(const LuaVar& description)
{
    const LuaVar archives = description["archives"];
    if (!archives.isTable())
        return;
    for (const LuaVarIterator& item : archives) {
        const LuaVar& entry = item.value();
        if (!acceptArchiveEntry(entry))
            continue;
        utf8string id, path;
        entry.readString("id", id);
        entry.readString("path", path);
        addArchive(id, path, LuaVar(entry["enc"]).toBool());
    }
}

bool ArchiveManager::hasFile(const utf8string& path) const
{
    for (const auto& archive : m_archives)
        if (archive->hasFile(path))
            return true;
    return false;
}

std::shared_ptr<ArchiveFile> ArchiveManager::openFile(const utf8string& path) const
{
    for (const auto& archive : m_archives)
        if (auto file = archive->openFile(path))
            return file;
    return {};
}

} // namespace Ovra
