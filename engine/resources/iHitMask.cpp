// iHitMask: reading the setup and testing points against a mask or a frame's alpha.
#include "resources/iHitMask.h"

#include "lua/LuaClass.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "resources/Mask.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

#include <cmath>

namespace Ovra {

namespace {

// Decides whether a point hits a visual, using a mask first and the alpha of the current frame
// second. Setup picks the mask from a script value, either an object or a name for the resource
// manager, and then reads threshold and frame. With no mask and a negative threshold, or with no
// frame, the test answers NoMask.
bool isPointer(const LuaVar& value)
{
    return value.isLightUserdata() || value.type() == LUA_TUSERDATA;
}

// A table whose "__cpp" field holds a pointer, or a pointer itself; the pointer may be null.
bool carriesObject(const LuaVar& value)
{
    if (isPointer(value))
        return true;
    return value.isTable() && isPointer(LuaVar(value["__cpp"]));
}

} // namespace

iHitMask::~iHitMask() = default;

void iHitMask::readHitMaskSetup(const LuaVar& desc)
{
    const LuaVar value = desc.getFirstOf("hitmask|hitMask");
    bool handled = false;
    if (carriesObject(value)) {
        Interface* object = value.toCppObject();
        // A null pointer is an explicit request for no mask; an object of another class leaves the
        // current mask in place.
        if (!object) {
            setMask(nullptr);
            handled = true;
        } else if (auto* mask = dynamic_cast<Mask*>(object)) {
            setMask(mask->sharedFromThisAs<Mask>());
            handled = true;
        }
    }
    if (!handled && value.isString()) {
        utf8string name = value.toString();
        utf8string section;
        // The section is appended to the name: "door" in section "hall" is looked up as
        // "door:hall".
        if (desc.readString("section", section))
            name = name + ":" + section;
        std::shared_ptr<Mask> mask;
        ResourceManager* manager = currentResourceManager();
        if (manager)
            mask = manager->getMask(name);
        // Without a manager the pointer is still null here, so an earlier mask is cleared.
        setMask(mask);
    }
    desc.readFloat("hitmaskThreshold|hitMaskThreshold", m_threshold);
    // Read after the mask, because setMask puts the frame back to 0.
    const LuaVar frame = desc["frame"];
    if (frame.isNumber()) {
        // 2.9 becomes 2. NaN and numbers outside the int range fail the check and leave the frame
        // unchanged, as converting them would be undefined.
        const double number = std::trunc(frame.toNumber());
        if (number >= -2147483648.0 && number <= 2147483647.0)
            m_frame = static_cast<int>(number);
    }
}

void iHitMask::resetHitMask()
{
    m_mask.reset();
    m_frame = 0;
    m_threshold = -1.0f;
}

void iHitMask::writeHitMaskSetup(LuaVar& desc) const
{
    if (m_threshold >= 0.0f)
        desc["hitMaskThreshold"] = m_threshold;
}

int iHitMask::hitTest(int x, int y)
{
    if (m_mask) {
        // Frames are stacked from top to bottom: a mask 300 high with 3 frames has 100 rows each,
        // and frame 2 starts at row 200. Counting at least one frame avoids a division by zero.
        const int frames = m_mask->getFrames() > 0 ? m_mask->getFrames() : 1;
        const int height = m_mask->getHeight() / frames;
        const long long top = static_cast<long long>(m_frame) * height;
        const int width = m_mask->getWidth();
        for (long long px = static_cast<long long>(x) - m_radius; px <= static_cast<long long>(x) + m_radius;
             ++px) {
            if (px < 0 || px >= width)
                continue;
            // The radius spans a square, clipped to the rows of the current frame so that a
            // neighbouring frame cannot answer. With height 100, frame 0, y 99 and radius 2, only
            // rows 97 to 99 are tested.
            for (long long py = y + top - m_radius; py <= y + top + m_radius; ++py)
                if (py >= top && py < top + height &&
                    m_mask->isSet(static_cast<int>(px), static_cast<int>(py)))
                    return Hit;
        }
        return Miss;
    }
    if (m_threshold < 0.0f)
        return NoMask;
    const std::shared_ptr<ImageFrame> frame = getHitMaskFrame();
    if (!frame)
        return NoMask;
    // The bits are built on the first test that needs them and stay with the frame, sparing later
    // tests the work.
    if (!frame->getHitBits() && frame->getData() && frame->getData()->canBuildHitBits())
        frame->buildHitBits(m_threshold);
    return frame->hitTest(m_radius, y, x) ? Hit : Miss;
}

bool iHitMask::isHit(float x, float y)
{
    // Points far outside any picture cannot be hits; converting them would overflow.
    if (!(std::fabs(x) < 2147483647.0f && std::fabs(y) < 2147483647.0f))
        return false;
    // NoMask also gives false here; a caller that wants the rectangle fallback must use hitTest.
    return hitTest(static_cast<int>(x), static_cast<int>(y)) == Hit;
}

void iHitMask::setMask(const std::shared_ptr<Mask>& mask)
{
    m_mask = mask;
    m_frame = 0;
}

void iHitMask::bindLuaMembers(LuaVar& cls)
{
    bindGetter(cls, "hitMaskThreshold", nullptr, &iHitMask::getHitMaskThreshold);
    bindSetter(cls, "hitMaskThreshold", nullptr, &iHitMask::setHitMaskThreshold);
}

} // namespace Ovra
