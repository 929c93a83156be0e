// Video: the stored settings and the operations every player shares.
#include "media/Video.h"

#include "media/SoundStream.h"

namespace Ovra {

Video::Video(const utf8string& fileName) : m_fileName(fileName)
{
    setLuaClass("Video");
}

Video::~Video() = default;

bool Video::open(const utf8string& fileName)
{
    m_fileName = fileName;
    return !m_fileName.empty();
}

void Video::setPaused(bool paused)
{
    if (paused)
        pause();
    else
        play();
}

void Video::show(bool play)
{
    setVisible(true);
    if (play)
        this->play();
}

void Video::hide(bool pause)
{
    setVisible(false);
    if (pause)
        this->pause();
}

} // namespace Ovra
