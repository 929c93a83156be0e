// The colour modifier and its maker.
#include "modifiers/ModifierColor.h"

#include "core/Formatting.h"
#include "scene/iLayerColors.h"

namespace Ovra {

namespace {

// The label behind a live client; none for any other node. A layer colour asked of a node
// that has no layers is a caller's mistake, and this makes it harmless.
iLayerColors* layersOf(const SmartPtr<GameNode>& client)
{
    return dynamic_cast<iLayerColors*>(client.get());
}

// Works on a copy, so the packed value can be brought up to date from the channels without
// touching the caller's colour. Alpha 1, red 1, green 0.5 and blue 0 give FFFF8000.
utf8string hexOf(Color color)
{
    color.updatePacked();
    return intToHexString(8, color.packed);
}

} // namespace

ModifierColor::ModifierColor(int durationMs, const Color& endColor, bool includeAlpha)
    : ModifierColor(durationMs, endColor, -1, includeAlpha)
{}

// Every negative layer becomes -1, the one value that stands for the client's own colour. The
// duration is set in the body because it is a member of the base.
ModifierColor::ModifierColor(int durationMs, const Color& endColor, int layerIndex, bool includeAlpha)
    : m_endColor(endColor), m_includeAlpha(includeAlpha), m_layerIndex(layerIndex < 0 ? -1 : layerIndex)
{
    m_duration = durationMs;
    setFlag(StartFromClient, true);
}

int ModifierColor::update(int dt)
{
    const int result = advance(dt);
    // Once the cycles are complete, the end colour is written by finish() instead.
    if (!isComplete())
        writeColor();
    return result;
}

void ModifierColor::start()
{
    // A colour set through setStartColor() is replaced here when the flag is set and the client's
    // own colour moves; without a live client it stays.
    if (hasFlag(StartFromClient) && liveTarget())
        captureStartValue();
}

void ModifierColor::finish()
{
    ModifierFraction::finish();
    writeColor();
}

utf8string ModifierColor::toString() const
{
    return ModifierFraction::toString() + "[#" + hexOf(m_startColor) + " -> #" + hexOf(m_endColor) + "] ";
}

void ModifierColor::captureStartValue()
{
    GraphicsSettings* target = liveTarget();
    if (!target)
        return;
    if (m_layerIndex < 0) {
        m_startColor = target->getColor();
    } else if (iLayerColors* layers = iLayerColors::isLayer(m_layerIndex) ? layersOf(getClient()) : nullptr) {
        // Turns an index into a count: layer 2 needs three layers. It must come before the read,
        // so that the layer exists when its colour is asked for.
        layers->ensureLayers(m_layerIndex + 1);
        m_startColor = layers->getLayerColor(m_layerIndex);
    }
}

void ModifierColor::writeColor()
{
    GraphicsSettings* target = liveTarget();
    if (!target)
        return;
    // The end colour is the receiver and the start colour the argument: fraction 0 gives the
    // start, 1 the end. Alpha from 0.5 to 1 is 0.75 half way.
    const Color color = m_endColor.interpolate(m_startColor, m_fraction);
    // A layer index takes precedence over m_includeAlpha, and a node without layers is left alone
    // rather than having its own colour changed.
    if (m_layerIndex >= 0) {
        if (iLayerColors* layers = layersOf(getClient()))
            layers->setLayerColor(color, m_layerIndex);
    } else if (m_includeAlpha) {
        target->setColor32(color);
    } else {
        target->setColor(color);
    }
}

std::shared_ptr<ModifierColor> makeModifierColor(const SmartPtr<GameNode>& client, const Color& color, int ms,
                                                 bool withAlpha)
{
    auto modifier = std::make_shared<ModifierColor>(ms, color, withAlpha);
    modifier->setClient(client);
    return modifier;
}

} // namespace Ovra
