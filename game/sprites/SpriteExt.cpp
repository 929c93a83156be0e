// SpriteExt: construction, copying and destruction, the description, value tables and values,
// hint placement, the additional scale and the hit-mask frame.
#include "sprites/SpriteExt.h"

#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "media/ParticleEffect.h"
#include "render/Image.h"
#include "resources/Mask.h"
#include "sprites/SpriteWorld.h"

#include <cmath>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

// Builds, copies and destroys the extended sprite and turns a description table into its state.
// setup lets the engine sprite read the table first, then stores the plain values, and only after
// them creates the overhead, plays the default record and sets up effect and hit mask, because
// those steps work with what was stored. The value tables end as copies on the sprite's own Lua
// table. The additional scale stays apart from the node's scales and joins them only in the
// default hint points and while the matrix is built.
const char* const SpriteExt::overheadPopNames[] = {"never", "always", "if_new", nullptr};

namespace {

// Description keys the extended sprite reads itself that are also its property names: the
// class library's copy would set them through the properties first, and the overhead's
// position would then count as set explicitly.
const char* const SpriteExtPropertyKeys[] = {"baseAnimation",    "defaultSection",   "defaultAnimation",
                                             "defaultFrameTime", "defaultCycles",    "overheadPosition",
                                             "floaterPosition",  "overheadFrameTime"};

const char* const ValueTableKeys[] = {"valueAdders", "valueMultipliers"};

// A point table's x and y ("x" or [1], "y" or [2]), each kept when it is not a number.
PointF pointOf(const LuaVar& value)
{
    // Starts from a fresh point, so a coordinate missing from the table takes PointF's default,
    // not the sprite's earlier value.
    PointF point;
    Ovra::pointFromLua(value, point);
    return point;
}

} // namespace

SpriteExt::SpriteExt() : SpriteExt(0.0f, 0.0f, nullptr)
{}

// Height z and floor start at 0, so the ground point coincides with the node's position.
SpriteExt::SpriteExt(float x, float y, std::shared_ptr<Ovra::Image> image)
    : Sprite(x, y, std::move(image)), m_x(x), m_groundY(y),
      m_defaultRecord(utf8string(), 0, 100, Animation::Stay, false)
{
    setLuaClass("SpriteExt");
    // The entry exists from the start because setBaseAnimation keeps the stored worth; a "base"
    // added later would have worth 0. BaseWorth's 256 bit outweighs the 64 bit of a requested
    // name.
    m_appearances.pushBack(Appearance{"base", utf8string(), BaseWorth});
}

// The shadow resource name, the overhead's frame loop handle and the "isInside" probe are not
// taken over either; they start at their defaults in the copy.
SpriteExt::SpriteExt(const SpriteExt& other)
    : Sprite(other), iHitMask(other), m_placementFlags(other.m_placementFlags),
      m_shadowFloorOffset(other.m_shadowFloorOffset), m_descriptionMask(other.m_descriptionMask),
      m_x(other.m_x), m_groundY(other.m_groundY), m_z(other.m_z), m_floor(other.m_floor),
      m_floaterX(other.m_floaterX), m_floaterY(other.m_floaterY), m_overheadX(other.m_overheadX),
      m_overheadY(other.m_overheadY), m_overheadFloor(other.m_overheadFloor),
      m_overheadFrameTime(other.m_overheadFrameTime),
      m_allowAutoHorizontalFlip(other.m_allowAutoHorizontalFlip), m_shadowVisible(other.m_shadowVisible),
      m_retainFrame(other.m_retainFrame), m_appearances(other.m_appearances),
      m_defaultSection(other.m_defaultSection), m_imageName(other.m_imageName), m_current(other.m_current),
      m_frameElapsed(other.m_frameElapsed), m_defaultRecord(other.m_defaultRecord),
      m_hintArrowPosition(other.m_hintArrowPosition), m_hintDialogPosition(other.m_hintDialogPosition),
      m_hintArrowWaitDuration(other.m_hintArrowWaitDuration),
      m_hintArrowDontShowAgainOnRemove(other.m_hintArrowDontShowAgainOnRemove), m_hintId(other.m_hintId),
      m_holdRemaining(other.m_holdRemaining), m_introductionTextId(other.m_introductionTextId),
      m_additionalScale(other.m_additionalScale)
{
    setLuaClass("SpriteExt");
    // A parent other than the source keeps receiving the overhead; one that was the source
    // itself becomes the copy, never the source.
    const bool sharedParent = other.m_overheadParent && other.m_overheadParent != &other;
    if (!other.m_overhead) {
        // Without an overhead to link, a null parent stays null here, whereas below it becomes the
        // copy.
        m_overheadParent = other.m_overheadParent == &other ? this : other.m_overheadParent;
        return;
    }
    // Goes through this same constructor, so an overhead's own overhead is copied as well.
    m_overhead = Ovra::SmartPtr<SpriteExt>(new SpriteExt(*other.m_overhead));
    m_overheadParent = sharedParent ? other.m_overheadParent : this;
    m_overheadParent->adoptChild(m_overhead.get());
}

