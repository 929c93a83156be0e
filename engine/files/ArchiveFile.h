// ArchiveFile: one opened entry of an archive (or a plain file), read through a stream or
// from memory, with its own size and position.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace Ovra {

class Archive;

class ArchiveFile : public BaseObject
{
public:
    enum State
    {
        FolderStream = 0,  // a file of a folder archive, read through its own stream
        ZipEntry = 1,      // a zip entry, read whole into memory when opened
        PackageStream = 2, // a package entry, read through its own stream on the package file
        InMemory = 3,      // a stream entry whose content was loaded whole into memory
    };

    // A file without an archive reads the plain file at path (state 0).
    ArchiveFile(Archive* archive, const utf8string& path, int state);
    ~ArchiveFile() override;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens a plain file outside every archive; empty when it cannot be opened.
    static std::shared_ptr<ArchiveFile> openPlain(const utf8string& path);

    // Makes the content available again (a zip entry whose read failed, a folder file whose
    // stream was closed); nothing when it already is or when the file has no archive.
    void open();
    void close();

    Archive* getArchive() const { return m_archive; }
    const utf8string& getPath() const { return m_path; }
    utf8string getFullPath() const;
    int getState() const { return m_state; }
    // Whether there is content to read: an open stream or a buffer.
    bool isOpen() const { return hasContent(); }
    bool isScramblePending() const { return m_scramblePending; }
    uint32_t getPosition() const { return m_position; }

    // A folder file learns its size on first request; that leaves the position at the end.
    uint32_t getSize();
    // Up to length bytes from the position; never past the entry's end.
    uint32_t read(void* destination, uint32_t length);
    // origin 0 from the start, 1 from the position, 2 backwards from the end; clamped to
    // 0 .. size. Any other origin changes nothing. Answers the new position.
    uint32_t seek(int64_t offset, int origin);

    // A stream entry is read whole into a buffer two zero bytes longer than the content; the
    // stream closes and the state becomes 3. The position stays. Null without content.
    uint8_t* loadIntoMemory();
    uint8_t* getBuffer() { return loadIntoMemory(); }
    // Unscrambles the content in memory once; true only for the call that did it.
    bool descramble();

private:
    friend class Archive;

    bool hasContent() const { return m_stream != nullptr || m_buffer != nullptr; }
    void findStreamSize();
    void syncStream();
    // Called by an archive that goes away while the file is still held.
    void detach();

    Archive* m_archive;
    utf8string m_path;
    FILE* m_stream = nullptr;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_start = 0;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    int m_state;
    bool m_sizeKnown = false;
    bool m_scramblePending = true;
};

} // namespace Ovra
