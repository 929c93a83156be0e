// The rotation modifier and its creators.
#include "modifiers/ModifierRotation.h"

#include "core/Formatting.h"

namespace Ovra {

namespace {

// In ms, for the constructor that takes a start and an end angle but no duration.
constexpr int kDefaultRotationDuration = 300;
constexpr float kTwoPi = 6.2831855f;

} // namespace

// Turns without end. Here the end angle holds no angle but the direction, 1 or -1, which update()
// multiplies by a full turn.
ModifierRotation::ModifierRotation(const EasingStyle& easing, int periodMs, bool clockwise, float startAngle)
    : m_startAngle(startAngle), m_endAngle(clockwise ? 1.0f : -1.0f), m_duration(periodMs), m_easing(easing),
      m_continuous(true)
{
    m_endsWithClient = true;
}

ModifierRotation::ModifierRotation(const EasingStyle& easing, float startAngle, float endAngle)
    : m_startAngle(startAngle), m_endAngle(endAngle), m_duration(kDefaultRotationDuration), m_easing(easing)
{
    m_endsWithClient = true;
}

// The start angle is not known yet: the flag has start() read it from the client. With a relative
// end, the end angle is an amount added to that start.
ModifierRotation::ModifierRotation(const EasingStyle& easing, float endAngle, int durationMs, bool relative)
    : m_endAngle(endAngle), m_duration(durationMs), m_easing(easing)
{
    m_endsWithClient = true;
    m_flags |= ModifierFraction::StartFromClient;
    if (relative)
        m_flags |= ModifierFraction::RelativeEnd;
}

std::shared_ptr<ModifierRotation> ModifierRotation::create(const SmartPtr<GameNode>& client, float angle,
                                                           int durationMs, bool relative,
                                                           const EasingStyle& easing)
{
    auto modifier = std::make_shared<ModifierRotation>(easing, angle, durationMs, relative);
    modifier->setClient(client);
    return modifier;
}

std::shared_ptr<ModifierRotation> ModifierRotation::create(const SmartPtr<GameNode>& client, float startAngle,
                                                           float endAngle, const EasingStyle& easing)
{
    auto modifier = std::make_shared<ModifierRotation>(easing, startAngle, endAngle);
    modifier->setClient(client);
    return modifier;
}

// Returns the time left over once the end is reached, or -1 while the rotation goes on. With a
// duration of 300, 290 ms gone and a step of 16, it ends and returns 6.
int ModifierRotation::update(int dt)
{
    m_elapsed += dt;
    if (!m_continuous) {
        if (m_elapsed >= m_duration) {
            // Taken before finish(), which sets the elapsed time to the duration and would make
            // this 0.
            const int left = m_elapsed - m_duration;
            finish();
            return left;
        }
        const float f = m_easing.apply(static_cast<float>(m_elapsed) / static_cast<float>(m_duration));
        write(m_startAngle + (finalAngle() - m_startAngle) * f);
        return -1;
    }
    // A period under 1 ms would divide by zero and write no number at all.
    if (m_duration < 1) {
        write(m_startAngle);
        return -1;
    }
    // Whole turns change nothing: kept within one, the clock never runs over.
    m_elapsed %= m_duration;
    const float turn = static_cast<float>(m_elapsed) / static_cast<float>(m_duration);
    // A quarter into a clockwise period, with an easing that leaves 0.25 as it is, this adds 0.25
    // x 1 x 2 pi, a quarter turn; the other direction subtracts it.
    write(m_startAngle + m_easing.apply(turn) * m_endAngle * kTwoPi);
    return -1;
}

// Reads the angle the client has at the start, not the one it had when the modifier was made.
// Without a live target the start angle stays as it is.
void ModifierRotation::start()
{
    if (!(m_flags & ModifierFraction::StartFromClient))
        return;
    if (GraphicsSettings* target = liveTarget())
        m_startAngle = target->getRotation();
}

// Jumps to the end state from any point of the run: the final angle, or for a continuous rotation
// back to the start angle, as it has no end of its own.
void ModifierRotation::finish()
{
    m_elapsed = m_duration;
    write(m_continuous ? m_startAngle : finalAngle());
    Modifier::finish();
}

// The end angle is printed as it was given, so for a relative rotation it is the amount added and
// not the angle reached.
utf8string ModifierRotation::toString() const
{
    utf8string text = Modifier::toString();
    if (m_continuous)
        text += "Continuously rotating";
    else
        text += "[" + doubleToString(false, m_startAngle, 2) + " -> " + doubleToString(false, m_endAngle, 2) +
                "]";
    return text + " in " + intToString(m_duration) + "ms; ";
}

// Worked out on each call, because a relative end depends on a start angle that may only be read
// in start(). A start of 1 and a relative end of 0.5 give 1.5.
float ModifierRotation::finalAngle() const
{
    return (m_flags & ModifierFraction::RelativeEnd) ? m_endAngle + m_startAngle : m_endAngle;
}

// Without a live target nothing is written, while the clock in update() runs on to its end.
void ModifierRotation::write(float angle)
{
    if (GraphicsSettings* target = liveTarget())
        target->setRotation(angle);
}

} // namespace Ovra
