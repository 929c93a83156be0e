// SpriteExt: playing named animations. A record resolves to an image through the appearances
// (with the level's overlays peeled off it), the tick steps its frames, cycles and the holds
// between them, and the end of the last cycle rewinds, stays or returns to the default one.
// Each tick also sets the overhead's story-mode alpha. Drawing adds the additional scale and
// the overlays.
#include "sprites/SpriteExt.h"

#include "media/Sound.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "resources/ResourceManager.h"
#include "sprites/SpriteWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Cuv {

using Ovra::utf8string;

namespace {

// The text after the last "_" of a name (the whole name without one).
utf8string lastNamePart(const utf8string& name)
{
    const std::string& bytes = name.bytes();
    const size_t underscore = bytes.rfind('_');
    return utf8string(underscore == std::string::npos ? bytes : bytes.substr(underscore + 1));
}

// Takes out the first part of that name; false when there is none.
bool removePartNamed(AnimationPartList& parts, const utf8string& name)
{
    Ovra::OvVector<AnimationPart>& list = parts.parts;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&name](const AnimationPart& part) { return part.name == name; });
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

std::shared_ptr<Ovra::Image> SpriteExt::findImage(const utf8string& name) const
{
    Ovra::ResourceManager* manager = resources();
    if (!manager)
        return nullptr;
    const utf8string section = calcSection();
    return manager->getImage(section.empty() ? name : name + ":" + section);
}

void SpriteExt::playNamedAnimation(const utf8string& name, int cycles, int whenFinished, int frameTime,
                                   bool reversed)
{
    const Animation record(name, cycles, frameTime, whenFinished, reversed);
    playAnimation(record);
}

void SpriteExt::playAnimation(const Animation& record)
{
    m_overlays.clear();
    AnimationPartList parts;
    // "idle" asks for the base alone.
    collectAnimationFrames(record.getName() == "idle" ? utf8string() : record.getName(), parts);
    removeEmptyParts(parts);
    applyAnimation(record, parts);
}

void SpriteExt::replayAnimation()
{
    // A copy: playing replaces the current record.
    const Animation record(m_current);
    playAnimation(record);
}

void SpriteExt::applyAnimation(const Animation& record, AnimationPartList& parts)
{
    const float floorBefore = getWorldFloor();
    if (getBaseAnimation().empty()) {
        setImage(nullptr);
        return;
    }
    utf8string name = record.getName();
    if (!resolveAnimationName(parts, name, true)) {
        // The picture stays as it was; the record is remembered for a later replay.
        m_current = record;
        return;
    }

    // A layered image is the picture without one of its parts, with that part's image drawn
    // over it; the rest of the name may be layered again.
    SpriteLevel* level = currentSpriteLevel();
    if (level && level->isLayeredResource(name) && removePartNamed(parts, lastNamePart(name))) {
        m_overlays.pushBack(findImage(level->getLayeredResourceName(name)));
        applyAnimation(record, parts);
        return;
    }

    int frameTime = record.getFrameTime();
    if (frameTime == Animation::noFrameTime || frameTime < 1)
        frameTime = getFrameTimeForAnimation(record.getName());
    if (frameTime < 1)
        frameTime = m_defaultRecord.getFrameTime();
    // Without any frame time only a still picture can be shown.
    if (frameTime < 1 && record.getCycles() != 0)
        return;

    const int previousFrame = getCurrentFrame();
    m_current = record;
    m_current.setFrameTime(frameTime);
    m_imageName = name;
    setImage(findImage(name));
    m_frameElapsed = 0;

    const int lastFrame = getFrameCount() - 1;
    int startFrame = 0;
    if (m_retainFrame)
        startFrame = previousFrame < 1 ? 0 : std::min(previousFrame, lastFrame);
    else if (m_current.isReversed())
        startFrame = lastFrame;
    setFrame(startFrame);

    updateAnchor();
    updateScreenPosition();
    onPositionChanged();
    resortByFloorChange(this, getWorldFloor() - floorBefore);
    updateShadow();
    updateHitMask();
    updateOverheadPosition();
    updateChildPositions();

    if (SpriteLevel* level = currentSpriteLevel()) {
        if (m_current.getPlayDuringStory() == Animation::storyUndecided)
            m_current.setPlayDuringStory(level->shouldPlayInStoryMode(m_current.getName()) ? 1 : 0);
        m_holdRemaining = level->getAnimationHoldCycleDuration(m_current.getName());
    }
}

int SpriteExt::getFrameTimeForAnimation(const utf8string& /*name*/)
{
    return m_defaultRecord.getFrameTime();
}

void SpriteExt::tick(int elapsedMs)
{
    updateOverheadStoryAlpha();
    advanceFrames(elapsedMs);
}

