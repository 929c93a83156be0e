// Customer: one guest of a customer group. It knows its group without owning it, shows the
// group's mood over its head and in its animation names, and tells the group when it reaches
// the counter or a chair and when the hero's work on it is done.
#pragma once

#include "actors/CuvCharacter.h"
#include "actors/GuestGroup.h"
#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/WeakRef.h"
#include "lua/ObjectFactory.h"

namespace Ovra {
class Sprite;
} // namespace Ovra

namespace Cuv {

class Customer : public CuvCharacter
{
public:
    using _Factory = Ovra::NodeFactory<Customer>;

    // The heart pulse, step by step: the scale each step eases to, its time and easing style.
    struct PulseStep
    {
        float scale;
        int durationMs;
        int style;
    };
    static const PulseStep PulseSteps[4];
    static constexpr int PulseRestMs = 300;
    // The worths of the mood and the selection among the animation parts.
    static constexpr uint32_t MoodWorth = 2;
    static constexpr uint32_t SelectedWorth = 32;

    // No group yet, a plain mood icon without image; in the state "idle".
    Customer();
    // The table copy and the counter's drop copy: the same group and the same mood icon.
    Customer(const Customer& other);
    ~Customer() override;

    // Null once the group is gone.
    GuestGroup* getGroup() const;
    void setGroup(GuestGroup* group);
    bool hasSpecialTreat() const { return m_hasSpecialTreat; }
    // Only ever switched on: the group accepted a special treat.
    void setHasSpecialTreat() { m_hasSpecialTreat = true; }
    Ovra::Sprite* getMoodIcon() const { return m_moodIcon.get(); }
    const Ovra::PointF& getMoodPos() const { return m_moodPos; }
    const Ovra::PointF& getMoodPosSit() const { return m_moodPosSit; }

    // The icon over the head for the group's mood: a pulsing heart at 4, thunder with rain at
    // 0 (none while leaving), nothing in between; treat hearts when the group took a treat.
    // Nothing changes without a level or while it is paused.
    void showMoodEffect();
    // One cycle of the heart pulse on a new animation group; the cycle's last step builds the
    // next, until the icon's modifiers are removed.
    void pulseMoodHeart();

    // ----- Overrides -------------------------------------------------------------------------
    // The character's frame, then the icon's alpha from the level's story fade.
    void tick(int elapsedMs) override;
    // At a station, where the station's floaters start.
    Ovra::PointF getFloaterWorldPosition() const override;
    // The character's parts, then the group's mood and "selected".
    void collectAnimationFrames(const Ovra::utf8string& name, AnimationPartList& parts) override;
    // The group hears of it.
    void onWorkFinish(WorkTask* task) override;
    // A change replays the current animation at once, so "selected" shows.
    void setSelectedState(bool selected) override;
    // Customers walk with the default frame distances.
    Ovra::utf8string getWalkDistanceKey() override;
    // A group walking to the counter is in its queue now.
    void occupyQueueSpot() override;
    // At a chair or at the counter, the group hears of it.
    void onWalkFinished(const Target& target) override;
    Ovra::SmartPtr<CuvCharacter> clone() override;
    // Both refresh the mood icon, which moves with the table copy.
    void sitDown(Seat* seat) override;
    void moveToGameLayer() override;
    // The game character's setup, "idle" as the default animation, "moodPos" and
    // "moodPosSit", the icon under the customer, then its look.
    void setup(const Ovra::LuaVar& desc) override;

    // "Customer" on "CuvCharacter", with the read-only "group" and "hasSpecialTreat".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    void addTreatDecoration();
    void startThunder(const Ovra::PointF& offset);

    Ovra::WeakRef<GuestGroup> m_group;
    // Shared with the copies: whichever figure holds it shows it.
    Ovra::SmartPtr<Ovra::Sprite> m_moodIcon;
    Ovra::PointF m_moodPos;
    Ovra::PointF m_moodPosSit;
    bool m_hasSpecialTreat = false;
};

} // namespace Cuv
