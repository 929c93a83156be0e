// Display-mode choice and the letterbox transform.
#include "render/DisplayModes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Ovra {

// Signs and orientation do not matter, so 768x1024 and 1024x768 are the same class. The zero test
// must come first because the shorter side is the divisor. 1280x800 gives 1.6 and class 1,
// 1920x1080 gives 1.78 and class 2.
int aspectClassOf(int width, int height)
{
    if (width == 0 || height == 0)
        return 255;
    const int longer = std::max(std::abs(width), std::abs(height));
    const int shorter = std::min(std::abs(width), std::abs(height));
    const double ratio = static_cast<double>(longer) / shorter;
    if (ratio <= 1.5)
        return 0;
    if (ratio <= 1.65)
        return 1;
    if (ratio <= 1.9)
        return 2;
    return 255;
}

// Derives portrait and aspect class from the size so that the comparison rules can rely on them
// agreeing with it. A square counts as landscape.
DisplayModeRecord makeModeRecord(int format, int width, int height, int adapter)
{
    DisplayModeRecord record;
    record.width = width;
    record.height = height;
    record.format = format;
    record.portrait = width < height;
    record.adapter = adapter;
    record.aspectClass = aspectClassOf(width, height);
    return record;
}

namespace {

// 1 when the candidate wins, -1 when the best stays, 0 when the rule cannot tell.
int preferTrue(bool candidate, bool best)
{
    if (candidate == best)
        return 0;
    return candidate ? 1 : -1;
}

bool sameSize(const DisplayModeRecord& a, const DisplayModeRecord& b)
{
    return a.width == b.width && a.height == b.height;
}

// The two wide classes count as one: a 1280x800 mode (class 1) fits a 1920x1080 desktop (class 2).
// A plain mode does not fit a wide desktop.
bool passesFilter(const DisplayModeRecord& c, const DisplayModeRecord& filter)
{
    if (c.format != filter.format || c.portrait != filter.portrait)
        return false;
    return c.aspectClass == filter.aspectClass ||
           (isWideClass(c.aspectClass) && isWideClass(filter.aspectClass));
}

// The rules form a priority list: the first one that tells the two apart decides, and later ones
// are not looked at. Moving a rule therefore changes which mode is chosen. The result reads like
// preferTrue's.
int compareModes(const DisplayModeRecord& c, const DisplayModeRecord& best, const DisplayModeRecord& wanted,
                 const DisplayModeRecord* filter)
{
    int r = preferTrue(c.adapter == wanted.adapter, best.adapter == wanted.adapter);
    if (r)
        return r;
    // With both game and desktop plain, the exact game size outranks the desktop size tested next.
    // On a 1280x1024 desktop a 1024x768 game gets 1024x768; on a wide desktop this rule is
    // skipped.
    if (filter && wanted.aspectClass == 0 && filter->aspectClass == 0) {
        if ((r = preferTrue(sameSize(c, wanted), sameSize(best, wanted))))
            return r;
    }
    if (filter && (r = preferTrue(sameSize(c, *filter), sameSize(best, *filter))))
        return r;
    if ((r = preferTrue(c.portrait == wanted.portrait, best.portrait == wanted.portrait)))
        return r;
    if ((r = preferTrue(c.width >= wanted.width, best.width >= wanted.width)))
        return r;
    if ((r = preferTrue(c.height >= wanted.height, best.height >= wanted.height)))
        return r;
    if (filter) {
        if ((r = preferTrue(c.width <= filter->width, best.width <= filter->width)))
            return r;
        if ((r = preferTrue(c.height <= filter->height, best.height <= filter->height)))
            return r;
        // A candidate larger in both directions skips the shape rule and is judged by distance
        // below. The height tests guard the divisions.
        const bool larger = c.width > best.width && c.height > best.height;
        if (!larger && filter->height != 0 && c.height != 0 && best.height != 0) {
            const double target = static_cast<double>(filter->width) / filter->height;
            const double dc = std::fabs(static_cast<double>(c.width) / c.height - target);
            const double db = std::fabs(static_cast<double>(best.width) / best.height - target);
            // The tolerance makes near equal shapes a tie: against 1920x1080, 1366x768 is off by
            // about 0.0009 and 1280x720 by 0, so the distance rules decide.
            if (std::fabs(dc - db) > 0.001)
                return dc < db ? 1 : -1;
        }
    }
    // Width distance settles it before height is considered. For a width of 1024, 1056 is 32 away
    // and beats 1152, which is 128 away.
    const int dwc = std::abs(c.width - wanted.width);
    const int dwb = std::abs(best.width - wanted.width);
    if (dwc != dwb)
        return dwc < dwb ? 1 : -1;
    const int dhc = std::abs(c.height - wanted.height);
    const int dhb = std::abs(best.height - wanted.height);
    if (dhc != dhb)
        return dhc < dhb ? 1 : -1;
    return 0;
}

} // namespace

// One pass that keeps the best so far. A tie keeps the earlier candidate, so list order decides
// between equals. best is reset before anything is compared, so wanted and filter must not refer
// to the same record; it stays empty when false is returned.
bool pickBestMode(const OvVector<DisplayModeRecord>& candidates, const DisplayModeRecord& wanted,
                  const DisplayModeRecord* filter, DisplayModeRecord& best)
{
    bool found = false;
    best = DisplayModeRecord();
    for (const DisplayModeRecord& c : candidates) {
        if (filter && !passesFilter(c, *filter))
            continue;
        if (!found) {
            best = c;
            found = true;
        } else if (compareModes(c, best, wanted, filter) > 0) {
            best = c;
        }
    }
    return found;
}

