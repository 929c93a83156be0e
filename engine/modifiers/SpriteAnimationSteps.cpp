// The step keys only sprites read: alpha, colour, rotation, scale, skew, frames, blinks and
// waves.
#include "modifiers/AnimationSteps.h"

#include "lua/LuaValueTypes.h"
#include "modifiers/AnimTree.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierColor.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierLocationWave.h"
#include "modifiers/ModifierRotation.h"
#include "modifiers/ModifierScale.h"
#include "modifiers/ModifierSkew.h"
#include "modifiers/StepFields.h"
#include "render/Image.h"
#include "scene/Sprite.h"

#include <algorithm>
#include <cstdint>

namespace Ovra {

namespace {

using K = StepKey;

// Degrees to radians, as scripts give angles.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kFullTurn = 6.2831853f;

// The phase times and count of "blink" and "blinkColor", by name or from positions 3 to 7;
// a held time given as "fadedOut" (or [6]) wins over "fadedIn".
struct BlinkTimes
{
    int fadeIn = 0;
    int fadeOut = 0;
    int held = 0;
    int loops = -1;

    explicit BlinkTimes(const StepFields& table)
    {
        table.readInt(K::FadeIn, 3, fadeIn);
        table.readInt(K::FadeOut, 4, fadeOut);
        table.readInt(K::FadedIn, 5, held);
        table.readInt(K::FadedOut, 6, held);
        table.readInt(K::Loops, 7, loops);
    }
    // A counted blink lasts its whole cycle that many times; an endless one the step's time.
    int stepTime(int durationMs) const
    {
        if (loops <= 0)
            return durationMs;
        return scaledStepTime(static_cast<std::int64_t>(fadeIn) + fadeOut + held, loops);
    }
};

class SpriteStep
{
public:
    SpriteStep(Sprite& sprite, AnimTree& tree, const StepFields& fields, int durationMs)
        : m_sprite(sprite), m_tree(tree), m_fields(fields), m_duration(durationMs)
    {}

    ModifierPtr build()
    {
        if (m_fields.empty())
            return nullptr;
        m_easing = easingStyleNamed(m_fields.text(K::Style));
        float alpha = 0.0f;
        if (m_fields.readFloat(K::Alpha, alpha)) {
            auto fade = std::make_shared<ModifierAlpha>(m_duration, alpha);
            fade->setEasing(m_easing);
            attach(fade, m_duration);
        }
        addColor();
        addRotation();
        addScale();
        addRelativeScale();
        addSkew();
        addFrames();
        addBlink();
        addBlinkColor();
        addWave();
        return m_result;
    }

private:
    void attach(const ModifierPtr& m, int durationMs) { m_result = m_tree.addStep(&m_sprite, m, durationMs); }

    // A setter that takes no time: it reaches the sprite only while the sprite lives, and
    // the tree makes the sprite its client.
    template <typename Set> void attachInstant(Set set)
    {
        const WeakRef<Sprite> weak(&m_sprite);
        attach(ModifierFunction::create(
                   [weak, set] {
                       if (SmartPtr<Sprite> sprite = weak.lock())
                           set(*sprite);
                   },
                   SmartPtr<GameNode>()),
               m_duration);
    }

    // Parsed over the sprite's colour. A packed number carries alpha; a table only when it
    // gives one ("alpha", "a" or the first element).
    void addColor()
    {
        const int type = m_fields.type(K::Color);
        if (type != LUA_TNUMBER && type != LUA_TTABLE && type != LUA_TSTRING)
            return;
        bool withAlpha = type == LUA_TNUMBER;
        const LuaVar value = m_fields.value(K::Color);
        if (type == LUA_TTABLE) {
            float unused = 0.0f;
            withAlpha = value.readFloat("alpha|a", unused) || value.readFloatAt(1, unused);
        }
        Color color = m_sprite.getColor();
        colorFromLua(value, color);
        color.updatePacked();
        if (m_duration > 0) {
            auto fade = std::make_shared<ModifierColor>(m_duration, color, withAlpha);
            fade->setEasing(m_easing);
            attach(fade, m_duration);
        } else if (withAlpha) {
            attachInstant([color](Sprite& sprite) { sprite.setColor32(color); });
        } else {
            attachInstant([color](Sprite& sprite) { sprite.setColor(color); });
        }
    }