SpriteExt::~SpriteExt()
{
    if (m_shadow)
        m_shadow->setObsolete(true);
    if (m_effect)
        m_effect->setObsolete(true);
    // The overhead may hang under another parent, so it would not go away together with this
    // sprite.
    if (m_overhead)
        m_overhead->setObsolete(true);
    stopLoopSample();
}

// ----- Description -----------------------------------------------------------------------------

void SpriteExt::setup(const LuaVar& desc)
{
    {
        // The inner block limits the guard to the engine's setup; the keys it holds back are read
        // below.
        const OwnSetupKeys own(*this, SpriteExtPropertyKeys);
        Sprite::setup(desc);
    }
    if (!desc.isTable()) {
        // Even without a description the class may supply value tables, which must not stay
        // shared.
        copyValueTables();
        return;
    }

    utf8string text;
    if (desc.readString("baseAnimation", text))
        setBaseAnimation(text);
    desc.readString("defaultSection", m_defaultSection);
    const LuaVar defaultAnimation = desc["defaultAnimation"];
    if (defaultAnimation.toBool())
        m_defaultRecord.setName(defaultAnimation.convertToString());
    const LuaVar defaultFrameTime = desc["defaultFrameTime"];
    if (defaultFrameTime.toBool())
        m_defaultRecord.setFrameTime(Ovra::LuaIndexing::truncateToInt(defaultFrameTime.convertToNumber()));
    const LuaVar defaultCycles = desc["defaultCycles"];
    if (defaultCycles.toBool())
        m_defaultRecord.setCycles(Ovra::LuaIndexing::truncateToInt(defaultCycles.convertToNumber()));

    const LuaVar hintDialogPosition = desc["hintDialogPosition"];
    // A described point of 0, 0 counts as none: getHintDialogPosition then answers half the drawn
    // size.
    if (hintDialogPosition.isTable())
        m_hintDialogPosition = pointOf(hintDialogPosition);
    // Stored directly: a described offset still follows the anchor.
    const LuaVar overheadPosition = desc["overheadPosition"];
    if (overheadPosition.isTable()) {
        const PointF point = pointOf(overheadPosition);
        m_overheadX = point.x;
        m_overheadY = point.y;
    }
    const LuaVar floaterPosition = desc["floaterPosition"];
    if (floaterPosition.isTable()) {
        const PointF point = pointOf(floaterPosition);
        m_floaterX = point.x;
        m_floaterY = point.y;
    }
    const LuaVar overheadFrameTime = desc["overheadFrameTime"];
    if (overheadFrameTime.isNumber())
        setOverheadFrameTime(Ovra::LuaIndexing::truncateToInt(overheadFrameTime.toNumber()));
    const LuaVar overheadId = desc["overheadId"];
    if (overheadId.toBool())
        createOverhead(overheadId.convertToString(), nullptr, utf8string(), PopIfNew);

    if (!getBaseAnimation().empty()) {
        // playAnimation takes a reference; a copy cannot change under it if playing alters the
        // default record.
        const Animation record(m_defaultRecord);
        playAnimation(record);
    }

    const LuaVar initialVisible = desc["initialVisible"];
    if (initialVisible.isBoolean())
        setVisible(initialVisible.toBool());
    const LuaVar effect = desc["effect"];
    // Without a string under "effect" the whole description is handed over, since the effect keys
    // may lie directly in it.
    if (!effect.isString())
        setEffect(desc);
    // The qualified call is essential: this class's override leads back to setup and would recurse
    // without end.
    iHitMask::readHitMaskSetup(desc);
    // Remembered only when the description names a mask, as getMask could otherwise answer one
    // loaded for the animation, which a new frame must be able to drop.
    if (!desc.getFirstOf("hitmask|hitMask").isNil())
        m_descriptionMask = getMask();

    copyValueTables();
}

