// The threshold sprite: taking the source, reading the mask, regenerating the working image
// by level, and its Lua class.
#include "sprites/ThresholdSprite.h"

#include "lua/LuaClass.h"
#include "lua/LuaSharedHandle.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"
#include "resources/Mask.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"

#include <algorithm>
#include <cmath>

namespace Cuv {

using namespace Ovra;

namespace {

constexpr uint32_t kKeepAll = 0xFFFFFFFFu;
constexpr uint32_t kClearAlpha = 0x00FFFFFFu;

// The mask a native value carries: a shared handle or an object of its own; null for any
// other kind of object.
std::shared_ptr<Mask> maskOf(const LuaVar& value)
{
    if (std::shared_ptr<Mask> mask = sharedFromHandle<Mask>(value))
        return mask;
    if (auto* mask = dynamic_cast<Mask*>(value.toCppObject()))
        return mask->sharedFromThisAs<Mask>();
    return nullptr;
}

} // namespace

ThresholdSprite::ThresholdSprite(float minProgress) : m_minProgress(minProgress)
{
    setLuaClass("ThresholdSprite");
}

ThresholdSprite::~ThresholdSprite() = default;

// ----- Description --------------------------------------------------------------------------

void ThresholdSprite::setup(const LuaVar& desc)
{
    Sprite::setup(desc);
    if (!desc.isTable())
        return;
    readMaskKey(desc);
    if (getImage() && !m_source) {
        m_source = getImage();
        sizeToImage();
        m_dirty = true;
        m_lastLevel = NoLevel;
        makeWorkingImage();
    }
}

void ThresholdSprite::readMaskKey(const LuaVar& desc)
{
    const LuaVar value = desc["thresholdMask"];
    if (carriesEngineObject(value)) {
        // Only masks belong here; another object leaves the mask as it was.
        if (std::shared_ptr<Mask> mask = maskOf(value))
            m_mask = std::move(mask);
        return;
    }
    if (!value.isString())
        return;
    utf8string name = value.toString();
    utf8string section;
    if (name.bytes().find(':') == std::string::npos && desc.readString("section", section))
        name = name + ":" + section;
    ResourceManager* resources = Ovra::currentResourceManager();
    m_mask = resources ? resources->getMask(name) : nullptr;
}

void ThresholdSprite::makeWorkingImage()
{
    const std::shared_ptr<ImageFrame> frame = m_source ? m_source->getFrame(0) : nullptr;
    if (!frame || frame->getRect().width <= 0 || frame->getRect().height <= 0)
        return;
    Renderer* renderer = hostRenderer();
    if (!renderer)
        return;
    const int width = frame->getRect().width;
    const int height = frame->getRect().height;
    std::shared_ptr<Image> working = renderer->createImage("ThresholdSprite image", 3, width, height);
    if (!working)
        return;
    // New texture memory holds whatever was there; until the first regeneration (or for good,
    // without a mask) the sprite shows nothing rather than stray pixels.
    Image::fillRect(working->getFrame(0), 0, 0, width, height, 0);
    setImage(std::move(working));
}

void ThresholdSprite::setThresholdImage(std::shared_ptr<Image> image)
{
    if (image == m_source)
        return;
    const bool showingSource = m_source && getImage() == m_source;
    m_source = std::move(image);
    m_dirty = true;
    m_lastLevel = NoLevel;
    if (!m_source)
        return;
    if (showingSource || !getImage())
        setImage(m_source);
    const std::shared_ptr<ImageFrame> frame = m_source->getFrame(0);
    const std::shared_ptr<Image> working = getImage();
    const std::shared_ptr<ImageFrame> workingFrame = working ? working->getFrame(0) : nullptr;
    const bool fits = working != m_source && workingFrame && frame &&
                      workingFrame->getRect().width == frame->getRect().width &&
                      workingFrame->getRect().height == frame->getRect().height;
    if (!fits)
        makeWorkingImage();
}

// ----- Progress and regeneration ------------------------------------------------------------

void ThresholdSprite::setProgress(float progress)
{
    if (!(progress <= 1.0f))
        progress = 1.0f; // above 1, and NaN
    else if (progress <= 0.0f)
        progress = 0.0f;
    if (progress == m_progress)
        return;
    m_progress = progress;
    m_dirty = true;
}

int ThresholdSprite::levelOf(float fraction)
{
    const float scaled = fraction * 255.0f;
    return static_cast<int>(std::nearbyint(scaled));
}

void ThresholdSprite::draw(Graphics* graphics)
{
    if (m_dirty) {
        const int level = levelOf(m_progress);
        if (level != m_lastLevel) {
            regenerate(level, levelOf(m_minProgress));
            m_lastLevel = level;
        }
        m_dirty = false;
    }
    Sprite::draw(graphics);
}

void ThresholdSprite::regenerate(int level, int minLevel)
{
    const std::shared_ptr<Image> working = getImage();
    // A bit mask holds one bit per pixel: it is no grey map and would be read past its end.
    if (!working || !m_source || working == m_source || !m_mask || !m_mask->getData() ||
        m_mask->getKind() != Mask::AlphaMask)
        return;
    const std::shared_ptr<ImageFrame> target = working->getFrame(0);
    const std::shared_ptr<ImageFrame> source = m_source->getFrame(0);
    ImageData* targetData = target ? target->getData().get() : nullptr;
    ImageData* sourceData = source ? source->getData().get() : nullptr;
    // The source is never written, not even through shared data.
    if (!targetData || !sourceData || targetData == sourceData)
        return;
    if (!targetData->lock(Lockable::LockWrite))
        return;
    if (!sourceData->lock(Lockable::LockRead)) {
        targetData->unlock();
        return;
    }
    // Only what source, working image and mask all cover is read or written; the part of the
    // source the mask does not reach stays hidden.
    const int width = std::min(source->getRect().width, target->getRect().width);
    const int height = std::min(source->getRect().height, target->getRect().height);
    const int maskWidth = std::clamp(m_mask->getWidth(), 0, width);
    const int maskHeight = std::clamp(m_mask->getHeight(), 0, height);
    const int sourcePitch = sourceData->getPitch() / 4;
    const int targetPitch = targetData->getPitch() / 4;
    const uint32_t* from = source->pixelAddress(0, 0);
    uint32_t* to = target->pixelAddress(0, 0);
    if (from && to && width > 0 && height > 0) {
        const Pass pass{level, minLevel, m_inverse, m_canShowWhite, m_canShowBlack};
        thresholdRows(pass, from, sourcePitch, m_mask->getData(), m_mask->getWidth(), to, targetPitch,
                      maskWidth, maskHeight);
        for (int y = 0; y < height; ++y) {
            const uint32_t* sourceRow = from + std::ptrdiff_t(y) * sourcePitch;
            uint32_t* targetRow = to + std::ptrdiff_t(y) * targetPitch;
            for (int x = y < maskHeight ? maskWidth : 0; x < width; ++x)
                targetRow[x] = sourceRow[x] & kClearAlpha;
        }
        ++m_regenerations;
    }
    sourceData->unlock();
    targetData->unlock();
}

void ThresholdSprite::thresholdRows(const Pass& pass, const uint32_t* source, int sourcePitch,
                                    const uint8_t* mask, int maskPitch, uint32_t* target, int targetPitch,
                                    int width, int height)
{
    // The rule depends on the grey alone: decide it once per grey, then each pixel is a lookup.
    uint32_t keep[256];
    for (int g = 0; g < 256; ++g) {
        const int grey = pass.inverse ? 255 - g : g;
        const bool shown = grey >= pass.minLevel && grey <= pass.level && (grey != 0 || pass.canShowBlack) &&
                           (grey != 255 || pass.canShowWhite);
        keep[g] = shown ? kKeepAll : kClearAlpha;
    }
    for (int y = 0; y < height; ++y) {
        const uint32_t* sourceRow = source + std::ptrdiff_t(y) * sourcePitch;
        const uint8_t* maskRow = mask + std::ptrdiff_t(y) * maskPitch;
        uint32_t* targetRow = target + std::ptrdiff_t(y) * targetPitch;
        for (int x = 0; x < width; ++x)
            targetRow[x] = sourceRow[x] & keep[maskRow[x]];
    }
}

// ----- Lua ----------------------------------------------------------------------------------

void ThresholdSprite::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = createLuaClass("ThresholdSprite", state, "Sprite");
    if (cls.isNil())
        return;
    bindGetter(cls, "progress", nullptr, &ThresholdSprite::getProgress);
    bindSetter(cls, "progress", "setProgress", &ThresholdSprite::setProgress);
    bindGetter(cls, "inverse", nullptr, &ThresholdSprite::isInverse);
    bindSetter(cls, "inverse", "setInverse", &ThresholdSprite::setInverse);
    bindGetter(cls, "minProgress", nullptr, &ThresholdSprite::getMinProgress);
    bindReadOnly(cls, "minProgress");
    // Write-only: scripts set them and never read them back.
    bindSetter(cls, "canShowWhite", "setCanShowWhite", &ThresholdSprite::setCanShowWhite);
    bindSetter(cls, "canShowBlack", "setCanShowBlack", &ThresholdSprite::setCanShowBlack);
}

} // namespace Cuv