void SpriteExt::advanceFrames(int elapsedMs)
{
    if (m_current.getCycles() == 0)
        return;
    if (m_current.getPlayDuringStory() != 1) {
        const SpriteLevel* level = currentSpriteLevel();
        if (level && level->inStoryMode())
            return;
    }
    if (m_holdRemaining >= 1) {
        m_holdRemaining -= elapsedMs;
        return;
    }
    m_frameElapsed += elapsedMs;
    const int frameTime = m_current.getFrameTime();
    if (frameTime < 1)
        return;
    while (m_frameElapsed >= frameTime) {
        m_frameElapsed -= frameTime;
        // An image without frames steps like a single frame rather than dividing by zero.
        const int count = std::max(getFrameCount(), 1);
        const int frame = getCurrentFrame();
        const bool reversed = m_current.isReversed();
        if (currentSpriteLevel() && frame == (reversed ? count - 1 : 0))
            playCycleSound();
        const int next = reversed ? frame - 1 : frame + 1;
        setFrame(((next % count) + count) % count);
        if (next >= 0 && next < count)
            continue;
        // The end of a cycle.
        if (m_current.getCycles() > 0) {
            m_current.setCycles(m_current.getCycles() - 1);
            if (m_current.getCycles() == 0) {
                finishCycleAnimation();
                return;
            }
        }
        // Holds start with the next tick; this one goes on stepping.
        m_holdRemaining = currentSpriteLevel()
                              ? currentSpriteLevel()->getAnimationHoldCycleDuration(m_current.getName())
                              : 0;
    }
}

void SpriteExt::playCycleSound()
{
    const utf8string sound = currentSpriteLevel()->getAnimationSound(m_current.getName());
    if (sound.empty())
        return;
    Ovra::ResourceManager* manager = resources();
    if (const std::shared_ptr<Ovra::Sound> found = manager ? manager->getSound(sound) : nullptr)
        found->play(1.0f, 0.0f, 1.0f, false);
}

void SpriteExt::finishCycleAnimation()
{
    if (isInfiniteAnimation())
        return;
    m_current.setCycles(0);
    const int lastFrame = getFrameCount() - 1;
    const bool reversed = m_current.isReversed();
    switch (m_current.getWhenFinished()) {
    case Animation::Rewind:
        setFrame(reversed ? lastFrame : 0);
        break;
    case Animation::Stay:
        setFrame(reversed ? 0 : lastFrame);
        break;
    case Animation::Default:
        // The default animation already showing keeps its last frame.
        if (m_current.getName() != m_defaultRecord.getName()) {
            const Animation record(m_defaultRecord);
            playAnimation(record);
        }
        break;
    default:
        break;
    }
}

bool SpriteExt::isInfiniteAnimation() const
{
    const std::shared_ptr<Ovra::Image> image = getImage();
    return m_current.getCycles() < 0 && image && getFrameCount() > 1;
}

void SpriteExt::matchFrameTime(int duration)
{
    const std::shared_ptr<Ovra::Image> image = getImage();
    if (image && image->getFrameCount() < 1)
        return;
    const int passes = std::max(m_current.getCycles(), 1);
    m_current.setFrameTime(duration / (passes * getFrameCount()));
}

void SpriteExt::draw(Ovra::Graphics* graphics)
{
    if (!graphics)
        return;
    graphics->setSprite(*this, getQuad());
    if (m_additionalScale != 1.0f) {
        graphics->setScaleX(graphics->getScaleX() * m_additionalScale);
        graphics->setScaleY(graphics->getScaleY() * m_additionalScale);
    }
    graphics->draw();
    if (m_overlays.empty())
        return;

    // Overlays keep the sprite's settings, scale included, so they stay where they belong
    // on the picture however it is scaled.
    for (const std::shared_ptr<Ovra::Image>& overlay : m_overlays)
        drawOverlay(graphics, overlay);
}

void SpriteExt::drawOverlay(Ovra::Graphics* graphics, const std::shared_ptr<Ovra::Image>& overlay)
{
    std::shared_ptr<Ovra::ImageFrame> frame = overlay ? overlay->getFrame(getCurrentFrame()) : nullptr;
    if (!frame)
        return;
    const std::shared_ptr<Ovra::ImageFrame>& own = getImageFrame();
    const Ovra::PointI ownSize = own ? own->getFullSize() : Ovra::PointI{};
    const Ovra::PointI size = frame->getFullSize();
    const float dx = std::floor(static_cast<float>(ownSize.x - size.x) * 0.5f);
    const float dy = std::floor(static_cast<float>(ownSize.y - size.y));
    graphics->setImageFrame(std::move(frame));
    graphics->setQuadRect(Ovra::RectF{dx, dy, static_cast<float>(size.x), static_cast<float>(size.y)});
    graphics->draw();
}

} // namespace Cuv
