// SpriteExt: the extended sprite every game visual rests on. On top of the engine's sprite it
// picks its images by animation name and appearances, stands on the ground plane of the
// level, carries an overhead, a shadow, a hit mask and a particle effect, and keeps value
// tables, hint placement and an additional drawing scale of its own.
#pragma once

#include "core/OvVector.h"
#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "resources/iHitMask.h"
#include "scene/Sprite.h"
#include "sprites/Animation.h"

#include <cstdint>
#include <memory>

namespace Ovra {
class Graphics;
class ResourceManager;
class Image;
class ImageFrame;
class Mask;
class Modifier;
class ParticleEffect;
} // namespace Ovra

namespace Cuv {

class Target;

// One keyed part of a sprite's look ("base" is its body, other keys add a tray, a hat...).
struct Appearance
{
    Ovra::utf8string key;
    Ovra::utf8string part;
    uint32_t worth = 0;
};

// One piece of a candidate image name.
struct AnimationPart
{
    Ovra::utf8string name;
    uint32_t worth = 0;
};

// The pieces of one animation request, and whether a "left" among them was turned into a
// mirrored "right".
struct AnimationPartList
{
    enum eMirror
    {
        MirrorUndecided = 0,
        NotMirrored = 1,
        Mirrored = 2,
    };
    Ovra::OvVector<AnimationPart> parts;
    eMirror mirror = MirrorUndecided;
};

class SpriteExt : public Ovra::Sprite, public Ovra::iHitMask
{
public:
    using _Factory = Ovra::NodeFactory<SpriteExt>;

    // Worths are bit sets compared as unsigned numbers; a combination's worth is the OR of its
    // parts, so one higher bit outweighs any number of lower ones.
    static constexpr uint32_t MandatoryWorth = 1u << 30;
    static constexpr uint32_t BaseWorth = MandatoryWorth + 256;
    static constexpr uint32_t RequestedWorth = MandatoryWorth + 64;
    static constexpr uint32_t DefaultAppearanceWorth = 512;
    // placementFlags: the overhead's vertical offset was set explicitly.
    static constexpr uint32_t ExplicitOverheadY = 0x20;

    // Whether a new overhead pops in, and the one it replaces pops out.
    enum eOverheadPop
    {
        PopNever = 0,
        PopAlways = 1,
        PopIfNew = 2,
    };
    // The names of eOverheadPop in index order, null-terminated.
    static const char* const overheadPopNames[];

    // At (0, 0) without image: what the factory makes before it applies the description.
    SpriteExt();
    SpriteExt(float x, float y, std::shared_ptr<Ovra::Image> image = nullptr);
    // Copies the look and the placement, not the shadow, the effect, the looped sample or the
    // overlays. The overhead is copied too, as a node of its own, linked where the source's
    // is linked (or under the copy when the source kept it under itself or nowhere).
    SpriteExt(const SpriteExt& other);
    SpriteExt& operator=(const SpriteExt&) = delete;
    // The shadow, the effect and the overhead are left to the purge; the looped sample stops.
    ~SpriteExt() override;

    // The sprite's keys first, then those of the extended sprite in a fixed order; last, the
    // value tables become the sprite's own. Whichever base is asked to read a description,
    // this runs.
    void setup(const Ovra::LuaVar& desc) override;
    void readHitMaskSetup(const Ovra::LuaVar& desc) override;

    // The sprite's text and the world floor.
    Ovra::utf8string toString() const override;
    // The additional scale multiplies the drawing scales while the matrix is built.
    void updateMatrix() override;
    // Hits are tested against the frame shown now.
    std::shared_ptr<Ovra::ImageFrame> getHitMaskFrame() override;
    // The script's "isInside" while the table has one (once found without one it is not asked
    // again), else def_isInside.
    bool isInside(float x, float y) const override;
    // Marking the sprite obsolete marks its shadow too; clearing the mark leaves the shadow's.
    void setObsolete(bool obsolete) override;
    // The shadow shows while the sprite does and shadowVisible is set.
    void setVisible(bool visible) override;
    // A negative index or one past the image's frames does nothing; the hit mask and the
    // shadow follow the frame.
    void setFrame(int index) override;
    // The shadow takes the same alpha.
    void setAlpha(float alpha) override;
    // A new frame drops a hit mask loaded for the animation; one from the description stays.
    void setImageFrame(std::shared_ptr<Ovra::ImageFrame> frame) override;

