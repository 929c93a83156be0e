// Playing a 640 x 360 Theora clip through the video player (Ogg reading, decoding and the
// conversion of every picture into the image) against decoding the same file with libogg and
// libtheora alone, in the same run; x_raw is player time / raw time.
#include "core/Clock.h"
#include "media/TheoraData.h"
#include "render/RecordingRenderer.h"
#include "testing/FakeClock.h"
#include "testing/VideoClips.h"

#include <benchmark/benchmark.h>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr int kFrames = 50;
constexpr int kFps = 25;
constexpr int kFrameMs = 1000 / kFps;

// Moving gradients under a grain that changes every picture, so the pictures carry the detail
// (and the bit rate, about 1 Mbit/s) of filmed footage rather than flat art.
std::string makeFixture()
{
    Ovra::Testing::ClipSpec spec;
    spec.frameWidth = 640;
    spec.frameHeight = 368;
    spec.picWidth = 640;
    spec.picHeight = 360;
    spec.fps = kFps;
    spec.frames = kFrames;
    spec.quality = 48;
    spec.colour = [](int frame, int x, int y) {
        uint32_t hash = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(frame) * 2246822519u;
        hash ^= hash >> 15;
        hash *= 2246822519u;
        const int grain = int(hash >> 29);
        return Ovra::Testing::Yuv{uint8_t(16 + (x + 3 * frame + y / 2) % 200 + grain),
                                  uint8_t(64 + (x / 5 + frame) % 128),
                                  uint8_t(64 + (y / 3 + 2 * frame) % 128)};
    };
    const std::string path = (std::filesystem::temp_directory_path() / "ovra-bench-640x360.ogv").string();
    const std::string bytes = Ovra::Testing::makeTheoraClip(spec);
    std::printf("clip: %d pictures of 640 x 360, %.0f kbit/s\n", kFrames,
                bytes.size() * 8.0 / 1000 / (double(kFrames) / kFps));
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}

const std::string& fixture()
{
    static const std::string path = makeFixture();
    return path;
}

// Every packet of the Theora stream decoded and its picture asked for, straight from the file.
int decodeRaw()
{
    FILE* in = std::fopen(fixture().c_str(), "rb");
    if (!in)
        return 0;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool haveStream = false;
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    int headers = 0;
    int frames = 0;
    ogg_page page;
    ogg_packet packet;
    for (;;) {
        if (ogg_sync_pageout(&sync, &page) != 1) {
            char* buffer = ogg_sync_buffer(&sync, 4096);
            const size_t got = std::fread(buffer, 1, 4096, in);
            if (got == 0)
                break;
            ogg_sync_wrote(&sync, long(got));
            continue;
        }
        if (!haveStream) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            haveStream = true;
        }
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            if (headers < 3) {
                if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                    ++headers;
                if (headers == 3)
                    decoder = th_decode_alloc(&info, setup);
                continue;
            }
            if (packet.granulepos >= 0)
                th_decode_ctl(decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
            ogg_int64_t granule = 0;
            th_ycbcr_buffer picture;
            if (th_decode_packetin(decoder, &packet, &granule) >= 0 &&
                th_decode_ycbcr_out(decoder, picture) == 0)
                ++frames;
        }
    }
    if (decoder)
        th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (haveStream)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    std::fclose(in);
    return frames;
}

// The whole clip through the player, one update per picture so that every picture is due
// once and converted.
int playWithPlayer(Ovra::Renderer& renderer)
{
    Ovra::Testing::FakeClock clock;
    Ovra::TheoraData player(clock);
    if (!player.open(fixture(), &renderer))
        return 0;
    player.update();
    // Just past each picture's time, never on it.
    clock.advance(1);
    while (!player.isVideoEnded()) {
        clock.advance(kFrameMs);
        player.update();
    }
    return player.getFramesShown();
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RawLibtheora(benchmark::State& state)
{
    fixture();
    for (auto _ : state)
        if (decodeRaw() != kFrames)
            state.SkipWithError("raw decode failed");
}
BENCHMARK(BM_RawLibtheora)->Unit(benchmark::kMillisecond);

void BM_TheoraPlayer(benchmark::State& state)
{
    fixture();
    Ovra::RecordingRenderer renderer;
    for (auto _ : state)
        if (playWithPlayer(renderer) != kFrames)
            state.SkipWithError("the player did not show every picture");
}
BENCHMARK(BM_TheoraPlayer)->Unit(benchmark::kMillisecond);

// Both alternate within each iteration, so both see the same machine state.
void BM_PlayerOverRaw(benchmark::State& state)
{
    fixture();
    Ovra::RecordingRenderer renderer;
    double raw = 0.0;
    double player = 0.0;
    for (auto _ : state) {
        raw += secondsOf([] { decodeRaw(); });
        player += secondsOf([&] { playWithPlayer(renderer); });
    }
    state.counters["x_raw"] = raw > 0.0 ? player / raw : 0.0;
}
BENCHMARK(BM_PlayerOverRaw)->Unit(benchmark::kMillisecond);

} // namespace