    void addRotation()
    {
        float degrees = 0.0f;
        if (m_fields.readFloat(K::Rotation, degrees)) {
            const float angle = degrees * kRadiansPerDegree;
            if (m_duration > 0)
                attach(std::make_shared<ModifierRotation>(m_easing, angle, m_duration, false), m_duration);
            else
                attachInstant([angle](Sprite& sprite) { sprite.setRotation(angle); });
        } else if (m_fields.type(K::Rotation) == LUA_TSTRING) {
            // A spin from angle 0, a turn per step time, until the animation is cancelled.
            const bool clockwise = m_fields.text(K::Rotation) == "clockwise";
            attach(std::make_shared<ModifierRotation>(EasingStyle(), m_duration, clockwise, 0.0f),
                   m_duration);
        }
        if (m_fields.readFloat(K::DRotation, degrees)) {
            const float delta = degrees * kRadiansPerDegree;
            if (m_duration > 0) {
                attach(std::make_shared<ModifierRotation>(m_easing, delta, m_duration, true), m_duration);
            } else {
                const float angle = m_sprite.getRotation() + delta;
                attachInstant([angle](Sprite& sprite) { sprite.setRotation(angle); });
            }
        }
    }

    // The axes named: "both" gives both, the per-axis keys override one each. Answers
    // whether any was.
    bool readPair(StepKey both, StepKey xKey, StepKey yKey, float& x, float& y, bool& applyX,
                  bool& applyY) const
    {
        float value = 0.0f;
        if (m_fields.readFloat(both, value)) {
            x = y = value;
            applyX = applyY = true;
        }
        if (m_fields.readFloat(xKey, x))
            applyX = true;
        if (m_fields.readFloat(yKey, y))
            applyY = true;
        return applyX || applyY;
    }

    void addScale()
    {
        float x = m_sprite.getScaleX();
        float y = m_sprite.getScaleY();
        bool applyX = false;
        bool applyY = false;
        if (!readPair(K::Scale, K::ScaleX, K::ScaleY, x, y, applyX, applyY))
            return;
        auto scale = std::make_shared<ModifierScale>(m_easing, m_duration, x, y, false);
        scale->setApply(applyX, applyY);
        attach(scale, m_duration);
    }

    void addRelativeScale()
    {
        float x = 1.0f;
        float y = 1.0f;
        bool applyX = false;
        bool applyY = false;
        if (!readPair(K::RScale, K::RScaleX, K::RScaleY, x, y, applyX, applyY))
            return;
        auto scale = std::make_shared<ModifierScale>(m_easing, m_duration, x, y, true);
        scale->setApply(applyX, applyY);
        attach(scale, m_duration);
    }

    void addSkew()
    {
        float x = m_sprite.getSkewX();
        float y = m_sprite.getSkewY();
        bool applyX = false;
        bool applyY = false;
        if (!readPair(K::Skew, K::SkewX, K::SkewY, x, y, applyX, applyY))
            return;
        auto skew = std::make_shared<ModifierSkew>(m_easing, m_duration, x, y);
        skew->setApply(applyX, applyY);
        attach(skew, m_duration);
    }

    void addFrames()
    {
        int frame = 0;
        if (m_fields.readInt(K::Frame, frame))
            attachInstant([frame](Sprite& sprite) { sprite.setFrame(frame); });
        int frameTime = 40;
        int start = 0;
        if (m_fields.readInt(K::StartFrame, start)) {
            const std::shared_ptr<Image> image = m_sprite.getImage();
            int end = image ? image->getFrameCount() - 1 : 0;
            int loops = 1;
            m_fields.readInt(K::EndFrame, end);
            m_fields.readInt(K::FrameTime, frameTime);
            const std::string_view loopWord = m_fields.text(K::FrameLoops);
            if (loopWord == "forever" || loopWord == "infinite")
                loops = -1;
            else
                m_fields.readInt(K::FrameLoops, loops);
            const int backward = m_fields.text(K::Direction) == "backward" ? 1 : 0;
            const bool bounce = m_fields.text(K::Type) == "pingpong";
            attach(std::make_shared<ModifierFrame>(frameTime, start, end, loops, backward, bounce),
                   m_duration);
        } else if (m_fields.readInt(K::FrameTime, frameTime)) {
            attach(std::make_shared<ModifierFrame>(frameTime, -1, 0), m_duration);
        }
    }