    // Steps the frames of the animation being played: cycles, holds between them, the
    // level's cycle sound and story mode.
    void tick(int elapsedMs) override;
    // The picture with the additional scale, then the overlays, centred across the picture
    // and standing on its bottom edge.
    void draw(Ovra::Graphics* graphics) override;
    // The node position follows the ground point: x, and ground y less the height z. setY
    // takes the picture's y, so the ground point moves to y + z.
    void setX(float x) override;
    void setY(float y) override;
    // In the level's game layer a new child goes in front of those of equal or lower floor.
    Ovra::GameNode* adoptChild(Ovra::GameNode* child) override;
    // A picture of another size moves the depth key, and with it the place in the game layer.
    void setImage(std::shared_ptr<Ovra::Image> image) override;
    // The anchor moves the depth key; the shadow takes the same anchor.
    void setAnchorAlignment(int type) override;
    void setAnchor(const Ovra::Anchor& anchor) override;
    void setAnchorPoint(float x, float y) override;

    // ----- Appearances and animation names -------------------------------------------------
    // The "base" appearance's part; the stored worth stays when it is set.
    virtual void setBaseAnimation(const Ovra::utf8string& name);
    virtual Ovra::utf8string getBaseAnimation();
    // The base's part whatever the key: a missing "base" is added first, empty and worth 0.
    virtual Ovra::utf8string getAnimation(const Ovra::utf8string& key);
    // Sets the key's part and, when worth is not 0, its worth; a new key is appended. A change
    // replays: the current animation when the base is empty or it still resolves, else the
    // default one when that resolves.
    virtual void setAppearance(const Ovra::utf8string& key, const Ovra::utf8string& part, uint32_t worth);
    // Removes the first appearance of the key and replays; an unknown key does nothing.
    virtual void removeAppearance(const Ovra::utf8string& key);

    // ----- Playback ------------------------------------------------------------------------
    virtual void playNamedAnimation(const Ovra::utf8string& name, int cycles, int whenFinished, int frameTime,
                                    bool reversed);
    virtual void playAnimation(const Animation& record);
    virtual void replayAnimation();
    virtual void applyAnimation(const Animation& record, AnimationPartList& parts);

    // ----- Blinks ----------------------------------------------------------------------------
    virtual void blink(float valueA, float valueB, int fadeAB, int fadeBA, int holdB, int holdA, int count);
    virtual void blinkValues(float valueA, float valueB, int count);
    virtual void blinkCount(int count);
    virtual void blinkDefault();

    // ----- Overhead --------------------------------------------------------------------------
    virtual void setOverheadPositionX(float x);
    // From then on the vertical offset is not derived from the anchor any more.
    virtual void setOverheadPositionY(float y);
    virtual void setOverheadParent(SpriteExt* parent);
    virtual void setOverheadFrameTime(int frameTime);
    // id is an animation name, optionally followed by ":" and its section.
    virtual void createOverhead(const Ovra::utf8string& id, Ovra::GameNode* parent,
                                const Ovra::utf8string& soundId, int doPop);
    virtual void createOverheadFromImage(std::shared_ptr<Ovra::Image> image, Ovra::GameNode* parent,
                                         const Ovra::utf8string& soundId, int doPop);
    virtual void setOverhead(const Ovra::SmartPtr<SpriteExt>& overhead, Ovra::GameNode* parent,
                             const Ovra::utf8string& soundId, int doPop);
    virtual void removeOverhead(bool popOut);
    // Takes a former overhead away: its modifiers stop; a shown one pops out (and is removed
    // by the pop) or is hidden and marked obsolete, any other is only marked obsolete.
    static void retireOverhead(SpriteExt* node, bool popOut);

    // ----- Ground placement ------------------------------------------------------------------
    // The floor offset moves the depth key, not the picture.
    virtual void setFloor(float floor);
    virtual float getFloor() const { return m_floor; }
    // The depth key: floor + ground y less the anchor's y plus the height.
    virtual float getWorldFloor() const;
    virtual void setWorldFloor(float worldFloor);
    virtual void setFloaterPositionX(float x);
    virtual void setFloaterPositionY(float y);
    // The screen location plus the floater offset.
    virtual Ovra::PointF getFloaterWorldPosition() const;
    virtual void updateChildPositions();
    virtual void setZ(float z);
    virtual void setXYZ(float x, float y, float z);

