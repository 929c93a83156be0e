// TheoraData: one playback of an Ogg file with a Theora picture stream and an optional Vorbis
// sound track: finding the streams and their headers, decoding what is due each frame into the
// picture and the sound ring, and the user stream of the audio kit that plays the sound.
#pragma once

#include "core/Clock.h"
#include "core/utf8string.h"
#include "media/audio/iAudioKit.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <memory>

namespace Ovra {

class ArchiveFile;
class Image;
class Renderer;
class VideoAudioRing;

class TheoraData
{
public:
    // Pictures larger than this on a side are not decoded: no texture could show them, and a
    // damaged header would have the decoder take gigabytes.
    static constexpr int kMaxPictureSide = 4096;
    static constexpr int kReadChunk = 4096;

    explicit TheoraData(iClock& clock);
    // Closes everything still open.
    ~TheoraData();
    TheoraData(const TheoraData&) = delete;
    TheoraData& operator=(const TheoraData&) = delete;

    // Opens the file (through the archives, else as a plain path), finds the first Theora and
    // the first Vorbis stream with their three headers each, makes the picture (reusing the
    // image given with setImage when it has the picture's size) and, with sound available,
    // makes the kit's user stream, which plays from the first picture on. A stream that breaks
    // off before its headers are complete is left out. False only when the file does not open.
    bool open(const utf8string& path, Renderer* renderer);
    // Decodes what is due: sound until both ring buffers are full, pictures until one is ready
    // (late ones are dropped), reading the file as the streams run dry; shows the ready picture
    // when its time has come and decodes the next; hands the volume to the kit.
    void update();
    // Freezes or resumes the clock and pauses or resumes the kit's channel.
    void setPaused(bool paused);
    // The video clock, seconds.
    double getTime() const;
    // Closes the kit stream, the decoders and the file; the player can open again.
    void close();

    bool isOpen() const { return m_opened; }
    bool hasTheora() const { return m_theoraActive; }
    bool hasVorbis() const { return m_vorbisActive; }
    bool isVideoEnded() const { return m_videoEnded; }
    bool isAudioEnded() const { return m_audioEnded; }
    bool isPaused() const { return m_paused; }
    bool isFirstFrameShown() const { return m_firstFrameShown; }
    // The picture's size: pic_x and pic_y rounded down to even, the far edges rounded up.
    int getPictureWidth() const { return m_pictureWidth; }
    int getPictureHeight() const { return m_pictureHeight; }
    // Pictures converted so far.
    int getFramesShown() const { return m_framesShown; }
    const std::shared_ptr<Image>& getImage() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    void setVolume(float volume) { m_volume = volume; }
    // The kit's channel of the sound, -1 before the first picture and without sound.
    int getChannel() const { return m_channel; }
    iAudioKit::Stream getKitStream() const { return m_kitStream; }

private:
    // The decoder's current picture into the image.
    void writeFrame();
    // Everything back to the constructed state but the image, after clear.
    void reset();
    void clear();
    // Up to one chunk of the file into the sync layer; the bytes read, 0 at its end.
    int readChunk();
    // The current page to every active stream.
    void queuePage();
    bool findStreams();
    bool readHeaders();
    void startDecoder(Renderer* renderer);
    void startSound();
    void playSilent();
    void startOutput();
    // The first picture shows (or there are none): sound is handed over and heard from now on.
    void openGate();
    void disableTheora();
    void disableVorbis();
    // Decodes sound until both ring buffers are full and pictures until one is ready, reading
    // the file as the streams run dry; at the end of the data, sets the ended flags when
    // mayEnd.
    void decodeDue(bool mayEnd);
    // One round of sound decoding into the ring; false when no packet was left.
    bool decodeSound();
    // One picture packet; false when none was left.
    bool decodePicture();
    void applyVolume();

    iClock& m_clock;
    std::shared_ptr<ArchiveFile> m_file;
    bool m_fileEnded = false;
    bool m_opened = false;

    ogg_sync_state m_sync;
    ogg_page m_page;
    ogg_stream_state m_theoraStream;
    ogg_stream_state m_vorbisStream;
    bool m_theoraStreamInit = false;
    bool m_vorbisStreamInit = false;

    th_info m_theoraInfo;
    th_comment m_theoraComment;
    th_setup_info* m_setup = nullptr;
    th_dec_ctx* m_decoder = nullptr;
    int m_theoraHeaders = 0;
    bool m_theoraActive = false;

    vorbis_info m_vorbisInfo;
    vorbis_comment m_vorbisComment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    bool m_dspInit = false;
    int m_vorbisHeaders = 0;
    bool m_vorbisActive = false;

    bool m_audioEnded = false;
    bool m_videoEnded = false;
    bool m_paused = false;
    bool m_firstFrameShown = false;
    bool m_frameReady = false;
    double m_frameTime = 0.0;
    int m_framesShown = 0;

    std::shared_ptr<Image> m_image;
    int m_pictureX = 0;
    int m_pictureY = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;

    // Shared with the fill the kit calls on its stream thread, which keeps it alive.
    std::shared_ptr<VideoAudioRing> m_ring;
    std::weak_ptr<iAudioKit> m_kit;
    iAudioKit::Stream m_kitStream = 0;
    int m_channel = -1;
    int m_rate = 0;
    float m_volume = 1.0f;
    int m_kitVolume = -1;
};

} // namespace Ovra
