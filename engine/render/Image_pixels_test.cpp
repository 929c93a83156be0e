// Image pixel operations: fills, channel fills, copies, alpha maxima and blends against
// hand-computed pixels, and the lock order each operation keeps.
#include "render/Image.h"

#include "render/PixelImageData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

// Pixel memory that records its locks and can refuse them.
class TracedData : public PixelImageData
{
public:
    TracedData(const std::string& name, int width, int height, std::vector<std::string>& log)
        : PixelImageData(KindTexture, name.c_str(), width, height, width + 3, height + 2, nullptr),
          m_log(log), m_name(name)
    {}
    bool lock(int flags) override
    {
        m_log.push_back("lock " + m_name + " " + std::to_string(flags));
        return !refuse && PixelImageData::lock(flags);
    }
    bool unlock() override
    {
        m_log.push_back("unlock " + m_name);
        return PixelImageData::unlock();
    }
    // Texture pixel (x, y), the frame's region starting at (1, 1).
    uint32_t& at(int x, int y)
    {
        return pixelMemory()[static_cast<size_t>((y + 1) * getTextureWidth() + x + 1)];
    }
    void fill(uint32_t value) { std::fill(pixelMemory().begin(), pixelMemory().end(), value); }
    uint32_t raw(size_t index) { return pixelMemory()[index]; }
    size_t count() { return pixelMemory().size(); }

    bool refuse = false;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class ImagePixelsTest : public ::testing::Test
{
protected:
    // A frame over the region (1, 1, width, height) of a larger texture, so the row pitch and
    // the region's corner both count.
    std::shared_ptr<ImageFrame> makeFrame(const std::string& name, int width, int height,
                                          std::shared_ptr<TracedData>& data)
    {
        data = std::make_shared<TracedData>(name, width + 2, height + 2, m_log);
        return std::make_shared<ImageFrame>(data, RectI{1, 1, width, height}, PointI{0, 0}, PointI{0, 0},
                                            PointI{0, 0});
    }
    // Every pixel outside the rectangle (x, y, width, height) of the region is still `value`.
    void expectUntouchedOutside(TracedData& data, int x, int y, int width, int height, uint32_t value)
    {
        const int pitch = data.getTextureWidth();
        for (size_t k = 0; k < data.count(); ++k) {
            const int px = static_cast<int>(k) % pitch - 1;
            const int py = static_cast<int>(k) / pitch - 1;
            if (px >= x && px < x + width && py >= y && py < y + height)
                continue;
            EXPECT_EQ(data.raw(k), value) << "pixel " << px << "," << py;
        }
    }

    std::vector<std::string> m_log;
};

TEST_F(ImagePixelsTest, FillRectAndChannelsChangeOnlyTheRectangle)
{
    std::shared_ptr<TracedData> data;
    auto frame = makeFrame("t", 5, 4, data);
    data->fill(0x11223344u);
    ASSERT_TRUE(Image::fillRect(frame, 1, 1, 3, 2, 0xFFAABBCCu));
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 4; ++x)
            EXPECT_EQ(data->at(x, y), 0xFFAABBCCu);
    expectUntouchedOutside(*data, 1, 1, 3, 2, 0x11223344u);
    EXPECT_EQ(m_log, (std::vector<std::string>{"lock t 2", "unlock t"}));

    const struct
    {
        int channels;
        uint32_t expected;
    } cases[] = {
        {8, 0xEE223344u},     {4, 0x11DD3344u},  {2, 0x1122CC44u}, {1, 0x112233BBu},
        {8 | 1, 0xEE2233BBu}, {15, 0xEEDDCCBBu}, {0, 0x11223344u},
    };
    for (const auto& c : cases) {
        data->fill(0x11223344u);
        ASSERT_TRUE(Image::fillChannels(frame, 0, 0, 5, 1, c.channels, 0xEEDDCCBBu));
        EXPECT_EQ(data->at(4, 0), c.expected) << "channels " << c.channels;
        expectUntouchedOutside(*data, 0, 0, 5, 1, 0x11223344u);
    }

    // Alpha 0 makes the rectangle transparent and keeps its colours.
    data->fill(0x80102030u);
    ASSERT_TRUE(Image::setAlphaRect(0, frame, 0, 0, 2, 2));
    EXPECT_EQ(data->at(1, 1), 0x00102030u);
    expectUntouchedOutside(*data, 0, 0, 2, 2, 0x80102030u);
}

