// Video files of any bytes, as the Theora player reads them: stream discovery and headers,
// then decoding with the clock stepped a frame at a time and the sound track's blocks taken as
// the kit's stream thread would, until the file ends.
#include "FuzzSupport.h"

#include "core/Clock.h"
#include "media/SoundManager.h"
#include "media/TheoraData.h"
#include "media/audio/null/SilentAudioKit.h"
#include "render/RecordingRenderer.h"
#include "testing/FakeClock.h"

#include <vector>

using namespace Ovra;

namespace {

// A kit that starts and takes one user stream, whose blocks the target asks for by hand.
class FuzzKit : public SilentAudioKit
{
public:
    bool init(int, int) override { return true; }
    Stream createUserStream(int channels, int rate, int blockBytes, StreamFill fill) override
    {
        if ((channels != 1 && channels != 2) || rate <= 0 || blockBytes <= 0)
            __builtin_trap();
        m_fill = std::move(fill);
        m_block.assign(std::size_t(blockBytes), 0);
        return 1;
    }
    int playStream(Stream) override { return 0; }
    bool closeStream(Stream) override
    {
        m_fill = nullptr;
        return true;
    }
    void takeBlock()
    {
        if (m_fill)
            m_fill(m_block.data(), static_cast<int>(m_block.size()));
    }

private:
    StreamFill m_fill;
    std::vector<uint8_t> m_block;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OvraFuzz::InputFile input;
    static RecordingRenderer renderer;
    static std::shared_ptr<FuzzKit> kit = std::make_shared<FuzzKit>();
    static SoundManager manager(nullptr, kit);

    Testing::FakeClock clock;
    TheoraData player(clock);
    if (!player.open(input.write(data, size), &renderer))
        return 0;
    for (int frame = 0; frame < 300; ++frame) {
        clock.advance(40);
        player.update();
        kit->takeBlock();
        const bool videoDone = !player.hasTheora() || player.isVideoEnded();
        const bool soundDone = !player.hasVorbis() || player.isAudioEnded();
        if (videoDone && soundDone)
            break;
    }
    if (player.hasTheora() && (player.getPictureWidth() <= 0 || player.getPictureHeight() <= 0))
        __builtin_trap();
    return 0;
}