// Two rounds: each examined adapter's modes are compared with its own desktop as the filter, then
// the winners are compared with each other. level remembers the furthest check an adapter reached,
// so a failure is reported for the adapter that came closest.
int selectDisplayMode(const OvVector<AdapterModes>& adapters, int preferredAdapter, int onlyAdapter,
                      int gameWidth, int gameHeight, DisplayModeRecord& chosen)
{
    const int count = adapters.size();
    const bool restricted = onlyAdapter >= 0;
    const int preferred = restricted ? onlyAdapter : preferredAdapter;
    // The format of -1 is a placeholder, as the comparison does not read the wanted format.
    const DisplayModeRecord wanted = makeModeRecord(-1, gameWidth, gameHeight, preferred);

    int level = 0;
    OvVector<DisplayModeRecord> bests;
    for (int a = 0; a < count; ++a) {
        if (restricted && a != onlyAdapter)
            continue;
        const AdapterModes& adapter = adapters[a];
        if (!adapter.hasDesktopMode) {
            level = std::max(level, 1);
            continue;
        }
        if (!adapter.hasCaps) {
            level = std::max(level, 2);
            continue;
        }
        if (adapter.maxTextureWidth < 2048 || adapter.maxTextureHeight < 2048) {
            level = std::max(level, 3);
            continue;
        }
        const DisplayModeRecord desktop =
            makeModeRecord(adapter.desktop.format, adapter.desktop.width, adapter.desktop.height, a);
        OvVector<DisplayModeRecord> candidates;
        for (const DisplayMode& mode : adapter.modes) {
            if (mode.format != adapter.desktop.format)
                continue;
            // The same size can be listed more than once, and one record of it is enough.
            const bool listed =
                std::any_of(candidates.begin(), candidates.end(), [&](const DisplayModeRecord& r) {
                    return r.width == mode.width && r.height == mode.height && r.format == mode.format;
                });
            if (!listed)
                candidates.pushBack(makeModeRecord(mode.format, mode.width, mode.height, a));
        }
        DisplayModeRecord best;
        if (pickBestMode(candidates, wanted, &desktop, best))
            bests.pushBack(best);
        // Raised for an adapter with a winner too, which is harmless because level is read only
        // when no adapter has one.
        level = std::max(level, 4);
    }

    // No filter here, since the winners come from different desktops. The adapter rule comes
    // first, so the preferred adapter wins whenever it has a winner.
    if (pickBestMode(bests, wanted, nullptr, chosen))
        return 0;
    chosen = DisplayModeRecord();
    // Indexed by level. Level 0 means no adapter was examined, because the list is empty or
    // onlyAdapter lies beyond it.
    static const int codes[] = {7, 8, 9, 10, 11};
    return codes[std::min(level, 4)];
}

LetterboxTransform computeLetterbox(bool fullscreen, const DisplayModeRecord& chosen, int gameWidth,
                                    int gameHeight)
{
    LetterboxTransform t;
    if (!fullscreen || chosen.width <= 0 || chosen.height <= 0)
        return t;
    const float modeW = static_cast<float>(chosen.width);
    const float modeH = static_cast<float>(chosen.height);
    const float gameW = static_cast<float>(gameWidth);
    const float gameH = static_cast<float>(gameHeight);
    // Game units per screen pixel, so a value below 1 enlarges the game: 1024 / 1280 = 0.8.
    const float u = gameW / modeW;
    const float v = gameH / modeH;
    // One direction close to the game's size is enough, but the mode must hold the game in both.
    // 1056x800 for 1024x768 gives 0.97 and 0.96, so the game is centred with offsets of 16.
    if ((u >= 0.95f || v >= 0.95f) && chosen.width >= gameWidth && chosen.height >= gameHeight) {
        t.offsetX = std::fabs(modeW - gameW) / 2.0f;
        t.offsetY = std::fabs(modeH - gameH) / 2.0f;
        return t;
    }
    t.scaleX = u;
    t.scaleY = v;
    const DisplayModeRecord wanted = makeModeRecord(-1, gameWidth, gameHeight, -1);
    const bool plainAlike =
        chosen.portrait == wanted.portrait && chosen.aspectClass == 0 && wanted.aspectClass == 0;
    // The larger ratio keeps the whole game visible. For 1024x768 on 1280x720 the ratios are 0.8
    // and 1.0667; 1.0667 makes the screen 1365.33 units wide, leaving 170.67 on either side. Plain
    // modes keep separate scales and are stretched to fill the screen.
    if (!plainAlike)
        t.scaleX = t.scaleY = std::max(u, v);
    t.offsetX = 0.5f * (modeW * t.scaleX - gameW);
    t.offsetY = 0.5f * (modeH * t.scaleY - gameH);
    return t;
}

// Offsets are in game units and bars in screen pixels, hence the division by the scale: 170.67 /
// 1.0667 = 160. Side bars are listed before the top and bottom ones.
OvVector<BarRect> letterboxBars(const LetterboxTransform& t, int modeWidth, int modeHeight)
{
    OvVector<BarRect> bars;
    if (!(t.offsetX > 0.0f || t.offsetY > 0.0f))
        return bars;
    const int W = modeWidth;
    const int H = modeHeight;
    // A rounding error of the transform is no bar.
    const int bw = std::max(0, static_cast<int>(std::ceil(t.offsetX / t.scaleX - 0.01f)));
    if (bw > 0 && H > 0) {
        bars.pushBack({0, 0, bw, H});
        bars.pushBack({W - bw, 0, W, H});
    }
    const int bh = static_cast<int>(std::ceil(t.offsetY / t.scaleY - 0.01f));
    // These bars span the width between the side bars, so the corners are not covered twice.
    if (bh > 0 && W - bw > 0) {
        bars.pushBack({bw, 0, W - bw, bh});
        bars.pushBack({bw, H - bh, W - bw, H});
    }
    return bars;
}

} // namespace Ovra
