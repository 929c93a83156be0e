// The "QVPKG" package format: the magic, a directory of one-byte tokens, then the entries'
// bytes stored raw. Little-endian, unsigned numbers throughout.
#pragma once

#include "core/utf8string.h"
#include "files/Archive.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace Ovra {

namespace PackageToken {
inline constexpr uint8_t Directory = 0x0D; // u16 name length, name: opens a directory
inline constexpr uint8_t Up = 0x09;        // back to the directory that held the current one
inline constexpr uint8_t File = 0x0A;      // u16 name length, name, u32 offset, u32 size
inline constexpr uint8_t End = 0x3F;       // the directory is complete
} // namespace PackageToken

inline constexpr char kPackageMagic[5] = {'Q', 'V', 'P', 'K', 'G'};

// Far beyond any real package (a few levels, a few thousand files): a directory that
// goes past either is damaged or hostile, and reading stops there.
inline constexpr int kMaxPackageDepth = 256;
inline constexpr int kMaxPackageEntries = 1 << 18; // directory and file tokens together

// Reads the directory of the package open in stream into root. Entries whose bytes do not lie
// wholly inside the file are left out; a directory cut short keeps what came before the cut.
// False when the magic is wrong, the directory has no end token or goes past the limits
// above (logged, with the name given).
bool readPackageTree(FILE* stream, PackageNode& root, const utf8string& name = utf8string());

// Collects files and writes them as one package. Top-level files are written before any
// directory, so they are found by their bare names.
class PackageBuilder
{
public:
    // A path of '/'-separated parts; a later file of the same path replaces the earlier one.
    void addFile(const std::string& path, std::string bytes);
    // Every file below the folder, by its path relative to the folder; false when the folder
    // or one of its files cannot be read.
    bool addFolder(const utf8string& folder);
    int fileCount() const { return static_cast<int>(m_files.size()); }

    // The whole package; empty when it would not fit the format (names over 65535 bytes,
    // offsets past 4 GiB, empty path parts).
    std::string build() const;
    // Replaces the file at path whole (writeFileAtomically), readable by everyone (0644): a package
    // is content for whoever runs the game.
    bool writeTo(const utf8string& path) const;

private:
    std::map<std::string, std::string> m_files;
};

} // namespace Ovra
