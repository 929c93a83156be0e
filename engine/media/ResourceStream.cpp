// ResourceStream: opening a music file for its stream.
#include "media/ResourceStream.h"

#include "files/ArchiveManager.h"
#include "lua/LuaVar.h"
#include "media/SoundStream.h"
#include "resources/ResourceHost.h"

namespace Ovra {

ResourceStream::~ResourceStream() = default;

void ResourceStream::readSetup(const LuaVar& table)
{
    ResourceObject::readSetup(table);
    table.readFloat("volume", m_volume);
    table.readFloat("panning", m_panning);
}

void ResourceStream::load(ResourceManager* /*manager*/)
{
    // A stream that outlived unload in other hands is reused as it is: neither its file nor its
    // volume and panning are set again.
    if (!m_stream)
        m_stream = m_weakStream.lock();
    if (m_stream) {
        setLoaded();
        return;
    }
    // Stored before the file is looked for, so the resource has a stream object even when no file
    // can be opened.
    m_stream = std::make_shared<SoundStream>();
    m_weakStream = m_stream;
    const ArchiveManager* archives = resourceArchives();
    if (!archives) {
        setStatus(StatusFileNotFound);
        return;
    }
    // Opening doubles as the test for existence: an empty result means the file was not found.
    std::shared_ptr<ArchiveFile> file = archives->openFile(resolvePath(getFile()));
    if (file) {
        m_stream->setFile(std::move(file));
        m_stream->setVolume(m_volume);
        m_stream->setPanning(m_panning);
    } else {
        setStatus(StatusFileNotFound);
    }
    setLoaded();
}

void ResourceStream::unload()
{
    ResourceObject::unload();
    m_stream.reset();
}

bool ResourceStream::hasData() const
{
    return m_stream != nullptr || !m_weakStream.expired();
}

std::shared_ptr<SoundStream> ResourceStream::lockResourceContent() const
{
    // After unload this still returns the stream while another holder keeps it, and null once the
    // last one lets go.
    return m_stream ? m_stream : m_weakStream.lock();
}

utf8string ResourceStream::toString() const
{
    // Looks only at the strong reference, so a stream that lives on elsewhere after unload shows
    // as NULL.
    return ResourceObject::toString() + (m_stream ? " Object: not 0; " : " Object: NULL; ");
}

void ResourceStream::registerLuaClass(LuaState* state)
{
    registerResourceClass(state, "ResourceStream");
}

} // namespace Ovra
