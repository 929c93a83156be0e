// Display-mode choice and letterbox numbers.
#include "render/DisplayModes.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

// An adapter that passes the checks before mode selection: caps are on by default, and the texture
// limit of 4096 is above the required 2048. A lower maxTexture makes it fail that check.
AdapterModes adapterWith(DisplayMode desktop, std::initializer_list<DisplayMode> modes, int maxTexture = 4096)
{
    AdapterModes adapter;
    adapter.hasDesktopMode = true;
    adapter.maxTextureWidth = maxTexture;
    adapter.maxTextureHeight = maxTexture;
    adapter.desktop = desktop;
    for (const DisplayMode& mode : modes)
        adapter.modes.pushBack(mode);
    return adapter;
}

TEST(DisplayModes, AspectClasses)
{
    struct Case
    {
        int w, h, aspectClass;
    };
    // 1500x1000, 1650x1000 and 1900x1000 sit exactly on 1.5, 1.65 and 1.9, which shows that the
    // upper bounds belong to their class.
    const Case cases[] = {{1024, 768, 0},  {1500, 1000, 0}, {1280, 800, 1},    {1650, 1000, 1},
                          {1920, 1080, 2}, {1900, 1000, 2}, {2560, 1080, 255}, {0, 768, 255},
                          {768, 1024, 0},  {1080, 1920, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(aspectClassOf(c.w, c.h), c.aspectClass) << c.w << "x" << c.h;
    const DisplayModeRecord r = makeModeRecord(-1, 768, 1024, 2);
    EXPECT_TRUE(r.portrait);
    EXPECT_EQ(r.adapter, 2);
}

TEST(DisplayModes, WideDesktopGetsItsOwnSizeAndPlainDesktopTheGameSize)
{
    OvVector<AdapterModes> adapters;
    // The plain sizes drop out because the desktop is wide, and the second 1024x768 because its
    // format differs. That leaves 1280x720 and 1920x1080, and the desktop's size wins. The
    // repeated 1920x1080 checks that duplicates do no harm.
    adapters.pushBack(adapterWith({1920, 1080, 7}, {{800, 600, 7},
                                                    {1024, 768, 7},
                                                    {1280, 720, 7},
                                                    {1920, 1080, 7},
                                                    {1280, 1024, 7},
                                                    {1920, 1080, 7},
                                                    {1024, 768, 3}}));
    DisplayModeRecord chosen;
    ASSERT_EQ(selectDisplayMode(adapters, 0, -1, 1024, 768, chosen), 0);
    EXPECT_EQ(chosen.width, 1920);
    EXPECT_EQ(chosen.height, 1080);
    EXPECT_EQ(chosen.format, 7);

    LetterboxTransform t = computeLetterbox(true, chosen, 1024, 768);
    // The ratios are 0.533 across and 0.711 down, and the larger is used for both. The screen is
    // then 1920 * 0.711 = 1365.33 units wide, so 341.33 are left over, half on either side.
    EXPECT_NEAR(t.scaleX, 768.0f / 1080.0f, 1e-4f);
    EXPECT_NEAR(t.scaleY, 768.0f / 1080.0f, 1e-4f);
    EXPECT_NEAR(t.offsetX, 170.67f, 0.01f);
    EXPECT_NEAR(t.offsetY, 0.0f, 1e-3f);

    // 1280x1024 is a plain shape, so now 1280x720 is filtered out and the exact game size beats
    // the desktop's.
    adapters[0] =
        adapterWith({1280, 1024, 7}, {{800, 600, 7}, {1024, 768, 7}, {1280, 1024, 7}, {1280, 720, 7}});
    ASSERT_EQ(selectDisplayMode(adapters, 0, -1, 1024, 768, chosen), 0);
    EXPECT_EQ(chosen.width, 1024);
    EXPECT_EQ(chosen.height, 768);
}

TEST(DisplayModes, PreferredAdapterWinsAndRestrictionExaminesOnlyOne)
{
    OvVector<AdapterModes> adapters;
    adapters.pushBack(adapterWith({1024, 768, 1}, {{1024, 768, 1}}));
    // Offers the game's size as well, so both adapters end up with a 1024x768 winner and the
    // adapter rule alone separates them.
    adapters.pushBack(adapterWith({1280, 1024, 1}, {{1280, 1024, 1}, {1024, 768, 1}}));
    DisplayModeRecord chosen;
    ASSERT_EQ(selectDisplayMode(adapters, 1, -1, 1024, 768, chosen), 0);
    EXPECT_EQ(chosen.adapter, 1);
    // onlyAdapter 0 overrides the preference for adapter 1.
    ASSERT_EQ(selectDisplayMode(adapters, 1, 0, 1024, 768, chosen), 0);
    EXPECT_EQ(chosen.adapter, 0);
}

TEST(DisplayModes, FailureLevelsGiveTheirStatus)
{
    DisplayModeRecord chosen;
    // The list grows through the test. Each adapter added before the last fails one check later
    // than the one before it, so the status rises by one although the earlier failures are still
    // in the list.
    OvVector<AdapterModes> adapters;
    EXPECT_EQ(selectDisplayMode(adapters, 0, -1, 1024, 768, chosen), 7);

    AdapterModes noMode;
    adapters.pushBack(noMode);
    EXPECT_EQ(selectDisplayMode(adapters, 0, -1, 1024, 768, chosen), 8);

    AdapterModes noCaps = adapterWith({1024, 768, 1}, {{1024, 768, 1}});
    noCaps.hasCaps = false;
    adapters.pushBack(noCaps);
    EXPECT_EQ(selectDisplayMode(adapters, 0, -1, 1024, 768, chosen), 9);

    adapters.pushBack(adapterWith({1024, 768, 1}, {{1024, 768, 1}}, 1024));
    EXPECT_EQ(selectDisplayMode(adapters, 0, -1, 1024, 768, chosen), 10) << "1024 textures are not enough";

    // Passes the desktop, caps and texture checks, but its one mode has format 2 on a format 1
    // desktop and no candidate is left.
    adapters.pushBack(adapterWith({1024, 768, 1}, {{1024, 768, 2}}));
    EXPECT_EQ(selectDisplayMode(adapters, 0, -1, 1024, 768, chosen), 11) << "no mode in the desktop format";
    EXPECT_TRUE(chosen.isEmpty());

    adapters.pushBack(adapterWith({1024, 768, 1}, {{1024, 768, 1}}));
    EXPECT_EQ(selectDisplayMode(adapters, 0, -1, 1024, 768, chosen), 0);
    // The usable adapter is the fifth, index 4. The preferred adapter 0 has no desktop mode, and
    // that does not stop another from being chosen.
    EXPECT_EQ(chosen.adapter, 4);
}

TEST(DisplayModes, PickBestModeRules)
{
    const DisplayModeRecord wanted = makeModeRecord(-1, 1024, 768, 0);
    OvVector<DisplayModeRecord> candidates;
    // 800x600 comes first and is taken at once, then gives way to 1152x864, which is wide enough.
    // 1056x800 replaces that in turn, being 32 from the wanted width instead of 128.
    candidates.pushBack(makeModeRecord(1, 800, 600, 0));
    candidates.pushBack(makeModeRecord(1, 1152, 864, 0));
    candidates.pushBack(makeModeRecord(1, 1056, 800, 0));
    DisplayModeRecord best;
    ASSERT_TRUE(pickBestMode(candidates, wanted, nullptr, best));
    EXPECT_EQ(best.width, 1056) << "at least the wanted size, then the closest";

    candidates.pushBack(makeModeRecord(1, 1024, 768, 1));
    ASSERT_TRUE(pickBestMode(candidates, makeModeRecord(-1, 1024, 768, 1), nullptr, best));
    EXPECT_EQ(best.adapter, 1) << "the wanted adapter comes first";

    OvVector<DisplayModeRecord> none;
    EXPECT_FALSE(pickBestMode(none, wanted, nullptr, best));
    // Format and aspect class match the candidate added below, so orientation is the one thing
    // that can reject it.
    const DisplayModeRecord portraitDesktop = makeModeRecord(1, 768, 1024, 0);
    candidates.clear();
    candidates.pushBack(makeModeRecord(1, 1024, 768, 0));
    EXPECT_FALSE(pickBestMode(candidates, wanted, &portraitDesktop, best))
        << "orientation must match the filter";
}

TEST(DisplayModes, LetterboxCases)
{
    struct Case
    {
        int modeW, modeH;
        bool fullscreen;
        float scaleX, scaleY, offsetX, offsetY;
    };
    // In order: two plain shapes stretched per axis, a wide mode scaled evenly with side bars, an
    // exact fit, a slightly larger mode centred unscaled, and a window, which gets the identity
    // even though its size would call for scaling.
    const Case cases[] = {
        {1280, 1024, true, 0.8f, 0.75f, 0.0f, 0.0f}, {1280, 720, true, 1.0667f, 1.0667f, 170.67f, 0.0f},
        {1024, 768, true, 1.0f, 1.0f, 0.0f, 0.0f},   {1056, 800, true, 1.0f, 1.0f, 16.0f, 16.0f},
        {1280, 720, false, 1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const LetterboxTransform t =
            computeLetterbox(c.fullscreen, makeModeRecord(1, c.modeW, c.modeH, 0), 1024, 768);
        EXPECT_NEAR(t.scaleX, c.scaleX, 1e-3f) << c.modeW << "x" << c.modeH;
        EXPECT_NEAR(t.scaleY, c.scaleY, 1e-3f) << c.modeW << "x" << c.modeH;
        EXPECT_NEAR(t.offsetX, c.offsetX, 0.01f) << c.modeW << "x" << c.modeH;
        EXPECT_NEAR(t.offsetY, c.offsetY, 0.01f) << c.modeW << "x" << c.modeH;
    }
}

TEST(DisplayModes, BarsAtTheSidesOnlyForAWideMode)
{
    const LetterboxTransform t = computeLetterbox(true, makeModeRecord(1, 1280, 720, 0), 1024, 768);
    const OvVector<BarRect> bars = letterboxBars(t, 1280, 720);
    // The height fits exactly after scaling, so there are no bars above or below. The side bars
    // are 0 to 160 and 1120 to 1280.
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0].left, 0);
    EXPECT_NEAR(bars[0].right, 160, 1);
    EXPECT_EQ(bars[0].bottom, 720);
    EXPECT_EQ(bars[1].right, 1280);
    EXPECT_EQ(bars[1].left, 1280 - bars[0].right);

    const LetterboxTransform centred = computeLetterbox(true, makeModeRecord(1, 1056, 800, 0), 1024, 768);
    const OvVector<BarRect> frame = letterboxBars(centred, 1056, 800);
    // Centred with 16 to spare on every side. Indexes 2 and 3 are the top and bottom bars, which
    // run from 16 to 1040 between the side bars.
    ASSERT_EQ(frame.size(), 4);
    EXPECT_EQ(frame[2].left, 16);
    EXPECT_EQ(frame[2].right, 1040);
    EXPECT_EQ(frame[2].bottom, 16);
    EXPECT_EQ(frame[3].top, 784);

    // With both offsets at 0 the list is empty, not filled with bars of no width.
    EXPECT_TRUE(letterboxBars(LetterboxTransform(), 1024, 768).empty());
}

} // namespace
} // namespace Ovra
