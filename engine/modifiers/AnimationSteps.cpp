// The script method that adds animation steps, and the step keys every node reads.
#include "modifiers/AnimationSteps.h"

#include "core/DebugLog.h"
#include "core/PolygonF.h"
#include "modifiers/AnimTree.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFollow.h"
#include "modifiers/ModifierHost.h"
#include "modifiers/ModifierLocationLine.h"
#include "modifiers/ModifierLocationPolygonicPath.h"
#include "modifiers/ModifierVisible.h"
#include "modifiers/ScriptModifiers.h"
#include "modifiers/StepFields.h"

namespace Ovra {

namespace {

using K = StepKey;

// The flight of "follow" bends this far towards negative y unless the step says otherwise.
const PointF kDefaultFollowDrift{0.0f, -440.0f};

// A point of a path or of a follow table: x from "x" else [1], y from "y" else [2], numbers
// only; false unless both were found.
bool readPathPoint(const LuaVar& entry, PointF& point)
{
    return (entry.readFloat("x", point.x) || entry.readFloatAt(1, point.x)) &&
           (entry.readFloat("y", point.y) || entry.readFloatAt(2, point.y));
}

// What the node reads, built in order; each modifier is attached as it is made and the last
// one attached is the step's result.
class NodeStep
{
public:
    NodeStep(GameNode& node, AnimTree& tree, const StepFields& fields, int durationMs)
        : m_node(node), m_tree(tree), m_fields(fields), m_duration(durationMs)
    {}

    ModifierPtr build()
    {
        if (m_fields.empty())
            return nullptr;
        m_easing = easingStyleNamed(m_fields.text(K::Style));
        addLine();
        addPath();
        if (m_fields.has(K::Remove) || m_fields.has(K::Obsolete))
            attach(&m_node, std::make_shared<ModifierObsolete>(), m_duration);
        addVisible();
        addSound();
        m_target = m_fields.node(K::Target);
        if (!m_target)
            m_target = &m_node;
        addParticles();
        if (m_fields.type(K::NewChild) == LUA_TTABLE)
            attach(&m_node, std::make_shared<ModifierLuaNewChild>(m_fields.value(K::NewChild)), m_duration);
        const LuaVar call = callable(K::Call);
        if (!call.isNil())
            attach(&m_node, std::make_shared<ModifierLuaFunction>(LuaVar(), call), m_duration);
        utf8string command;
        if (m_fields.readString(K::Command, command))
            attach(m_target, std::make_shared<ModifierSendCommand>(command, &m_node), m_duration);
        addDelay();
        addFollow();
        return m_result;
    }

private:
    void attach(GameNode* client, const ModifierPtr& m, int durationMs)
    {
        m_result = m_tree.addStep(client, m, durationMs);
    }

    // The value when it is a function or a table callable through "__call"; nil otherwise.
    LuaVar callable(StepKey key) const
    {
        const int type = m_fields.type(key);
        if (type != LUA_TFUNCTION && type != LUA_TTABLE)
            return LuaVar();
        LuaVar value = m_fields.value(key);
        return value.isCallable() ? value : LuaVar();
    }

    // Absolute keys move to a point, "dX"/"dY" by a distance; mixed, the absolute coordinate
    // becomes a distance from where the node stands now.
    void addLine()
    {
        float x = m_node.getX();
        float y = m_node.getY();
        bool hasX = m_fields.readFloat(K::X, x);
        bool hasY = m_fields.readFloat(K::Y, y);
        bool relative = false;
        if (m_fields.readFloat(K::DX, x)) {
            hasX = relative = true;
            y -= m_node.getY();
        }
        if (m_fields.readFloat(K::DY, y)) {
            if (!relative)
                x -= m_node.getX();
            hasY = relative = true;
        }
        if (!hasX && !hasY)
            return;
        auto line = std::make_shared<ModifierLocationLine>(m_duration, PointF{x, y}, relative, m_easing);
        line->setApplyX(hasX);
        line->setApplyY(hasY);
        attach(&m_node, line, m_duration);
    }

    void addPath()
    {
        if (m_fields.type(K::Path) != LUA_TTABLE)
            return;
        auto polygon = std::make_shared<PolygonF>();
        for (const LuaVarIterator& entry : m_fields.value(K::Path)) {
            PointF point;
            if (readPathPoint(entry.value(), point))
                polygon->addVertex(point.x, point.y);
        }
        // Nothing to walk: the step goes on as if it had no path.
        if (polygon->size() == 0)
            return;
        bool closed = false;
        m_fields.readBool(K::Closed, closed);
        polygon->setClosed(closed);
        int smooth = 10;
        m_fields.readInt(K::Smooth, smooth);
        if (smooth > 0) {
            int first = 0;
            int last = closed ? polygon->size() : polygon->size() - 1;
            bool sharp = false;
            m_fields.readInt(K::PathStart, first);
            m_fields.readInt(K::PathEnd, last);
            m_fields.readBool(K::Sharp, sharp);
            PolygonF::smooth(*polygon, *polygon, first, last, smooth, sharp);
        }
        int loops = 1;
        m_fields.readInt(K::PathLoops, loops);
        const int walk = m_duration;
        if (loops > 0)
            m_duration = scaledStepTime(m_duration, loops);
        attach(&m_node, std::make_shared<ModifierLocationPolygonicPath>(walk, loops, polygon, m_easing),
               m_duration);
    }

