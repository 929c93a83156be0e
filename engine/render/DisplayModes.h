// Display-mode choice and the letterbox transform: pure functions over the modes the
// displays offer, so the rules can be checked without a screen.
#pragma once

#include "core/OvVector.h"

namespace Ovra {

// A display mode as the system lists it.
struct DisplayMode
{
    int width = 0;
    int height = 0;
    int format = 0;
};

struct DisplayModeRecord
{
    int width = 0;
    int height = 0;
    int format = -1;
    bool portrait = false;
    int adapter = -1;
    int aspectClass = 255;

    bool isEmpty() const { return adapter < 0 && width == 0 && height == 0; }
};

// 0 up to 1.5 (longer side / shorter side), 1 up to 1.65, 2 up to 1.9, else 255; a zero side 255.
int aspectClassOf(int width, int height);
inline bool isWideClass(int aspectClass)
{
    return aspectClass == 1 || aspectClass == 2;
}
DisplayModeRecord makeModeRecord(int format, int width, int height, int adapter);

// The best candidate for wanted, optionally only among those that fit the filter (an adapter's
// desktop mode); false when no candidate qualifies.
bool pickBestMode(const OvVector<DisplayModeRecord>& candidates, const DisplayModeRecord& wanted,
                  const DisplayModeRecord* filter, DisplayModeRecord& best);

// What one display (adapter) offers.
struct AdapterModes
{
    bool hasDesktopMode = false;
    bool hasCaps = true;
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
    DisplayMode desktop;
    OvVector<DisplayMode> modes;
};

// Chooses the mode for a game of gameWidth x gameHeight. Examines only onlyAdapter when it is
// not negative, else every adapter. Answers 0, or the renderer status 7, 8, 9, 10 or 11.
int selectDisplayMode(const OvVector<AdapterModes>& adapters, int preferredAdapter, int onlyAdapter,
                      int gameWidth, int gameHeight, DisplayModeRecord& chosen);

// Game coordinate x lands at screen pixel (x + offsetX) / scaleX.
struct LetterboxTransform
{
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// The identity unless fullscreen; otherwise the game centred unscaled when the mode is about its
// size, else scaled (uniformly unless both are plain 4:3-like modes of the same orientation).
LetterboxTransform computeLetterbox(bool fullscreen, const DisplayModeRecord& chosen, int gameWidth,
                                    int gameHeight);

// The black bars of a letterboxed frame in a modeWidth x modeHeight back buffer, as
// left, top, right, bottom.
struct BarRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
OvVector<BarRect> letterboxBars(const LetterboxTransform& transform, int modeWidth, int modeHeight);

} // namespace Ovra