TEST_F(ImagePixelsTest, CopyAndMaxAlphaKeepTheirLockOrder)
{
    std::shared_ptr<TracedData> from;
    std::shared_ptr<TracedData> to;
    auto source = makeFrame("s", 3, 2, from);
    auto target = makeFrame("d", 4, 3, to);
    from->fill(0x01020304u);
    from->at(0, 0) = 0xFF000001u;
    from->at(2, 1) = 0x00000002u;
    to->fill(0x80AABBCCu);

    ASSERT_TRUE(Image::copyPixels(source, 3, 2, target, 1, 1));
    EXPECT_EQ(to->at(1, 1), 0xFF000001u);
    EXPECT_EQ(to->at(2, 1), 0x01020304u);
    EXPECT_EQ(to->at(3, 2), 0x00000002u);
    expectUntouchedOutside(*to, 1, 1, 3, 2, 0x80AABBCCu);
    EXPECT_EQ(m_log, (std::vector<std::string>{"lock d 2", "lock s 1", "unlock s", "unlock d"}));

    // An opaque source makes a half transparent target opaque, a weaker one changes nothing.
    m_log.clear();
    to->fill(0x80AABBCCu);
    ASSERT_TRUE(Image::maxAlphaOnto(source, 3, 2, target, 0, 0));
    EXPECT_EQ(to->at(0, 0), 0xFFAABBCCu);
    EXPECT_EQ(to->at(1, 0), 0x80AABBCCu);
    EXPECT_EQ(to->at(2, 1), 0x80AABBCCu);
    expectUntouchedOutside(*to, 0, 0, 1, 1, 0x80AABBCCu);
    EXPECT_EQ(m_log, (std::vector<std::string>{"lock d 2", "lock s 1", "unlock d", "unlock s"}));

    // A refused source releases the target and changes nothing.
    for (auto* operation : {&Image::copyPixels, &Image::maxAlphaOnto}) {
        m_log.clear();
        from->refuse = true;
        EXPECT_FALSE(operation(source, 3, 2, target, 0, 0));
        EXPECT_EQ(m_log, (std::vector<std::string>{"lock d 2", "lock s 1", "unlock d"}));
        EXPECT_FALSE(to->isLocked());
        from->refuse = false;
        to->refuse = true;
        m_log.clear();
        EXPECT_FALSE(operation(source, 3, 2, target, 0, 0));
        EXPECT_EQ(m_log, (std::vector<std::string>{"lock d 2"}));
        to->refuse = false;
    }
    expectUntouchedOutside(*to, 0, 0, 1, 1, 0x80AABBCCu);
    EXPECT_FALSE(Image::fillRect(nullptr, 0, 0, 1, 1, 0));
    EXPECT_FALSE(Image::copyPixels(source, 1, 1, nullptr, 0, 0));
}

TEST_F(ImagePixelsTest, BlendWeighsPairsAndTheTrailingPixelApart)
{
    std::shared_ptr<TracedData> from;
    std::shared_ptr<TracedData> to;
    auto source = makeFrame("s", 5, 1, from);
    auto target = makeFrame("d", 5, 1, to);
    // (source, target, opacity) -> (pair result, trailing result), red channel.
    const struct
    {
        uint32_t source;
        uint32_t target;
        float opacity;
        uint32_t paired;
        uint32_t trailing;
    } cases[] = {
        // weight 254 in pairs copies exactly; weight 255 alone gives 100 + floor(100 * 255 / 256)
        {0xFFC80000u, 0x40640000u, 1.0f, 0x40C80000u, 0x40C70000u},
        // weight 127 both ways: 100 + floor(100 * 127 / 256) = 149
        {0xFFC80000u, 0x40640000u, 0.5f, 0x40950000u, 0x40950000u},
        // a darker blue lowers blue: 200 + floor(-100 * 127 / 256) = 200 - 50; red and green alike
        {0xFF106464u, 0x7F2080C8u, 0.5f, 0x7F187296u, 0x7F187296u},
        // source alpha 128 at full opacity: weight 127 in pairs (floor(255 * 127 / 256) = 126),
        // 128 alone (127)
        {0x80FFFFFFu, 0x00000000u, 1.0f, 0x007E7E7Eu, 0x007F7F7Fu},
        // alpha 1 weighs nothing in pairs ((1 * 255) >> 8 == 0) nor alone ((1 * 256) >> 8 == 1 ->
        // 0 + floor(255 / 256) == 0)
        {0x01FFFFFFu, 0x00000000u, 1.0f, 0x00000000u, 0x00000000u},
    };
    for (const auto& c : cases) {
        from->fill(c.source);
        to->fill(c.target);
        m_log.clear();
        ASSERT_TRUE(Image::blendOnto(source, 0, 0, 5, 1, target, 0, 0, c.opacity));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(to->at(x, 0), c.paired) << std::hex << c.source << " x " << x;
        EXPECT_EQ(to->at(4, 0), c.trailing) << std::hex << c.source;
        EXPECT_EQ(m_log, (std::vector<std::string>{"lock s 1", "lock d 2", "unlock s", "unlock d"}));
    }

    // A pair with one weightless pixel blends the other and leaves the weightless one.
    from->fill(0xFFC80000u);
    from->at(1, 0) = 0x00C80000u;
    to->fill(0x00640000u);
    ASSERT_TRUE(Image::blendOnto(source, 0, 0, 2, 1, target, 2, 0, 0.5f));
    EXPECT_EQ(to->at(2, 0), 0x00950000u);
    EXPECT_EQ(to->at(3, 0), 0x00640000u);
    expectUntouchedOutside(*to, 2, 0, 1, 1, 0x00640000u);

    // Opacity 0 touches nothing, not even the locks; refusals change nothing.
    m_log.clear();
    to->fill(0x00640000u);
    EXPECT_TRUE(Image::blendOnto(source, 0, 0, 5, 1, target, 0, 0, 0.0f));
    EXPECT_TRUE(m_log.empty());
    to->refuse = true;
    EXPECT_FALSE(Image::blendOnto(source, 0, 0, 5, 1, target, 0, 0, 1.0f));
    EXPECT_EQ(m_log, (std::vector<std::string>{"lock s 1", "lock d 2", "unlock s"}));
    to->refuse = false;
    from->refuse = true;
    m_log.clear();
    EXPECT_FALSE(Image::blendOnto(source, 0, 0, 5, 1, target, 0, 0, 1.0f));
    EXPECT_EQ(m_log, (std::vector<std::string>{"lock s 1"}));
    expectUntouchedOutside(*to, 0, 0, 0, 0, 0x00640000u);
}

} // namespace
} // namespace Ovra
