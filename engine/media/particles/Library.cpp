// Library: reading files through the file access and handing out their ParticleFiles.
#include "media/particles/Library.h"

#include "lua/LuaState.h"
#include "media/particles/DeviceLink.h"
#include "media/particles/FileReader.h"
#include "media/particles/ParticleFile.h"
#include "media/particles/ParticleFileData.h"
#include "media/particles/RandomSource.h"
#include "media/particles/iFileIO.h"

#include <exception>
#include <string>

namespace Ovra::Particles {

namespace {

// The bytes from the position to the end; false when a read fails or the file is too large.
bool readAll(iFileIO& file, std::string& bytes, utf8string& reason)
{
    const int start = file.tell();
    // Seeking to the end yields the end position, from which the size follows. The next line must
    // go back to start, or the reads would find nothing.
    const int end = file.seek(0, 2);
    file.seek(start, 0);
    // A negative end is caught as well, being less than a start of 0 or more.
    if (start < 0 || end < start) {
        reason = "cannot be read";
        return false;
    }
    // Tested before the buffer is made. The limit also keeps the remaining size within int for the
    // read call below.
    if (static_cast<std::size_t>(end - start) > MaxFileBytes) {
        reason = utf8string("larger than ") + utf8string(std::to_string(MaxFileBytes)) + " bytes";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(end - start));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A read may deliver less than was asked for, so the loop goes on from done until the
        // buffer is full or nothing more comes.
        const int count = file.read(bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (count < 0) {
            reason = "cannot be read";
            return false;
        }
        if (count == 0)
            break; // shorter than it said: the reader will find what is missing
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return true;
}

} // namespace

Library::Library() : m_link(std::make_shared<DeviceLink>()), m_random(std::make_shared<SeededRandom>(0))
{}

Library::~Library()
{
    shutdown();
}

bool Library::init(iDevice* device)
{
    if (!device)
        return false;
    m_link->attach(device);
    return true;
}

void Library::setRandomSource(std::shared_ptr<iRandomSource> random)
{
    if (random)
        m_random = std::move(random);
}

std::unique_ptr<ParticleFile> Library::loadFile(iFileIO& file, const utf8string& name, utf8string& error)
{
    try {
        std::string bytes;
        utf8string reason;
        if (!readAll(file, bytes, reason)) {
            error = name + ": " + reason;
            return nullptr;
        }
        // Taken after the file has been read, so slow file access does not hold up other loads. It
        // guards both the making of m_lua and its use.
        std::lock_guard<std::mutex> lock(m_loadMutex);
        if (!m_lua)
            m_lua = std::make_unique<LuaState>();
        auto data = std::make_shared<ParticleFileData>();
        if (!readParticleFile(*m_lua, bytes, name, data->content, error))
            return nullptr;
        // The file shares the link and the random source, so both outlive the library if need be,
        // and a later setRandomSource does not change this file.
        return std::make_unique<ParticleFile>(std::move(data), m_link, m_random);
    } catch (const std::exception& e) {
        error = name + ": " + utf8string(e.what());
        return nullptr;
    }
}

void Library::shutdown()
{
    // Files hold this same link, so detaching it here reaches them all. The destructor comes
    // through here again after an explicit shutdown.
    m_link->detach();
}

} // namespace Ovra::Particles