    // ----- Values ----------------------------------------------------------------------------
    // The current level's value of the key for this sprite; the default without a level.
    virtual float calcValue(const Ovra::utf8string& key, float defaultValue);
    // The same, truncated toward zero (out-of-range results stop at the ends of int).
    int calcValueInt(const Ovra::utf8string& key, int defaultValue);

    // ----- Shadow and hit test ---------------------------------------------------------------
    virtual Ovra::utf8string getShadowResource() const { return m_shadowResource; }
    virtual void setShadowResource(const Ovra::utf8string& name);
    // The built-in hit test behind the script's "isInside", in screen coordinates.
    virtual bool def_isInside(float x, float y);

    // ----- As a target -----------------------------------------------------------------------
    // A target of the level core (world/Target.h) aims at an object through the place it is
    // worked at, and at any other sprite through its own position. Objects, above the level
    // core, answer these, so that targets tell them apart without knowing them.
    // Whether the sprite is worked at a place of its own: objects are, plain sprites not.
    virtual bool isWorkedAt() const { return false; }
    // That place, into out; out is left as it was for a plain sprite.
    virtual void getWorkTargetInto(Target& /*out*/) const {}

    // ----- Name resolution and hooks ---------------------------------------------------------
    // Appends every appearance's part, then the requested name (mandatory) unless it is empty
    // or the base itself. Subclasses add parts of their own.
    virtual void collectAnimationFrames(const Ovra::utf8string& name, AnimationPartList& parts);
    // The most valuable combination of the parts whose image exists in the section; empty
    // when none does.
    virtual Ovra::utf8string composeAnimationName(AnimationPartList& parts, const Ovra::utf8string& section);
    // The frame time of a record that gives none: the default record's.
    virtual int getFrameTimeForAnimation(const Ovra::utf8string& name);
    virtual void updateScreenPosition();
    // Hook for subclasses that re-anchor themselves; empty here.
    virtual void updateAnchor() {}
    virtual void updateHitMask();
    virtual void updateShadow();
    // shadowVisible and the sprite's own visibility.
    virtual bool isShadowShown() const;
    virtual void updateOverheadPosition();
    // Hook for subclasses that follow their position (grid cells); empty here.
    virtual void onPositionChanged() {}
    // A new plain extended sprite at (0, 0) without image; shadows are made through it.
    virtual Ovra::SmartPtr<SpriteExt> createSpriteExt();

    // Native operations.
    //
    // Resolves the parts (turning a "left" into a mirrored "right" when the flip is allowed,
    // applying the mirror when asked) to the name of an existing image; sets name and answers
    // true when there is one, else leaves name as it was.
    bool resolveAnimationName(AnimationPartList& parts, Ovra::utf8string& name, bool applyMirror);
    // Whether the name combined with the appearances resolves to an image; changes nothing.
    // "idle" asks for the base alone.
    bool canPlayAnimation(const Ovra::utf8string& name);
    // The section every image of this sprite is looked up in.
    Ovra::utf8string calcSection() const { return m_defaultSection; }
    // Drops the parts with empty names, keeping the order.
    static void removeEmptyParts(AnimationPartList& parts);
    // Each sprite gets its own deep copy of "valueAdders" and "valueMultipliers" (found on its
    // table or its class), so scripts change them per object.
    void copyValueTables();
    // Unlinks the node and puts it first among this sprite's children, under all others.
    void linkNodeUnderAtFront(Ovra::Sprite* node);
    // The stored point when either coordinate is set, else half the drawn width across (and
    // for the dialog half the drawn height down).
    Ovra::PointF getHintArrowPosition() const;
    Ovra::PointF getHintDialogPosition() const;
    // The hint id, the node's name when none is set.
    Ovra::utf8string getHintId() const;
    void finishCycleAnimation();
    bool isInfiniteAnimation() const;
    void matchFrameTime(int duration);
    // A positive change can only have moved the sprite back in the game layer's depth order,
    // a negative one forward; only sprites directly in the current level's game layer move.
    static void resortByFloorChange(SpriteExt* sprite, float change);
    // Walks the siblings from start up to the node, passing obsolete ones and counting other
    // nodes than extended sprites as floor 0: the node goes before the first of a floor not
    // below the key (behind equal floors), or last when none is. An obsolete node stays.
    static void placeBeforeHigherFloor(Ovra::GameNode* start, SpriteExt* node, float key);
    // The same walk, stopping only at a higher floor: the node goes in front of equal floors.
    static void placeAfterEqualFloor(Ovra::GameNode* start, SpriteExt* node, float key);
    // The effect from a resource name, or the effect keys of a table.
    void setEffect(const Ovra::LuaVar& value);
    void setEffectEnabled(bool enabled);
    void startEffect();
    void stopEffect();
    void loopSample(const Ovra::utf8string& name, float volume, float pan, float pitch);
    void stopLoopSample();
    // Places the sprite where the value, taken as a target of the level core, lies (the hook
    // spriteWorld().placeOf); left where it is while nothing fills in the hook.
    void setLocationByTarget(const Ovra::LuaVar& target);