    void addBlink()
    {
        if (m_fields.type(K::Blink) != LUA_TTABLE)
            return;
        const StepFields blink(m_fields.value(K::Blink));
        float rest = 1.0f;
        float blinked = 0.0f;
        blink.readFloat(K::StartAlpha, 1, rest);
        blink.readFloat(K::EndAlpha, 2, blinked);
        const BlinkTimes times(blink);
        m_duration = times.stepTime(m_duration);
        attach(std::make_shared<ModifierBlink>(times.loops, rest, blinked, times.fadeIn, times.fadeOut,
                                               times.held, 0),
               m_duration);
    }

    void addBlinkColor()
    {
        if (m_fields.type(K::BlinkColor) != LUA_TTABLE)
            return;
        const StepFields blink(m_fields.value(K::BlinkColor));
        Color rest = Color::White;
        Color blinked = Color::White;
        readColor(blink, K::StartColor, 1, rest);
        readColor(blink, K::EndColor, 2, blinked);
        const BlinkTimes times(blink);
        m_duration = times.stepTime(m_duration);
        attach(std::make_shared<ModifierBlinkColor>(rest, blinked, times.fadeIn, times.fadeOut, times.held,
                                                    times.loops),
               m_duration);
    }

    // A colour by name or at the position, parsed over white, only when the value is true.
    static void readColor(const StepFields& table, StepKey key, int index, Color& color)
    {
        const LuaVar value = table.has(key) ? table.value(key) : table.valueAt(index);
        if (!value.toBool())
            return;
        colorFromLua(value, color);
        color.updatePacked();
    }

    // Circles around (x, y); an axis neither named nor given by position is not written.
    void addWave()
    {
        if (m_fields.type(K::Wave) != LUA_TTABLE)
            return;
        const StepFields wave(m_fields.value(K::Wave));
        PointF centre;
        const bool applyX = wave.readFloat(K::X, 1, centre.x);
        const bool applyY = wave.readFloat(K::Y, 2, centre.y);
        float amplitudeStart = 0.0f;
        float amplitudeEnd = 0.0f;
        float angleStart = 0.0f;
        float angleEnd = kFullTurn;
        int amplitudeTime = m_duration;
        int angleTime = m_duration;
        int loops = 1;
        wave.readFloat(K::AmplitudeStart, 3, amplitudeStart);
        wave.readFloat(K::AmplitudeEnd, 4, amplitudeEnd);
        wave.readFloat(K::AngleStart, 5, angleStart);
        wave.readFloat(K::AngleEnd, 6, angleEnd);
        wave.readInt(K::AmplitudeDuration, 7, amplitudeTime);
        wave.readInt(K::AngleDuration, 8, angleTime);
        wave.readInt(K::Loops, 9, loops);
        auto circling = std::make_shared<ModifierLocationWave>(
            amplitudeStart, amplitudeEnd, angleStart, angleEnd, amplitudeTime, angleTime, loops, centre);
        circling->setApplyX(applyX);
        circling->setApplyY(applyY);
        const int cycle = std::max(amplitudeTime, angleTime);
        attach(circling, loops > 0 ? scaledStepTime(cycle, loops) : cycle);
    }

    Sprite& m_sprite;
    AnimTree& m_tree;
    const StepFields& m_fields;
    // The step's time as the keys are attached: a counted blink stretches it.
    int m_duration;
    EasingStyle m_easing;
    ModifierPtr m_result;
};

} // namespace

ModifierPtr addSpriteAnimationStep(Sprite& sprite, AnimTree& animation, const LuaVar& step, int durationMs)
{
    const StepFields fields(step);
    ModifierPtr result = addNodeStepKeys(sprite, animation, fields, durationMs);
    if (ModifierPtr own = SpriteStep(sprite, animation, fields, durationMs).build())
        result = std::move(own);
    return result;
}

} // namespace Ovra