void SpriteExt::readHitMaskSetup(const LuaVar& desc)
{
    // Makes a call through the iHitMask base run the full setup rather than the mask part alone.
    setup(desc);
}

void SpriteExt::copyValueTables()
{
    LuaVar& table = getLuaObject();
    if (!table.isTable())
        return;
    for (const char* key : ValueTableKeys) {
        // The lookup also finds a table on the class, while rawSet writes to the sprite's own
        // table. Without the copy, a script changing one sprite's adders would change them for
        // every sprite sharing that class table.
        const LuaVar value = Ovra::LuaTableRef(table, key).toLuaVar();
        if (!value.isNil())
            table.rawSet(key, value.deepCopy());
    }
}

// ----- Values and hints ------------------------------------------------------------------------

float SpriteExt::calcValue(const utf8string& key, float defaultValue)
{
    SpriteLevel* level = currentSpriteLevel();
    if (!level)
        return defaultValue;
    return level->calcValue(key, defaultValue, this);
}

int SpriteExt::calcValueInt(const utf8string& key, int defaultValue)
{
    SpriteLevel* level = currentSpriteLevel();
    if (!level)
        return defaultValue;
    return level->calcValueI(key, defaultValue, this);
}

PointF SpriteExt::getHintArrowPosition() const
{
    // Only 0, 0 means unset; a point such as 0, 5 is used as it stands.
    if (m_hintArrowPosition.x != 0.0f || m_hintArrowPosition.y != 0.0f)
        return m_hintArrowPosition;
    // Width 101 at scale 1 and additional scale 1.5 gives 75.75, floored to 75. A negative scale
    // gives a negative x.
    return {std::floor(m_additionalScale * (getWidth() * getScaleX()) * 0.5f), 0.0f};
}

PointF SpriteExt::getHintDialogPosition() const
{
    if (m_hintDialogPosition.x != 0.0f || m_hintDialogPosition.y != 0.0f)
        return m_hintDialogPosition;
    return {std::floor(m_additionalScale * (getWidth() * getScaleX()) * 0.5f),
            std::floor(m_additionalScale * (getScaleY() * getHeight()) * 0.5f)};
}

utf8string SpriteExt::getHintId() const
{
    return m_hintId.empty() ? getName() : m_hintId;
}

// ----- Tree and drawing ------------------------------------------------------------------------

void SpriteExt::linkNodeUnderAtFront(Ovra::Sprite* node)
{
    if (!node)
        return;
    // Unlinks the node from wherever it is, holding it for the new link.
    insertAsFirstChild(node, this);
    // A node retired earlier may still carry the mark and would be purged from its new place.
    node->setObsolete(false);
}

void SpriteExt::updateMatrix()
{
    // Setting a scale marks the matrix dirty, so a clean one has to leave here or each call would
    // rebuild it.
    if (m_additionalScale == 1.0f || !isMatrixDirty()) {
        Sprite::updateMatrix();
        return;
    }
    const float scaleX = getScaleX();
    const float scaleY = getScaleY();
    // Scale 0.5 with additional scale 1.5 builds the matrix from 0.75, and 0.5 is put back
    // afterwards. The qualified setters bypass any override.
    GraphicsSettings::setScaleX(scaleX * m_additionalScale);
    GraphicsSettings::setScaleY(scaleY * m_additionalScale);
    Sprite::updateMatrix();
    // The inverse is otherwise built when first read, from the scales as they are then.
    getParentToLocal();
    GraphicsSettings::setScaleX(scaleX);
    GraphicsSettings::setScaleY(scaleY);
    // Restoring the scales marked the matrix again; it already holds them.
    clearMatrixDirty();
}

// Virtual, so a subclass can supply its own kind of sprite for the shadow.
Ovra::SmartPtr<SpriteExt> SpriteExt::createSpriteExt()
{
    return Ovra::SmartPtr<SpriteExt>(new SpriteExt(0.0f, 0.0f, nullptr));
}

} // namespace Cuv