    // Plain fields.
    const Ovra::OvVector<Appearance>& getAppearances() const { return m_appearances; }
    const Animation& getCurrentAnimation() const { return m_current; }
    Animation& getCurrentAnimation() { return m_current; }
    const Animation& getDefaultAnimation() const { return m_defaultRecord; }
    Animation& getDefaultAnimation() { return m_defaultRecord; }
    const Ovra::utf8string& getDefaultSection() const { return m_defaultSection; }
    void setDefaultSection(const Ovra::utf8string& section) { m_defaultSection = section; }
    const Ovra::utf8string& getImageName() const { return m_imageName; }
    bool getAllowAutoHorizontalFlip() const { return m_allowAutoHorizontalFlip; }
    // A change replays the current animation.
    void setAllowAutoHorizontalFlip(bool allow);
    bool getRetainFrame() const { return m_retainFrame; }
    void setRetainFrame(bool retain) { m_retainFrame = retain; }
    float getAdditionalScale() const { return m_additionalScale; }
    // Only stored: the matrix picks it up on its next computation.
    void setAdditionalScale(float scale) { m_additionalScale = scale; }
    void setHintArrowPosition(const Ovra::PointF& point) { m_hintArrowPosition = point; }
    void setHintDialogPosition(const Ovra::PointF& point) { m_hintDialogPosition = point; }
    int getHintArrowWaitDuration() const { return m_hintArrowWaitDuration; }
    void setHintArrowWaitDuration(int ms) { m_hintArrowWaitDuration = ms; }
    bool getHintArrowDontShowAgainOnRemove() const { return m_hintArrowDontShowAgainOnRemove; }
    void setHintArrowDontShowAgainOnRemove(bool dontShow) { m_hintArrowDontShowAgainOnRemove = dontShow; }
    void setHintId(const Ovra::utf8string& id) { m_hintId = id; }
    const Ovra::utf8string& getIntroductionTextId() const { return m_introductionTextId; }
    void setIntroductionTextId(const Ovra::utf8string& id) { m_introductionTextId = id; }
    uint32_t getPlacementFlags() const { return m_placementFlags; }
    float getGroundX() const { return m_x; }
    float getGroundY() const { return m_groundY; }
    float getZ() const { return m_z; }
    // World coordinates add those of the enclosing extended sprites below the game layer.
    float getWorldX() const;
    float getWorldY() const;
    float getWorldZ() const;
    float getFloaterX() const { return m_floaterX; }
    float getFloaterY() const { return m_floaterY; }
    const Ovra::SmartPtr<SpriteExt>& getOverhead() const { return m_overhead; }
    SpriteExt* getOverheadParent() const { return m_overheadParent; }
    float getOverheadX() const { return m_overheadX; }
    float getOverheadY() const { return m_overheadY; }
    float getOverheadFloor() const { return m_overheadFloor; }
    void setOverheadFloor(float floor);
    int getOverheadFrameTime() const { return m_overheadFrameTime; }
    const Ovra::SmartPtr<SpriteExt>& getShadow() const { return m_shadow; }
    bool getShadowVisible() const { return m_shadowVisible; }
    void setShadowVisible(bool visible);
    float getShadowFloorOffset() const { return m_shadowFloorOffset; }
    void setShadowFloorOffset(float offset);
    const std::shared_ptr<Ovra::Mask>& getDescriptionMask() const { return m_descriptionMask; }
    const Ovra::SmartPtr<Ovra::ParticleEffect>& getEffect() const { return m_effect; }
    const Ovra::utf8string& getLoopedSample() const { return m_loopedSample; }

