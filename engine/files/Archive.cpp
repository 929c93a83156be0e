// Archive: lookups and opening in folders, zip files (through minizip) and "QVPKG" packages.
#include "files/Archive.h"

#include "files/ArchiveFile.h"
#include "files/FileSystem.h"
#include "files/PackageFormat.h"

#include <cstring>
#include <unzip.h>
#include <vector>

#include <algorithm>
#include <new>

namespace Ovra {

namespace {

// Finds and opens files by path in one of three kinds of place. hasFile and openFile branch on the
// kind: a folder path is joined to the location and checked on disk, while a zip or package is
// first indexed through ensureOpen and then looked up in memory. Opened files come back as
// ArchiveFile objects, tracked by raw pointer so that the archive's destructor can detach those
// still held. One recursive mutex guards the zip handle, the indexing and that list, and it is
// taken again by nested calls such as openFile to readZipEntry to ensureOpen.
std::string asciiLower(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A path that stays inside its folder: relative, without ".." segments.
bool staysInside(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::size_t start = 0;
    // Whole segments are compared, so "a/../b" is refused while "..a/b" passes. After a trailing
    // slash, start equals the size, which compare still accepts as an empty segment; one step
    // further it would throw.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The zip library's own stdio functions, but opening only regular files, for reading.
voidpf openZipStream(voidpf /*opaque*/, const void* fileName, int mode)
{
    if (fileName == nullptr || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return fopenUtf8("rb", utf8string(static_cast<const char*>(fileName)));
}

} // namespace

void* Archive::openZip(const utf8string& path)
{
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    // Only the open call is replaced. Reading, seeking and closing stay with the stdio functions
    // filled in above, so openZipStream has to return a FILE pointer.
    functions.zopen64_file = &openZipStream;
    return unzOpen2_64(path.c_str(), &functions);
}

PackageNode::~PackageNode()
{
    // Plain unique_ptr cleanup would nest one destructor call per directory level. Moving the
    // children to a heap list first means that a popped node is already childless when it goes out
    // of scope.
    std::vector<std::unique_ptr<PackageNode>> pending;
    for (auto& entry : children)
        pending.push_back(std::move(entry.second));
    children.clear();
    while (!pending.empty()) {
        std::unique_ptr<PackageNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : node->children)
            pending.push_back(std::move(entry.second));
        node->children.clear();
    }
}

Archive::Archive(const utf8string& location, const utf8string& id, int kind, bool enc, void* handle)
    : m_id(id), m_location(location), m_kind(kind), m_zip(handle), m_enc(enc)
{
    m_location.replaceAll("\\", "/");
    // folderPath joins by plain concatenation: "data" becomes "data/", and "a/b" then gives
    // "data/a/b". An empty location stays empty, since a slash would turn it into the file
    // system's root.
    if (m_kind == Folder && !m_location.empty() && !m_location.endsWith("/"))
        m_location += "/";
}

Archive::~Archive()
{
    {
        // Files may outlive the archive. detach clears their back pointer, so their destructors do
        // not call forget on an archive that is gone.
        std::lock_guard lock(m_mutex);
        for (ArchiveFile* file : m_openFiles)
            file->detach();
        m_openFiles.clear();
    }
    if (m_zip != nullptr)
        unzClose(static_cast<unzFile>(m_zip));
}

bool Archive::folderPath(const utf8string& path, utf8string& fullPath) const
{
    // Either separator works in a folder, as on every system the data come from.
    std::string bytes = path.bytes();
    std::replace(bytes.begin(), bytes.end(), '\\', '/');
    // A null byte is refused because C file calls would see only the part of the name before it.
    if (bytes.empty() || bytes.find('\0') != std::string::npos)
        return false;
    if (!m_location.empty() && !staysInside(bytes))
        return false;
    fullPath = m_location + utf8string(std::move(bytes));
    return true;
}

void Archive::ensureOpen()
{
    // m_opened turns true only once the zip or package could be opened, so a failed attempt is
    // repeated at the next lookup.
    std::lock_guard lock(m_mutex);
    if (m_opened)
        return;
    if (m_kind == Zip) {
        if (m_zip == nullptr)
            m_zip = openZip(m_location);
        if (m_zip == nullptr)
            return;
        indexZip();
        m_opened = true;
    } else if (m_kind == Package) {
        readPackageDirectory();
    }
}

void Archive::indexZip()
{
    unzFile zip = static_cast<unzFile>(m_zip);
    m_zipIndex.clear();
    // The zip format stores a name's length in 16 bits, so the longest name, 65535 bytes, fits
    // with its terminator.
    char name[65536];
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            continue;
        unz64_file_pos position;
        if (unzGetFilePos64(zip, &position) != UNZ_OK)
            continue;
        const std::size_t length = std::min<std::size_t>(info.size_filename, sizeof name - 1);
        // The first entry of a name wins, as a scan from the start would find it.
        m_zipIndex.try_emplace(asciiLower(std::string_view(name, length)),
                               ZipPosition{position.pos_in_zip_directory, position.num_of_file});
    }
}

void Archive::readPackageDirectory()
{
    FILE* stream = fopenUtf8("rb", m_location);
    if (stream == nullptr)
        return;
    // Whatever the directory holds, it is read once: a damaged package serves what was intact.
    m_opened = true;
    readPackageTree(stream, m_root, m_location);
    std::fclose(stream);
}

const PackageEntry* Archive::lookUpPackage(std::string_view path) const
{
    const PackageNode* node = &m_root;
    std::size_t start = 0;
    // Each segment before a slash picks a child directory and the rest is the file name: "d/e/a"
    // goes through "d" and "e", then looks for "a" in the files of "e". A path without a slash is
    // looked up in the root's files.
    for (std::size_t slash; (slash = path.find('/', start)) != std::string_view::npos; start = slash + 1) {
        const auto child = node->children.find(path.substr(start, slash - start));
        if (child == node->children.end())
            return nullptr;
        node = child->second.get();
    }
    const auto entry = node->files.find(path.substr(start));
    return entry == node->files.end() ? nullptr : &entry->second;
}

const PackageEntry* Archive::findEntry(const utf8string& path)
{
    if (m_kind != Package)
        return nullptr;
    // The returned pointer leads into m_root, which is filled once, so it stays valid as long as
    // the archive does.
    ensureOpen();
    return lookUpPackage(path.bytes());
}

long Archive::zipIndexOf(std::string_view path) const
{
    const auto found = m_zipIndex.find(asciiLower(path));
    // Entry numbers count from 0, which leaves -1 free to mean that the name is not in the index.
    return found == m_zipIndex.end() ? -1 : static_cast<long>(found->second.entryNumber);
}

bool Archive::hasFile(const utf8string& path)
{
    switch (m_kind) {
    case Folder: {
        utf8string fullPath;
        return folderPath(path, fullPath) && fileExists(fullPath);
    }
    case Zip:
        ensureOpen();
        return m_opened && zipIndexOf(path.bytes()) >= 0;
    case Package:
        return findEntry(path) != nullptr;
    default:
        return false;
    }
}

std::shared_ptr<ArchiveFile> Archive::openFile(const utf8string& path)
{
    std::shared_ptr<ArchiveFile> file;
    switch (m_kind) {
    case Folder: {
        utf8string fullPath;
        if (!folderPath(path, fullPath) || !fileExists(fullPath))
            return {};
        FILE* stream = fopenUtf8("rb", fullPath);
        if (stream == nullptr)
            return {};
        file = std::make_shared<ArchiveFile>(this, path, ArchiveFile::FolderStream);
        file->m_stream = stream;
        track(file.get());
        if (m_enc)
            file->descramble();
        return file;
    }
    case Zip: {
        ensureOpen();
        // Held from the lookup to the end of the read, because the shared zip handle has a single
        // current entry that another thread could move. If the read fails, the file is still
        // returned, without content, and its open() can try again.
        std::lock_guard lock(m_mutex);
        if (!m_opened || zipIndexOf(path.bytes()) < 0)
            return {};
        file = std::make_shared<ArchiveFile>(this, path, ArchiveFile::ZipEntry);
        track(file.get());
        readZipEntry(*file);
        return file;
    }
    case Package: {
        const PackageEntry* entry = findEntry(path);
        if (entry == nullptr)
            return {};
        FILE* stream = fopenUtf8("rb", m_location);
        if (stream == nullptr)
            return {};
        // Every opened entry has its own stream on the package, placed at the entry's offset to
        // match position 0. Until an ArchiveFile owns the stream, a failure has to close it here.
        if (std::fseek(stream, static_cast<long>(entry->offset), SEEK_SET) != 0) {
            std::fclose(stream);
            return {};
        }
        file = std::make_shared<ArchiveFile>(this, path, ArchiveFile::PackageStream);
        file->m_stream = stream;
        file->m_start = entry->offset;
        file->m_size = entry->size;
        file->m_sizeKnown = true;
        track(file.get());
        return file;
    }
    default:
        return {};
    }
}

bool Archive::readZipEntry(ArchiveFile& file)
{
    std::lock_guard lock(m_mutex);
    ensureOpen();
    const auto found = m_zipIndex.find(asciiLower(file.m_path.bytes()));
    if (!m_opened || found == m_zipIndex.end())
        return false;
    unzFile zip = static_cast<unzFile>(m_zip);
    unz64_file_pos position{found->second.headerOffset, found->second.entryNumber};
    unz_file_info64 info;
    if (unzGoToFilePos64(zip, &position) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    const int opened =
        m_password.empty() ? unzOpenCurrentFile(zip) : unzOpenCurrentFilePassword(zip, m_password.c_str());
    if (opened != UNZ_OK)
        return false;
    const uint64_t size = info.uncompressed_size;
    // The buffer is two bytes longer than the content, and this limit keeps that total within 32
    // bits.
    bool ok = size <= UINT32_MAX - 2;
    // The declared size is only a claim of the file: memory grows with the bytes that really
    // come out of the entry, so a small damaged zip cannot make us allocate gigabytes.
    std::vector<uint8_t> data;
    while (ok && data.size() < size) {
        const std::size_t have = data.size();
        // An entry of 100000 bytes is read in steps of 65536 and 34464. A short read shrinks data
        // back to what arrived and the loop asks again; a read of nothing before the declared size
        // is a failure.
        const std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(size - have, 1u << 16));
        data.resize(have + step);
        const int got = unzReadCurrentFile(zip, data.data() + have, static_cast<unsigned>(step));
        if (got <= 0)
            ok = false;
        data.resize(have + static_cast<std::size_t>(std::max(got, 0)));
    }
    std::unique_ptr<uint8_t[]> buffer;
    if (ok) {
        file.m_size = static_cast<uint32_t>(size);
        // The trailing parentheses zero the array, which supplies the two bytes after the content.
        // An empty entry gets a buffer too, so it still counts as having content.
        buffer.reset(new (std::nothrow) uint8_t[size + 2]());
        ok = buffer != nullptr;
        if (ok && size > 0)
            std::memcpy(buffer.get(), data.data(), static_cast<std::size_t>(size));
    }
    // A damaged entry (or a wrong password) fails its CRC check on close.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    if (!ok)
        return false;
    // The buffer is handed over only after the close has confirmed the entry, so a failed read
    // never exposes partial content.
    file.m_buffer = std::move(buffer);
    file.m_position = 0;
    file.m_sizeKnown = true;
    if (m_enc)
        file.descramble();
    return true;
}

void Archive::track(ArchiveFile* file)
{
    std::lock_guard lock(m_mutex);
    m_openFiles.pushBack(file);
}

void Archive::forget(ArchiveFile* file)
{
    std::lock_guard lock(m_mutex);
    m_openFiles.removeValue(file);
}

} // namespace Ovra
