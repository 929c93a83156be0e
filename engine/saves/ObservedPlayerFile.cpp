// ObservedPlayerFile: queueing delivered copies of the players file.
#include "saves/ObservedPlayerFile.h"

#include "core/ScopedLock.h"

#include <string>

namespace Ovra {

ObservedPlayerFile::ObservedPlayerFile(const utf8string& filePath)
    : ObservedFile("players.dat", filePath, utf8string()), m_mutex(Mutex::create("ObservedPlayerFile"))
{}

ObservedPlayerFile::~ObservedPlayerFile() = default;

void ObservedPlayerFile::enqueue(const void* content, std::size_t length)
{
    if (!content)
        return;
    // The bytes are copied before locking, so the mutex is held only for the push.
    utf8string copy(std::string(static_cast<const char*>(content), length));
    // PlayerManager::run holds this mutex while it merges and then empties the queue, so a copy
    // from another thread waits instead of being wiped unread.
    ScopedLock lock(*m_mutex);
    m_queue.pushBack(std::move(copy));
}

bool ObservedPlayerFile::contentChanged(const void* content, std::size_t length, int /*extra*/)
{
    enqueue(content, length);
    return true;
}

// The version goes unused: merging compares each profile's own revision instead.
bool ObservedPlayerFile::contentVersionChanged(int /*version*/, const void* content, std::size_t length,
                                               int /*extra*/)
{
    enqueue(content, length);
    return true;
}

} // namespace Ovra