    // "SpriteExt" on "Sprite" (registering "Sprite" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    // The resource manager images and sounds come from; null when there is none.
    static Ovra::ResourceManager* resources();
    // The image of a name in the sprite's section (calcSection); empty when none is found.
    std::shared_ptr<Ovra::Image> findImage(const Ovra::utf8string& name) const;
    // Whether the image of a reference ("name" or "name:section") exists: in the current
    // level's resource index, or without a level in the resource manager.
    static bool imageExists(const Ovra::utf8string& reference);
    // One layered image over the picture just drawn with the graphics' current settings: at the
    // current frame, centred across the picture and standing on its bottom edge.
    void drawOverlay(Ovra::Graphics* graphics, const std::shared_ptr<Ovra::Image>& overlay);
    // Replays after the appearance list changed (see setAppearance).
    void replayAfterAppearanceChange();
    // The "base" appearance, appended empty with worth 0 when it is missing.
    Appearance& baseAppearance();
    // The frame steps of one tick (see tick).
    void advanceFrames(int elapsedMs);
    // The level's sound for the current animation, played as a cycle starts.
    void playCycleSound();
    // The overhead's alpha for the level's story mode, set every tick.
    void updateOverheadStoryAlpha();
    // Starts the overhead's endless frame loop at the overhead frame time in an unnamed scene
    // group, replacing the one this sprite started before.
    void startOverheadFrameLoop();
    // Whether the script table's "isInside" is one a script gave, not the node's native hit
    // test bound in the class (which would only come back here).
    bool hasScriptIsInside(const Ovra::LuaVar& function) const;
    // Changes the anchor, then keeps the depth order, the shadow and the overhead in step.
    template <typename Own, typename Shadow> void changeAnchor(Own own, Shadow shadow);

    Ovra::SmartPtr<SpriteExt> m_shadow;
    uint32_t m_placementFlags = 0;
    Ovra::utf8string m_shadowResource;
    float m_shadowFloorOffset = 0.0f;
    std::shared_ptr<Ovra::Mask> m_descriptionMask;
    Ovra::SmartPtr<Ovra::ParticleEffect> m_effect;
    float m_x = 0.0f;
    float m_groundY = 0.0f;
    float m_z = 0.0f;
    float m_floor = 0.0f;
    float m_floaterX = 0.0f;
    float m_floaterY = 0.0f;
    Ovra::SmartPtr<SpriteExt> m_overhead;
    // Not owned: the node that receives the overhead; null for the default.
    SpriteExt* m_overheadParent = nullptr;
    float m_overheadX = 0.0f;
    float m_overheadY = 0.0f;
    float m_overheadFloor = 0.0f;
    int m_overheadFrameTime = 0;
    // The overhead's frame loop this sprite started; others on the overhead are left alone.
    std::weak_ptr<Ovra::Modifier> m_overheadFrameLoop;
    // Cleared once the table was found without a script "isInside"; hit tests are const.
    mutable bool m_isInsideProbe = true;
    // Set while the script's "isInside" runs, so a script asking the native test again
    // gets def_isInside instead of itself.
    mutable bool m_askingScriptIsInside = false;
    bool m_allowAutoHorizontalFlip = false;
    bool m_shadowVisible = true;
    bool m_retainFrame = false;
    Ovra::OvVector<Appearance> m_appearances;
    Ovra::utf8string m_defaultSection;
    Ovra::utf8string m_imageName;
    Animation m_current;
    int m_frameElapsed = 0;
    Animation m_defaultRecord;
    Ovra::PointF m_hintArrowPosition;
    Ovra::PointF m_hintDialogPosition;
    int m_hintArrowWaitDuration = 1700;
    bool m_hintArrowDontShowAgainOnRemove = false;
    Ovra::utf8string m_hintId;
    int m_holdRemaining = 0;
    Ovra::utf8string m_loopedSample;
    Ovra::utf8string m_introductionTextId;
    float m_additionalScale = 1.0f;
    Ovra::OvVector<std::shared_ptr<Ovra::Image>> m_overlays;
};

} // namespace Cuv
