// ThresholdSprite: a sprite that reveals its image by a grey mask. A progress from 0 to 1
// picks which mask greys let the source through; the sprite draws a working image of its own
// that it rewrites from the source and the mask whenever the progress reaches another of 256
// levels.
#pragma once

#include "lua/ObjectFactory.h"
#include "scene/Sprite.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace Ovra {
class Image;
class Mask;
} // namespace Ovra

namespace Cuv {

class ThresholdSprite : public Ovra::Sprite
{
public:
    // Made by class name with minProgress 0.
    using _Factory = Ovra::NodeFactory<ThresholdSprite>;

    // minProgress is the lowest grey shown, as a fraction.
    explicit ThresholdSprite(float minProgress = 0.0f);
    ~ThresholdSprite() override;

    // The sprite's keys, then "thresholdMask" (a mask object, or a mask resource name that
    // takes ":" and "section" when it has no colon of its own); then, the first time the
    // sprite has an image, that image becomes the source and a working image of its frame's
    // size replaces it. Any other value, another kind of object among them, keeps the mask.
    void setup(const Ovra::LuaVar& desc) override;
    // Regenerates first when the progress moved to another level since the last time.
    void draw(Ovra::Graphics* graphics) override;

    // Clamped to 0 .. 1, NaN taken as 1; an equal value changes nothing.
    void setProgress(float progress);
    float getProgress() const { return m_progress; }
    float getMinProgress() const { return m_minProgress; }
    // The three toggles wait for the next level change to show.
    void setInverse(bool inverse) { m_inverse = inverse; }
    bool isInverse() const { return m_inverse; }
    void setCanShowWhite(bool on) { m_canShowWhite = on; }
    bool canShowWhite() const { return m_canShowWhite; }
    void setCanShowBlack(bool on) { m_canShowBlack = on; }
    bool canShowBlack() const { return m_canShowBlack; }

    void setThresholdMask(std::shared_ptr<Ovra::Mask> mask) { m_mask = std::move(mask); }
    const std::shared_ptr<Ovra::Mask>& getThresholdMask() const { return m_mask; }
    // A new source (the same one does nothing): its pixels are taken at the next draw,
    // whatever the progress. A working image of another size is made anew to match it.
    void setThresholdImage(std::shared_ptr<Ovra::Image> image);
    const std::shared_ptr<Ovra::Image>& getSourceImage() const { return m_source; }

    // The level the working image was last made for; NoLevel after a new source.
    int getLastLevel() const { return m_lastLevel; }
    bool isDirty() const { return m_dirty; }
    int getRegenerationCount() const { return m_regenerations; }

    static constexpr int NoLevel = INT_MIN;
    // fraction x 255 as a float, to the nearest integer, halves to even.
    static int levelOf(float fraction);

    // The per-pixel rule over raw rows: each pixel copies the source, with alpha 0 where the
    // mask grey g (255 - g when inverted) is outside minLevel .. level, or is 0 without
    // canShowBlack, or 255 without canShowWhite. Pitches count pixels (bytes for the mask).
    struct Pass
    {
        int level = 0;
        int minLevel = 0;
        bool inverse = false;
        bool canShowWhite = true;
        bool canShowBlack = false;
    };
    static void thresholdRows(const Pass& pass, const uint32_t* source, int sourcePitch, const uint8_t* mask,
                              int maskPitch, uint32_t* target, int targetPitch, int width, int height);

    static void registerLuaClass(Ovra::LuaState* state);

private:
    void readMaskKey(const Ovra::LuaVar& desc);
    // Makes the working image for the source frame's size and shows it.
    void makeWorkingImage();
    void regenerate(int level, int minLevel);

    int m_lastLevel = -1;
    float m_progress = 0.0f;
    float m_minProgress;
    std::shared_ptr<Ovra::Mask> m_mask;
    std::shared_ptr<Ovra::Image> m_source;
    bool m_dirty = false;
    bool m_inverse = false;
    bool m_canShowWhite = true;
    bool m_canShowBlack = false;
    int m_regenerations = 0;
};

} // namespace Cuv
