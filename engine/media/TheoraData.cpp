// TheoraData: opening (streams, headers, decoder, picture, kit stream), the decode loop that
// keeps sound and picture due, the picture conversion, pausing and closing.
#include "media/TheoraData.h"

#include "core/DebugLog.h"
#include "files/ArchiveFile.h"
#include "media/SoundManager.h"
#include "media/SoundUnits.h"
#include "media/VideoAudioRing.h"
#include "media/YuvTables.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"
#include "resources/ResourceHost.h"

#include <algorithm>

namespace Ovra {

namespace {

// The image's picture size, 0 x 0 without data.
PointI imageSize(const std::shared_ptr<Image>& image)
{
    const std::shared_ptr<ImageFrame> frame = image ? image->getFrame(0) : nullptr;
    if (!frame || !frame->getData())
        return {0, 0};
    return {frame->getData()->getWidth(), frame->getData()->getHeight()};
}

} // namespace

TheoraData::TheoraData(iClock& clock) : m_clock(clock)
{
    reset();
}

TheoraData::~TheoraData()
{
    clear();
}

void TheoraData::reset()
{
    ogg_sync_init(&m_sync);
    th_info_init(&m_theoraInfo);
    th_comment_init(&m_theoraComment);
    vorbis_info_init(&m_vorbisInfo);
    vorbis_comment_init(&m_vorbisComment);
    m_fileEnded = false;
    m_opened = false;
    m_theoraHeaders = 0;
    m_theoraActive = false;
    m_vorbisHeaders = 0;
    m_vorbisActive = false;
    m_audioEnded = false;
    m_videoEnded = false;
    m_paused = false;
    m_firstFrameShown = false;
    m_frameReady = false;
    m_frameTime = 0.0;
    m_framesShown = 0;
    m_pictureX = m_pictureY = m_pictureWidth = m_pictureHeight = 0;
    m_ring = std::make_shared<VideoAudioRing>(m_clock);
    m_kitVolume = -1;
    m_rate = 0;
}

void TheoraData::close()
{
    clear();
    reset();
}

// Every library structure cleared: each clear leaves its structure zeroed, so clearing twice is
// harmless.
void TheoraData::clear()
{
    if (m_kitStream != 0) {
        if (const std::shared_ptr<iAudioKit> kit = m_kit.lock())
            kit->closeStream(m_kitStream);
        m_kitStream = 0;
    }
    m_kit.reset();
    m_channel = -1;
    if (m_decoder)
        th_decode_free(m_decoder);
    m_decoder = nullptr;
    if (m_setup)
        th_setup_free(m_setup);
    m_setup = nullptr;
    if (m_theoraStreamInit)
        ogg_stream_clear(&m_theoraStream);
    m_theoraStreamInit = false;
    th_info_clear(&m_theoraInfo);
    th_comment_clear(&m_theoraComment);
    if (m_dspInit) {
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
    }
    m_dspInit = false;
    if (m_vorbisStreamInit)
        ogg_stream_clear(&m_vorbisStream);
    m_vorbisStreamInit = false;
    vorbis_comment_clear(&m_vorbisComment);
    vorbis_info_clear(&m_vorbisInfo);
    ogg_sync_clear(&m_sync);
    m_file.reset();
}

int TheoraData::readChunk()
{
    if (!m_file || m_fileEnded)
        return 0;
    char* buffer = ogg_sync_buffer(&m_sync, kReadChunk);
    const uint32_t got = buffer ? m_file->read(buffer, kReadChunk) : 0;
    if (got == 0) {
        m_fileEnded = true;
        return 0;
    }
    ogg_sync_wrote(&m_sync, static_cast<long>(got));
    return static_cast<int>(got);
}

namespace {

// The next complete page of the sync layer, stepping over bytes it could not sync to.
bool takePage(ogg_sync_state& sync, ogg_page& page)
{
    for (;;) {
        const int result = ogg_sync_pageout(&sync, &page);
        if (result > 0)
            return true;
        if (result == 0)
            return false;
    }
}

} // namespace

void TheoraData::queuePage()
{
    // Each stream takes only the pages of its own serial number.
    if (m_theoraActive)
        ogg_stream_pagein(&m_theoraStream, &m_page);
    if (m_vorbisActive)
        ogg_stream_pagein(&m_vorbisStream, &m_page);
}

void TheoraData::disableTheora()
{
    m_theoraActive = false;
}

void TheoraData::disableVorbis()
{
    m_vorbisActive = false;
}

// The beginning pages come first in an Ogg file: each starts a stream whose first packet says
// what it holds.
bool TheoraData::findStreams()
{
    for (;;) {
        if (!takePage(m_sync, m_page)) {
            if (readChunk() == 0)
                return false;
            continue;
        }
        if (!ogg_page_bos(&m_page)) {
            queuePage();
            return true;
        }
        ogg_stream_state test;
        ogg_stream_init(&test, ogg_page_serialno(&m_page));
        ogg_stream_pagein(&test, &m_page);
        ogg_packet packet;
        const bool hasPacket = ogg_stream_packetout(&test, &packet) == 1;
        if (hasPacket && !m_theoraStreamInit &&
            th_decode_headerin(&m_theoraInfo, &m_theoraComment, &m_setup, &packet) > 0) {
            m_theoraStream = test;
            m_theoraStreamInit = true;
            m_theoraActive = true;
            m_theoraHeaders = 1;
        } else if (hasPacket && !m_vorbisStreamInit &&
                   vorbis_synthesis_headerin(&m_vorbisInfo, &m_vorbisComment, &packet) == 0) {
            m_vorbisStream = test;
            m_vorbisStreamInit = true;
            m_vorbisActive = true;
            m_vorbisHeaders = 1;
        } else {
            ogg_stream_clear(&test);
        }
    }
}

bool TheoraData::readHeaders()
{
    const auto pending = [this] {
        return (m_theoraActive && m_theoraHeaders < 3) || (m_vorbisActive && m_vorbisHeaders < 3);
    };
    ogg_packet packet;
    while (pending()) {
        while (m_theoraActive && m_theoraHeaders < 3) {
            const int got = ogg_stream_packetout(&m_theoraStream, &packet);
            if (got == 0)
                break;
            // A gap, a data packet before the last header, or a broken header.
            if (got < 0 || th_decode_headerin(&m_theoraInfo, &m_theoraComment, &m_setup, &packet) <= 0) {
                disableTheora();
                break;
            }
            ++m_theoraHeaders;
        }
        while (m_vorbisActive && m_vorbisHeaders < 3) {
            const int got = ogg_stream_packetout(&m_vorbisStream, &packet);
            if (got == 0)
                break;
            if (got < 0 || vorbis_synthesis_headerin(&m_vorbisInfo, &m_vorbisComment, &packet) != 0) {
                disableVorbis();
                break;
            }
            ++m_vorbisHeaders;
        }
        if (!pending())
            break;
        if (takePage(m_sync, m_page)) {
            queuePage();
        } else if (readChunk() == 0) {
            disableTheora();
            disableVorbis();
        }
    }
    return m_theoraActive || m_vorbisActive;
}

void TheoraData::startDecoder(Renderer* renderer)
{
    if (m_theoraActive &&
        (m_theoraInfo.frame_width > kMaxPictureSide || m_theoraInfo.frame_height > kMaxPictureSide)) {
        debugLogFormat("Video: pictures of %u x %u are not decoded.", m_theoraInfo.frame_width,
                       m_theoraInfo.frame_height);
        disableTheora();
    }
    if (m_theoraActive) {
        m_decoder = th_decode_alloc(&m_theoraInfo, m_setup);
        if (!m_decoder)
            disableTheora();
    }
    if (!m_theoraActive) {
        th_info_clear(&m_theoraInfo);
        th_info_init(&m_theoraInfo);
        m_image.reset();
        return;
    }
    // Whole chroma pairs: the picture starts on an even pixel and ends after an odd one.
    const int x = static_cast<int>(m_theoraInfo.pic_x);
    const int y = static_cast<int>(m_theoraInfo.pic_y);
    m_pictureX = x & ~1;
    m_pictureY = y & ~1;
    m_pictureWidth = ((x + static_cast<int>(m_theoraInfo.pic_width) + 1) & ~1) - m_pictureX;
    m_pictureHeight = ((y + static_cast<int>(m_theoraInfo.pic_height) + 1) & ~1) - m_pictureY;
    const PointI size = imageSize(m_image);
    if (m_image && size.x == m_pictureWidth && size.y == m_pictureHeight)
        return;
    m_image = renderer ? renderer->createImage("TheoraVideo1", 3, m_pictureWidth, m_pictureHeight) : nullptr;
}

void TheoraData::startSound()
{
    if (m_vorbisActive) {
        m_dspInit = vorbis_synthesis_init(&m_dsp, &m_vorbisInfo) == 0;
        if (m_dspInit)
            vorbis_block_init(&m_dsp, &m_block);
    }
    const std::shared_ptr<iAudioKit> kit = soundAvailable() ? SoundManager::runningKit() : nullptr;
    if (m_vorbisActive && m_dspInit && kit) {
        // The kit takes mono or stereo; a track of more channels plays its first two.
        const int channels = m_vorbisInfo.channels == 1 ? 1 : 2;
        m_rate = static_cast<int>(m_vorbisInfo.rate);
        m_ring->enableSound(channels, m_rate);
        const std::shared_ptr<VideoAudioRing> ring = m_ring;
        m_kitStream = kit->createUserStream(channels, m_rate, VideoAudioRing::kBufferBytes,
                                            [ring](void* buffer, int bytes) { ring->fill(buffer, bytes); });
        if (m_kitStream != 0) {
            m_kit = kit;
            return;
        }
    }
    playSilent();
}

// The sound track is not decoded any further and the timer clocks the pictures.
void TheoraData::playSilent()
{
    if (m_kitStream != 0)
        if (const std::shared_ptr<iAudioKit> kit = m_kit.lock())
            kit->closeStream(m_kitStream);
    m_kitStream = 0;
    m_kit.reset();
    m_ring->enableSound(0, 0);
    if (m_dspInit) {
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        m_dspInit = false;
    }
    disableVorbis();
    vorbis_info_clear(&m_vorbisInfo);
    vorbis_info_init(&m_vorbisInfo);
}

// The stream plays from the first picture on, so that no silence queued ahead of the sound
// keeps the two apart.
void TheoraData::startOutput()
{
    if (m_kitStream == 0 || m_channel >= 0)
        return;
    const std::shared_ptr<iAudioKit> kit = m_kit.lock();
    m_channel = kit ? kit->playStream(m_kitStream) : -1;
    if (m_channel < 0) {
        playSilent();
        return;
    }
    if (m_paused)
        kit->setPaused(m_channel, true);
    applyVolume();
}

void TheoraData::openGate()
{
    m_ring->openGate();
    startOutput();
}

bool TheoraData::open(const utf8string& path, Renderer* renderer)
{
    close();
    m_file = openResourceFile(path);
    if (!m_file || !m_file->isOpen())
        m_file = ArchiveFile::openPlain(path);
    if (!m_file)
        return false;
    m_opened = true;
    findStreams();
    readHeaders();
    startDecoder(renderer);
    if (m_setup)
        th_setup_free(m_setup);
    m_setup = nullptr;
    th_comment_clear(&m_theoraComment);
    vorbis_comment_clear(&m_vorbisComment);
    startSound();
    if (!m_theoraActive)
        openGate();
    return true;
}

bool TheoraData::decodeSound()
{
    float** pcm = nullptr;
    const int waiting = vorbis_synthesis_pcmout(&m_dsp, &pcm);
    if (waiting > 0) {
        vorbis_synthesis_read(&m_dsp, m_ring->write(pcm, waiting));
        return true;
    }
    ogg_packet packet;
    const int got = ogg_stream_packetout(&m_vorbisStream, &packet);
    if (got == 0)
        return false;
    // A gap in the packets is stepped over.
    if (got > 0 && vorbis_synthesis(&m_block, &packet) == 0)
        vorbis_synthesis_blockin(&m_dsp, &m_block);
    return true;
}

bool TheoraData::decodePicture()
{
    ogg_packet packet;
    const int got = ogg_stream_packetout(&m_theoraStream, &packet);
    if (got == 0)
        return false;
    if (got < 0)
        return true;
    if (packet.granulepos >= 0)
        th_decode_ctl(m_decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
    ogg_int64_t granule = 0;
    if (th_decode_packetin(m_decoder, &packet, &granule) >= 0) {
        m_frameTime = th_granule_time(m_decoder, granule);
        // A picture whose time has passed is dropped, so the pictures follow the clock.
        if (getTime() <= m_frameTime)
            m_frameReady = true;
    }
    return true;
}

void TheoraData::decodeDue(bool mayEnd)
{
    for (;;) {
        if ((!m_theoraActive || m_frameReady) && (!m_vorbisActive || m_ring->getFullBuffers() == 2))
            break;
        bool audioStarved = false;
        bool videoStarved = false;
        if (m_vorbisActive && m_ring->getFullBuffers() < 2)
            audioStarved = !decodeSound();
        if (m_theoraActive && !m_frameReady)
            videoStarved = !decodePicture();
        if (!audioStarved && !videoStarved)
            continue;

        // A stream ran dry: more pages, from what the sync layer holds or from the file.
        bool queued = false;
        for (;;) {
            while (takePage(m_sync, m_page)) {
                queuePage();
                queued = true;
            }
            if (queued || readChunk() == 0)
                break;
        }
        if (queued)
            continue;

        // The end of the data.
        const bool soundDone = !m_vorbisActive || audioStarved || m_ring->getFullBuffers() == 2;
        if ((!m_theoraActive || videoStarved || m_frameReady) && soundDone) {
            // The last sound, padded to a whole buffer, is still to be heard.
            if (m_vorbisActive && audioStarved)
                m_ring->flushPartial();
            if (mayEnd) {
                m_videoEnded = !m_theoraActive || (videoStarved && !m_frameReady);
                m_audioEnded = !m_vorbisActive || (audioStarved && m_ring->getFullBuffers() == 0);
                m_ring->setSoundEnded(m_audioEnded);
            }
            break;
        }
    }
}

void TheoraData::update()
{
    if (!m_opened)
        return;
    m_ring->startClock();
    if (m_channel >= 0)
        if (const std::shared_ptr<iAudioKit> kit = m_kit.lock())
            m_ring->hear(static_cast<int64_t>(kit->getStreamTime(m_kitStream)) * m_rate / 1000);
    decodeDue(true);
    if (m_frameReady && getTime() >= m_frameTime) {
        writeFrame();
        m_frameReady = false;
        if (!m_firstFrameShown) {
            m_firstFrameShown = true;
            openGate();
        }
        // The next picture is decoded at once, so it waits ready for its time; decoded only at
        // the next update, its time would often have passed and it would be dropped. The end
        // of the file counts from the next update, so the last picture is seen.
        decodeDue(false);
    }
    applyVolume();
}

void TheoraData::writeFrame()
{
    th_ycbcr_buffer buffer;
    if (th_decode_ycbcr_out(m_decoder, buffer) != 0)
        return;
    ++m_framesShown;
    if (!m_image || !m_image->lockPixels())
        return;
    const std::shared_ptr<ImageData>& data = m_image->getFrame(0)->getData();
    if (uint32_t* pixels = data->getPixels()) {
        YuvPlane planes[3];
        for (int i = 0; i < 3; ++i)
            planes[i] = {buffer[i].width, buffer[i].height, buffer[i].stride, buffer[i].data};
        convertYuvPicture(yuvTables(), planes, m_theoraInfo.pixel_fmt, m_pictureX, m_pictureY,
                          std::min(m_pictureWidth, data->getWidth()),
                          std::min(m_pictureHeight, data->getHeight()), pixels, data->getPitch() / 4);
    }
    m_image->unlockPixels();
}

double TheoraData::getTime() const
{
    return m_ring->getTime();
}

void TheoraData::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    m_ring->setPaused(paused);
    if (m_channel >= 0)
        if (const std::shared_ptr<iAudioKit> kit = m_kit.lock())
            kit->setPaused(m_channel, paused);
}

void TheoraData::applyVolume()
{
    const std::shared_ptr<iAudioKit> kit = m_channel >= 0 ? m_kit.lock() : nullptr;
    if (!kit)
        return;
    float volume = m_volume;
    if (const SoundManager* manager = SoundManager::current())
        volume *= manager->getSoundVolume();
    const int level = toKitLevel(static_cast<double>(volume) * 255.0);
    if (level != m_kitVolume && kit->setVolumeAbsolute(m_channel, level))
        m_kitVolume = level;
}

} // namespace Ovra
