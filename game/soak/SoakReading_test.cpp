// What a reading at a shift's start or end counts: the Lua state without its garbage, the
// pictures' pixels, the running audio kit's sound and the blocks the allocator has handed out.
#include "soak/SoakReading.h"

#include "media/SoundManager.h"
#include "render/PixelImageData.h"
#include "testing/LuaTesting.h"
#include "testing/RecordingAudioKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Cuv {
namespace {

using Ovra::Testing::LuaFixture;

class SoakReading : public LuaFixture
{};

// An audio kit that holds as many bytes of sound as it is told.
class HoldingAudioKit : public Ovra::RecordingAudioKit
{
public:
    int64_t held = 0;
    int64_t sampleBytes() override { return held; }
};

// The garbage a script left is not what the state holds: the reading collects first, so a
// megabyte of it is not counted, while a megabyte the state keeps is.
TEST_F(SoakReading, TheLuaStateIsCountedWithoutItsGarbage)
{
    lua_gc(L(), LUA_GCCOLLECT, 0);
    const long before = lua_gc(L(), LUA_GCCOUNT, 0);
    // Left uncollected until the reading: the collector does not run by itself meanwhile.
    lua_gc(L(), LUA_GCSTOP, 0);
    run("local garbage = {} for i = 1, 64 do garbage[i] = string.rep('g', 16384) .. i end");
    ASSERT_GE(lua_gc(L(), LUA_GCCOUNT, 0) - before, 1000) << "the garbage was collected before the reading";
    const long withGarbage = readWhatTheStartHolds(*m_state).luaKb;
    EXPECT_LT(withGarbage - before, 64) << "garbage counted as held";

    lua_gc(L(), LUA_GCSTOP, 0);
    run("kept = {} for i = 1, 64 do kept[i] = string.rep('k', 16384) .. i end");
    const long withKept = readWhatTheStartHolds(*m_state).luaKb;
    EXPECT_GE(withKept - before, 1024);
    EXPECT_LT(withKept - before, 1024 + 64);
    lua_gc(L(), LUA_GCRESTART, 0);
    run("kept = nil");
}

// The pictures' pixels, the kit's sound and the allocator's blocks each show in the reading by
// what was made, and go with it.
TEST_F(SoakReading, PicturesSoundAndTheHeapAreCountedByWhatIsAlive)
{
    const SoakRecord::ShiftReading before = readWhatTheStartHolds(*m_state);
    auto kit = std::make_shared<HoldingAudioKit>();
    kit->held = int64_t{3} << 20;
    std::unique_ptr<Ovra::SoundManager> sound = std::make_unique<Ovra::SoundManager>(m_state.get(), kit);
    auto picture = std::make_unique<Ovra::PixelImageData>(Ovra::ImageData::KindTexture, "picture", 500, 500,
                                                          512, 512, nullptr);
    const size_t blockSize = size_t{4} << 20;
    auto* block = static_cast<char*>(std::malloc(blockSize));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, blockSize);

    const SoakRecord::ShiftReading during = readWhatTheStartHolds(*m_state);
    EXPECT_EQ(during.imageKb - before.imageKb, 1024);
    EXPECT_EQ(during.soundKb - before.soundKb, 3072);
    EXPECT_GE(during.heapKb - before.heapKb, 4096);

    std::free(block);
    picture.reset();
    sound.reset();
    const SoakRecord::ShiftReading after = readWhatTheStartHolds(*m_state);
    EXPECT_EQ(after.imageKb, before.imageKb);
    EXPECT_EQ(after.soundKb, before.soundKb);
    EXPECT_LT(after.heapKb - before.heapKb, 1024);
}

} // namespace
} // namespace Cuv
