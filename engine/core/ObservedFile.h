// ObservedFile: the callback interface for one file whose content a synchronisation service
// outside the engine may replace. It names the file and is handed new contents; it never
// watches the disk itself.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"

#include <cstddef>

namespace Ovra {

class ObservedFile : public Interface
{
public:
    ObservedFile(const utf8string& fileName, const utf8string& filePath, const utf8string& extraText);
    ~ObservedFile() override;

    // The notifications a delivering service calls, possibly on its own thread: a subclass that
    // hands content to the main loop guards its queue. The base accepts everything and keeps
    // nothing.
    virtual bool contentChanged(const void* content, std::size_t length, int extra);
    virtual bool firstQuery();
    // True when count is above 0.
    virtual bool countQuery(int count);
    virtual bool contentVersionChanged(int version, const void* content, std::size_t length, int extra);
    virtual bool lastQuery();

    // The file's name without folder ("players.dat").
    const utf8string& getFileName() const { return m_fileName; }
    const utf8string& getFilePath() const { return m_filePath; }
    const utf8string& getExtraText() const { return m_extraText; }

private:
    const utf8string m_fileName;
    const utf8string m_filePath;
    const utf8string m_extraText;
};

} // namespace Ovra
