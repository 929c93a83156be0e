// Reading and writing "QVPKG" packages.
#include "files/PackageFormat.h"

#include "core/DebugLog.h"
#include "files/FileSystem.h"
#include "platform/AtomicFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace Ovra {

namespace {

// Turns a package's directory into a PackageNode tree, and collected files into package bytes.
// Reading starts at the beginning of the stream and takes the tokens one after another, with the
// open directories kept on a stack instead of in recursive calls. Writing sorts the paths into a
// BuildDir tree, emits the tokens with zero offsets, then appends each file's bytes and patches
// its offset, since offsets are known only once the directory is complete. BuildDir and
// PendingData merely point at the strings in the builder's m_files, so these must not change while
// build runs.
class TokenReader
{
public:
    explicit TokenReader(FILE* stream) : m_stream(stream) {}

    bool bytes(void* out, std::size_t count) { return std::fread(out, 1, count, m_stream) == count; }
    bool u8(uint8_t& out) { return bytes(&out, 1); }
    // Put together byte by byte, so the host's byte order does not matter: 0x34 0x12 reads as
    // 0x1234.
    bool u16(uint16_t& out)
    {
        uint8_t b[2];
        if (!bytes(b, 2))
            return false;
        out = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(uint32_t& out)
    {
        uint8_t b[4];
        if (!bytes(b, 4))
            return false;
        // The casts come before the shifts: a plain b[3] of 0x80 or more would shift into the sign
        // bit of an int.
        out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    bool name(std::string& out)
    {
        uint16_t length;
        if (!u16(length))
            return false;
        out.resize(length);
        return length == 0 || bytes(out.data(), length);
    }

private:
    FILE* m_stream;
};

void putU16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void putU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Sorted maps make the package bytes independent of the order of adding. A file "a" and a
// directory "a" can stand side by side, as they live in separate maps.
struct BuildDir
{
    std::map<std::string, BuildDir> dirs;
    std::map<std::string, const std::string*> files;
};

struct PendingData
{
    // A position and not a pointer, because out reallocates as it grows.
    std::size_t offsetField;
    const std::string* bytes;
};

bool putName(std::string& out, uint8_t token, const std::string& name)
{
    // The length field has 16 bits; without this check the cast below would turn 70000 into 4464
    // and misplace everything after the name.
    if (name.size() > 0xFFFF)
        return false;
    out.push_back(static_cast<char>(token));
    putU16(out, static_cast<uint16_t>(name.size()));
    out += name;
    return true;
}

bool putFiles(std::string& out, const BuildDir& dir, std::vector<PendingData>& pending)
{
    for (const auto& [name, bytes] : dir.files) {
        if (!putName(out, PackageToken::File, name))
            return false;
        pending.push_back({out.size(), bytes});
        putU32(out, 0);
        // A size too large for this cast does not get out: build gives up on it when it appends
        // the bytes.
        putU32(out, static_cast<uint32_t>(bytes->size()));
    }
    return true;
}

bool putDirs(std::string& out, const BuildDir& dir, std::vector<PendingData>& pending)
{
    for (const auto& [name, child] : dir.dirs) {
        if (!putName(out, PackageToken::Directory, name) || !putFiles(out, child, pending) ||
            !putDirs(out, child, pending))
            return false;
        out.push_back(static_cast<char>(PackageToken::Up));
    }
    return true;
}

} // namespace

bool readPackageTree(FILE* stream, PackageNode& root, const utf8string& name)
{
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return false;
    const off_t fileSize = ftello(stream);
    if (fileSize < 0 || std::fseek(stream, 0, SEEK_SET) != 0)
        return false;

    TokenReader in(stream);
    char magic[sizeof kPackageMagic];
    if (!in.bytes(magic, sizeof magic) || std::memcmp(magic, kPackageMagic, sizeof magic) != 0)
        return false;

    // Null means the top level, where entries go into root. The stack holds the directories above
    // current without root, so it is empty whenever current is null.
    PackageNode* current = nullptr;
    std::vector<PackageNode*> stack;
    std::string entryName;
    int entries = 0;
    for (uint8_t token; in.u8(token);) {
        if ((token == PackageToken::Directory || token == PackageToken::File) &&
            ++entries > kMaxPackageEntries) {
            debugLogFormat("Package '%s' lists more than %d entries; the rest is not read.\n", name.c_str(),
                           kMaxPackageEntries);
            return false;
        }
        switch (token) {
        case PackageToken::Directory: {
            if (!in.name(entryName))
                return false;
            // The current directory sits at depth stack size + 1; the new one goes one deeper.
            const std::size_t depth = current != nullptr ? stack.size() + 2 : 1;
            // A top-level directory has depth 1, its child 0 + 2 = 2 and the next 1 + 2 = 3; level
            // 256 passes and 257 is refused.
            if (depth > static_cast<std::size_t>(kMaxPackageDepth)) {
                debugLogFormat(
                    "Package '%s' nests directories deeper than %d levels; the rest is not read.\n",
                    name.c_str(), kMaxPackageDepth);
                return false;
            }
            auto node = std::make_unique<PackageNode>();
            PackageNode* opened = node.get();
            // A later directory of the same name hides the earlier one, as the later of two
            // entries does.
            if (current != nullptr) {
                // The directory replaced here is already closed, so neither current nor the stack
                // points at it.
                current->children.insert_or_assign(entryName, std::move(node));
                stack.push_back(current);
            } else {
                root.children.insert_or_assign(entryName, std::move(node));
            }
            current = opened;
            break;
        }
        case PackageToken::Up:
            // A surplus Up at the top level is harmless: current simply stays null.
            if (stack.empty()) {
                current = nullptr;
            } else {
                current = stack.back();
                stack.pop_back();
            }
            break;
        case PackageToken::File: {
            PackageEntry entry;
            if (!in.name(entryName) || !in.u32(entry.offset) || !in.u32(entry.size))
                return false;
            // Summed in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and
            // pass. The break leaves only the switch, so reading goes on with the next token.
            if (static_cast<uint64_t>(entry.offset) + entry.size > static_cast<uint64_t>(fileSize))
                break;
            (current != nullptr ? current : &root)->files.insert_or_assign(entryName, entry);
            break;
        }
        case PackageToken::End:
            return true;
        default:
            break;
        }
    }
    return false;
}

void PackageBuilder::addFile(const std::string& path, std::string bytes)
{
    m_files.insert_or_assign(path, std::move(bytes));
}

// Files read before a failure stay in the builder, so a package built after false holds only part
// of the folder.
bool PackageBuilder::addFolder(const utf8string& folder)
{
    OvVector<utf8string> paths;
    if (!listFiles(folder, paths, true))
        return false;
    // Counts the separator once: "src" and "src/" both give 4, which cuts "src/top.txt" to
    // "top.txt".
    const std::size_t prefix = folder.bytes().size() + (folder.endsWith("/") ? 0 : 1);
    for (const utf8string& path : paths) {
        FILE* stream = fopenUtf8("rb", path);
        if (stream == nullptr)
            return false;
        std::string bytes;
        char block[65536];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;)
            bytes.append(block, got);
        // fread returns 0 at the end and on an error alike; only ferror tells them apart, and it
        // must be asked before fclose.
        const bool failed = std::ferror(stream) != 0;
        std::fclose(stream);
        if (failed)
            return false;
        addFile(path.bytes().substr(prefix), std::move(bytes));
    }
    return true;
}

std::string PackageBuilder::build() const
{
    BuildDir top;
    for (const auto& [path, bytes] : m_files) {
        BuildDir* dir = &top;
        std::size_t start = 0;
        for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
            // An empty part, as in "/a" or at the second slash of "a//b".
            if (slash == start)
                return {};
            dir = &dir->dirs[path.substr(start, slash - start)];
        }
        // Nothing is left for a file name: the path is empty or ends in a slash.
        if (start == path.size())
            return {};
        dir->files[path.substr(start)] = &bytes;
    }

    std::string out(kPackageMagic, sizeof kPackageMagic);
    std::vector<PendingData> pending;
    if (!putFiles(out, top, pending) || !putDirs(out, top, pending))
        return {};
    out.push_back(static_cast<char>(PackageToken::End));

    // Offsets count from the package's first byte. A lone file "a" has its offset field at 9
    // (magic 5, token 1, length 2, name 1) and its bytes at 18, after both numbers and the End
    // token. Replacing 4 bytes by 4 keeps the later field positions valid.
    for (const PendingData& data : pending) {
        if (out.size() + data.bytes->size() > UINT32_MAX)
            return {};
        std::string offset;
        putU32(offset, static_cast<uint32_t>(out.size()));
        out.replace(data.offsetField, 4, offset);
        out += *data.bytes;
    }
    return out;
}

bool PackageBuilder::writeTo(const utf8string& path) const
{
    const std::string package = build();
    // Even a package without files has the magic and an End token, so empty can only mean that
    // build refused.
    if (package.empty())
        return false;
    return writeFileAtomically(path, package, 0644);
}

} // namespace Ovra
