// Archive: one place files are found in — a folder, a zip file or a "QVPKG" package — and the
// files opened from it.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Ovra {

class ArchiveFile;

// One file of a package: its bytes lie at offset, size long, from the start of the package.
struct PackageEntry
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

// One directory of a package. Names are bytes, compared exactly.
struct PackageNode
{
    PackageNode() = default;
    // Frees the directories below without recursion, however deep a damaged package made them.
    ~PackageNode();
    PackageNode(const PackageNode&) = delete;
    PackageNode& operator=(const PackageNode&) = delete;

    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    template <typename T> using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

    NameMap<std::unique_ptr<PackageNode>> children;
    NameMap<PackageEntry> files;
};

class Archive : public BaseObject
{
public:
    enum Kind
    {
        Folder = 0,
        Zip = 1,
        Package = 2,
    };

    // Opens a zip file (an unzFile) for the zip kind; null when the path is no regular file or
    // no zip. Like every file the engine reads, it is opened without waiting on a FIFO or device.
    static void* openZip(const utf8string& path);

    // For the zip kind, handle is the opened zip file (an unzFile) the archive takes over.
    Archive(const utf8string& location, const utf8string& id, int kind, bool enc, void* handle = nullptr);
    ~Archive() override;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const utf8string& getId() const { return m_id; }
    const utf8string& getLocation() const { return m_location; }
    int getKind() const { return m_kind; }
    bool isEnc() const { return m_enc; }

    // Zip: opens the zip file and indexes its names; package: reads the directory. Once.
    void ensureOpen();
    bool hasFile(const utf8string& path);
    std::shared_ptr<ArchiveFile> openFile(const utf8string& path);
    // Package lookup; null when the path names no entry.
    const PackageEntry* findEntry(const utf8string& path);

private:
    friend class ArchiveFile;

    // A folder archive refuses paths that leave it; the empty location takes any path.
    bool folderPath(const utf8string& path, utf8string& fullPath) const;
    void readPackageDirectory();
    void indexZip();
    // Locates and reads a zip entry into the file; false leaves it without content.
    bool readZipEntry(ArchiveFile& file);
    const PackageEntry* lookUpPackage(std::string_view path) const;
    long zipIndexOf(std::string_view path) const;
    void track(ArchiveFile* file);
    void forget(ArchiveFile* file);

    utf8string m_id;
    utf8string m_location;
    utf8string m_password;
    int m_kind;
    void* m_zip = nullptr;
    bool m_opened = false;
    bool m_enc;

    // Package directory: files outside every directory sit at the top, beside the top-level
    // directories.
    PackageNode m_root;
    // Zip names with ASCII letters lower-cased, to the entry's position in the zip file.
    struct ZipPosition
    {
        uint64_t headerOffset;
        uint64_t entryNumber;
    };
    PackageNode::NameMap<ZipPosition> m_zipIndex;

    // Files are opened from the main thread and the resource loading thread.
    std::recursive_mutex m_mutex;
    OvVector<ArchiveFile*> m_openFiles;
};

} // namespace Ovra
