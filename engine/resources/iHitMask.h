// iHitMask: the mix-in that lets a visual decide mouse hits by its pixels: by a mask
// resource, or by its current frame's alpha against a threshold.
#pragma once

#include <memory>

namespace Ovra {

class ImageFrame;
class LuaVar;
class Mask;

class iHitMask
{
public:
    enum HitResult
    {
        Miss = 0,
        Hit = 1,
        NoMask = 2, // the owner falls back to its rectangle
    };

    iHitMask() = default;
    virtual ~iHitMask();

    // "hitmask|hitMask" (a mask object, or a mask resource name looked up in 'section' when
    // that is given), "hitmaskThreshold|hitMaskThreshold" and "frame".
    virtual void readHitMaskSetup(const LuaVar& desc);
    virtual void resetHitMask();
    // Writes only 'hitMaskThreshold', and only when the threshold is on.
    virtual void writeHitMaskSetup(LuaVar& desc) const;
    // (x, y) in the owner's local pixels.
    virtual int hitTest(int x, int y);
    // Truncates both coordinates toward zero; true exactly on a hit.
    virtual bool isHit(float x, float y);
    // The owner's current frame; may be empty.
    virtual std::shared_ptr<ImageFrame> getHitMaskFrame() = 0;
    // Tests from frame 0 of the new mask.
    virtual void setMask(const std::shared_ptr<Mask>& mask);

    // The property 'hitMaskThreshold' for owner classes to call from their registration.
    static void bindLuaMembers(LuaVar& cls);

    const std::shared_ptr<Mask>& getMask() const { return m_mask; }
    int getMaskFrame() const { return m_frame; }
    void setMaskFrame(int frame) { m_frame = frame; }
    float getHitMaskThreshold() const { return m_threshold; }
    void setHitMaskThreshold(float threshold) { m_threshold = threshold; }
    int getHitRadius() const { return m_radius; }
    void setHitRadius(int radius) { m_radius = radius; }

private:
    std::shared_ptr<Mask> m_mask;
    int m_frame = 0;
    float m_threshold = -1.0f; // negative: the frame's alpha is not used
    int m_radius = 0;
};

} // namespace Ovra
