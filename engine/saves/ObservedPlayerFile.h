// ObservedPlayerFile: the players file as a synchronisation service sees it. Delivered
// contents are queued, on whatever thread delivers them, for the player manager to merge on
// the main thread.
#pragma once

#include "core/Mutex.h"
#include "core/ObservedFile.h"
#include "core/OvVector.h"

#include <memory>

namespace Ovra {

class ObservedPlayerFile : public ObservedFile
{
public:
    // File name "players.dat" at the given path, no extra text.
    explicit ObservedPlayerFile(const utf8string& filePath);
    ~ObservedPlayerFile() override;

    // Both queue a copy of the bytes under the mutex; a null content is ignored. Always true.
    bool contentChanged(const void* content, std::size_t length, int extra) override;
    bool contentVersionChanged(int version, const void* content, std::size_t length, int extra) override;

    // The re-entrant mutex "ObservedPlayerFile" that guards the queue (and the saves).
    Mutex& getMutex() const { return *m_mutex; }
    // Read and emptied only while the mutex is held.
    OvVector<utf8string>& getQueue() { return m_queue; }

private:
    void enqueue(const void* content, std::size_t length);

    OvVector<utf8string> m_queue;
    std::shared_ptr<Mutex> m_mutex;
};

} // namespace Ovra