    // "flip" or "invert" flips, any other text shows; other values show when true.
    void addVisible()
    {
        if (!m_fields.has(K::Visible))
            return;
        int mode = m_fields.isTrue(K::Visible) ? ModifierVisible::Show : ModifierVisible::Hide;
        if (m_fields.type(K::Visible) == LUA_TSTRING) {
            const std::string_view text = m_fields.text(K::Visible);
            mode = text == "flip" || text == "invert" ? ModifierVisible::Flip : ModifierVisible::Show;
        }
        attach(&m_node, std::make_shared<ModifierVisible>(mode), m_duration);
    }

    void addSound()
    {
        utf8string name;
        const auto& make = modifierHost().makeSound;
        if (!make || !m_fields.readString(K::Play, name))
            return;
        bool loop = false;
        float volume = 1.0f;
        float pan = 0.0f;
        float pitch = 1.0f;
        m_fields.readBool(K::Loop, loop);
        m_fields.readFloat(K::Volume, volume);
        m_fields.readFloat(K::Pan, pan);
        m_fields.readFloat(K::Pitch, pitch);
        attach(&m_node, make(name, volume, pan, pitch, loop, m_fields.isTrue(K::Wait)), m_duration);
    }

    // The effects become children of the target, so it is their modifier's client; the
    // effects take no time of the step.
    void addParticles()
    {
        utf8string name;
        const auto& make = modifierHost().makeParticles;
        if (!make || !m_fields.readString(K::Particle, name) || name.empty())
            return;
        utf8string section;
        if (m_fields.readString(K::Section, section) && !section.empty())
            name += ":" + section;
        utf8string emitter;
        PointF at;
        bool looped = true;
        int interval = 0;
        m_fields.readString(K::Emitter, emitter);
        m_fields.readFloat(K::Ex, at.x);
        m_fields.readFloat(K::Ey, at.y);
        m_fields.readBool(K::Looped, looped);
        m_fields.readInt(K::Interval, interval);
        attach(m_target, make(name, emitter, at, interval, looped ? -1 : 1), 0);
    }

    void addDelay()
    {
        const LuaVar function = callable(K::Delay);
        if (!function.isNil()) {
            attach(&m_node, std::make_shared<ModifierLuaFunctionDelay>(LuaVar(), function), m_duration);
            return;
        }
        int ms = 0;
        if (m_fields.readInt(K::Delay, ms))
            attach(&m_node, makeModifierDelay(ms), m_duration);
    }

    // A flight to the "follow" node (to the offset alone without one), its drift "offset"
    // bending both ends, ending at the "target" point from the followed node.
    void addFollow()
    {
        if (m_fields.type(K::Follow) != LUA_TTABLE)
            return;
        const StepFields flight(m_fields.value(K::Follow));
        PointF drift = kDefaultFollowDrift;
        float number = 0.0f;
        if (flight.readFloat(K::Offset, number)) {
            drift = PointF{0.0f, number};
        } else if (flight.type(K::Offset) == LUA_TTABLE) {
            flight.value(K::Offset).readPoint(drift);
        }
        PointF targetOffset;
        if (flight.isTrue(K::Target))
            flight.value(K::Target).readPoint(targetOffset);
        auto follow = std::make_shared<ModifierFollow>(flight.node(K::Follow), drift, targetOffset, drift,
                                                       m_duration, false, m_easing);
        attach(&m_node, follow, m_duration);
    }

    GameNode& m_node;
    AnimTree& m_tree;
    const StepFields& m_fields;
    // The step's time as the keys are attached: a path's loops stretch it.
    int m_duration;
    EasingStyle m_easing;
    GameNode* m_target = nullptr;
    ModifierPtr m_result;
};

} // namespace

void addSequentialAnimationStep(GameNode& node, int index, const LuaVar& step)
{
    const std::shared_ptr<AnimTree> tree = modifierHost().animTree.lock();
    if (!tree)
        return;
    int duration = 0;
    step.readInt("duration", duration);
    if (ModifierPtr last = node.addAnimationStep(*tree, step, duration)) {
        tree->setSequenceTail(last);
        return;
    }
    debugLog("AnimTree", describeIgnoredStep(index, step));
}

utf8string describeIgnoredStep(int index, const LuaVar& step)
{
    std::string text =
        "Animation sequence " + std::to_string(index) + " may be invalid or have only nil values:\n";
    if (step.isTable()) {
        for (const LuaVarIterator& entry : step) {
            text += "\t\t" + entry.key().convertToString().bytes() + " = (" +
                    entry.value().typeName().bytes() + ") " + entry.value().convertToString().bytes() + "\n";
        }
    }
    return utf8string(text);
}

ModifierPtr addNodeAnimationStep(GameNode& node, AnimTree& animation, const LuaVar& step, int durationMs)
{
    return addNodeStepKeys(node, animation, StepFields(step), durationMs);
}

ModifierPtr addNodeStepKeys(GameNode& node, AnimTree& animation, const StepFields& step, int durationMs)
{
    return NodeStep(node, animation, step, durationMs).build();
}

} // namespace Ovra
