// Making Ogg Theora clips: the Theora and Vorbis encoders, each stream's pages with their
// presentation times, and the pages muxed as a player expects them (both beginning pages,
// then the remaining headers, then data pages in time order).
#include "testing/VideoClips.h"

#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Ovra::Testing {

namespace {

// Builds a whole clip in memory. makeTheoraClip has encodeVideo, and encodeSound when sound is
// asked for, each fill a StreamPages of its own with finished page bytes, then merges the two sets
// of data pages by time. Each encoding function creates and frees its own library state, so the
// copied pages are all that outlives it. Within a stream the header pages must be flushed before
// data goes in, and page times must be computed while that encoder is still alive.
struct TimedPage
{
    double time;
    // Breaks ties between equal times: 0 for pictures, 1 for sound, so a picture page precedes the
    // sound page of the same time.
    int order;
    std::string bytes;
};

// Copies the page out, since an ogg_page only points into its stream's buffers, which later calls
// on that stream reuse.
std::string pageBytes(const ogg_page& page)
{
    std::string bytes(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
    bytes.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    return bytes;
}

// What one stream contributes: its first page, its other header pages, its data pages.
struct StreamPages
{
    std::string first;
    std::string headers;
    std::vector<TimedPage> data;

    // A page that ends no packet has no granule position: it keeps its stream's place by
    // taking the time of the page before it.
    void add(double time, int order, const ogg_page& page)
    {
        // The granule position is then -1, which gives no usable time; a stream's very first data
        // page falls back to 0.
        if (ogg_page_granulepos(&page) < 0)
            time = data.empty() ? 0.0 : data.back().time;
        data.push_back({time, order, pageBytes(page)});
    }
};

// Flushing forces out a page even when it is not full, so the packet put in next starts a new
// page.
void flushHeaders(ogg_stream_state& stream, std::string& out)
{
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0)
        out += pageBytes(page);
}

bool encodeVideo(const ClipSpec& spec, StreamPages& pages)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(spec.frameWidth);
    info.frame_height = static_cast<ogg_uint32_t>(spec.frameHeight);
    info.pic_width = static_cast<ogg_uint32_t>(spec.picWidth);
    info.pic_height = static_cast<ogg_uint32_t>(spec.picHeight);
    info.pic_x = static_cast<ogg_uint32_t>(spec.picX);
    info.pic_y = static_cast<ogg_uint32_t>(spec.picY);
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = static_cast<th_pixel_fmt>(spec.pixelFormat);
    // With no target bitrate, libtheora encodes by the quality set below.
    info.target_bitrate = 0;
    info.quality = spec.quality;
    info.fps_numerator = static_cast<ogg_uint32_t>(spec.fps);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder)
        return false;

    ogg_stream_state stream;
    // The serial number tells the streams apart in the muxed clip, so it must differ from the
    // sound stream's 0x7e02.
    ogg_stream_init(&stream, 0x7e01);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    // Every header packet must be taken out before the first picture goes in.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        // The identification header sits alone on the stream's first page.
        flushHeaders(stream, first ? pages.first : pages.headers);
        first = false;
    }
    th_comment_clear(&comment);

    // For a 32 x 32 frame the chroma planes are 16 x 16 in 4:2:0, 16 x 32 in 4:2:2 and 32 x 32 in
    // 4:4:4.
    const int chromaShiftX = spec.pixelFormat == TH_PF_444 ? 0 : 1;
    const int chromaShiftY = spec.pixelFormat == TH_PF_420 ? 1 : 0;
    const int chromaWidth = spec.frameWidth >> chromaShiftX;
    const int chromaHeight = spec.frameHeight >> chromaShiftY;
    std::vector<unsigned char> luma(std::size_t(spec.frameWidth) * std::size_t(spec.frameHeight));
    std::vector<unsigned char> cb(std::size_t(chromaWidth) * std::size_t(chromaHeight));
    std::vector<unsigned char> cr(cb.size());
    const auto colourOf = [&](int frame, int x, int y) {
        return spec.colour ? spec.colour(frame, x, y) : Yuv{frameLuma(frame), 128, 128};
    };

    bool ok = true;
    for (int frame = 0; frame < spec.frames && ok; ++frame) {
        for (int y = 0; y < spec.frameHeight; ++y)
            for (int x = 0; x < spec.frameWidth; ++x)
                luma[std::size_t(y) * std::size_t(spec.frameWidth) + std::size_t(x)] =
                    colourOf(frame, x, y).y;
        for (int y = 0; y < chromaHeight; ++y)
            for (int x = 0; x < chromaWidth; ++x) {
                // In 4:2:0, chroma sample (3, 2) takes the colour of frame pixel (6, 4).
                const Yuv c = colourOf(frame, x << chromaShiftX, y << chromaShiftY);
                cb[std::size_t(y) * std::size_t(chromaWidth) + std::size_t(x)] = c.cb;
                cr[std::size_t(y) * std::size_t(chromaWidth) + std::size_t(x)] = c.cr;
            }
        th_ycbcr_buffer buffer;
        buffer[0] = {spec.frameWidth, spec.frameHeight, spec.frameWidth, luma.data()};
        buffer[1] = {chromaWidth, chromaHeight, chromaWidth, cb.data()};
        buffer[2] = {chromaWidth, chromaHeight, chromaWidth, cr.data()};
        ok = th_encode_ycbcr_in(encoder, buffer) == 0;
        // Marks the final packet as the end of the stream, and below makes the partly filled last
        // page come out too.
        const int last = frame + 1 == spec.frames ? 1 : 0;
        while (ok && th_encode_packetout(encoder, last, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        while (ok && (last ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) > 0)
            pages.add(th_granule_time(encoder, ogg_page_granulepos(&page)), 0, page);
    }
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return ok;
}

bool encodeSound(const ClipSpec& spec, StreamPages& pages)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, spec.soundChannels, spec.soundRate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7e02);

    ogg_packet ident, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &ident, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &ident);
    flushHeaders(stream, pages.first);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    flushHeaders(stream, pages.headers);

    // By default 4 pictures at 10 a second give 0.4 s, which at 22050 Hz is 8820 samples per
    // channel.
    const double seconds = spec.soundSeconds > 0 ? spec.soundSeconds : double(spec.frames) / spec.fps;
    const long total = std::lround(seconds * spec.soundRate);
    // Moves what the encoder has ready into pages. Blocks pass through the bitrate manager, which
    // hands out the packets, so vorbis_analysis gets no packet of its own.
    const auto drain = [&](bool last) {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
                ogg_stream_packetin(&stream, &packet);
        }
        ogg_page page;
        while ((last ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) > 0)
            pages.add(vorbis_granule_time(&dsp, ogg_page_granulepos(&page)), 1, page);
    };
    constexpr long kChunk = 1024;
    // 8820 samples go in as eight chunks of 1024 and one of 628.
    for (long done = 0; done < total; done += kChunk) {
        const long count = std::min(kChunk, total - done);
        float** planes = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (long i = 0; i < count; ++i) {
            // Counting from the start of the track, not of the chunk, keeps the wave continuous
            // where chunks meet.
            const double wave = std::sin(2 * std::numbers::pi * 441.0 * double(done + i) / spec.soundRate);
            for (int c = 0; c < spec.soundChannels; ++c)
                planes[c][i] = static_cast<float>(wave * (c == 0 ? 0.5 : 0.25));
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain(false);
    }
    // Writing zero samples tells the encoder that the input has ended, so that it releases its
    // remaining blocks.
    vorbis_analysis_wrote(&dsp, 0);
    drain(true);

    // The info goes last, because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

} // namespace

std::string makeTheoraClip(const ClipSpec& spec)
{
    StreamPages video;
    if (!encodeVideo(spec, video))
        return std::string();
    StreamPages sound;
    if (spec.soundChannels > 0 && !encodeSound(spec, sound))
        return std::string();

    std::vector<TimedPage> data = video.data;
    data.insert(data.end(), sound.data.begin(), sound.data.end());
    // Stability matters for pages that borrowed the time of the page before them: equal in time
    // and order, they must stay behind it.
    std::stable_sort(data.begin(), data.end(), [](const TimedPage& a, const TimedPage& b) {
        return a.time < b.time || (a.time == b.time && a.order < b.order);
    });
    std::string clip = video.first + sound.first + video.headers + sound.headers;
    for (const TimedPage& page : data)
        clip += page.bytes;
    return clip;
}

} // namespace Ovra::Testing
