// ChoiceMoment: the story overlay in which the player picks one of a few options during a
// level. The game dims, a cloud shows the options side by side, each with its picture button,
// title, description, a beam that brightens under the mouse and a frame of blinking sparkles;
// the chosen option's id goes to the level's "setUpgradeSelection" and the overlay fades out.
#pragma once

#include "core/WeakRef.h"
#include "sprites/SpriteExt.h"

#include <vector>

namespace Ovra {
class Button;
}

namespace Cuv {

class ChoiceMoment : public SpriteExt
{
public:
    using _Factory = Ovra::NodeFactory<ChoiceMoment>;

    // Alpha a beam gains or loses per millisecond of hover.
    static constexpr float BeamRate = 0.006f;
    static constexpr int SparklesPerOption = 25;
    // The sparkles walk a rectangle of this size per option, the next one this much further.
    static constexpr float SparkleFrameWidth = 360.0f;
    static constexpr float SparkleFrameHeight = 550.0f;
    static constexpr float SparkleFrameStep = 430.0f;
    // A description's lines are at most this wide unless the description says otherwise;
    // side by side, at most the spacing less the gap.
    static constexpr float DescriptionWidth = 300.0f;
    static constexpr float ColumnGap = 24.0f;

    ChoiceMoment();

    // The sprite's keys, then the whole overlay from the group "choiceGroups"[choiceGroup]:
    // dim, cloud, lights, options, sparkles and heroine, fading in. Each option's title sits
    // at textsY and its description under it (descriptionY, textsY + 36 unless given), both
    // centred on the option; the description breaks into lines of descriptionWidth at most. A group that is missing
    // or empty is logged and the overlay goes at once (or, added to a parent afterwards, in its
    // first tick), so the story is not stuck behind it.
    void setup(const Ovra::LuaVar& desc) override;
    // Hover: the hovered option's button shows frame 1 and its beam brightens, the others
    // dim. The sprite's own frame playback does not run.
    void tick(int elapsedMs) override;
    // Option key (from 1) chosen: every button off, the level's "setUpgradeSelection"(group,
    // id), the choice noted for the analytics, the overlay faded out. Only the first counts.
    void select(int key);
    // Faded out over 500 ms then removed, or removed at once.
    void hideMoment(bool animated);

    size_t getOptionCount() const { return m_buttons.size(); }
    Ovra::Button* getButton(size_t index) const;
    Ovra::Sprite* getBeam(size_t index) const;
    Ovra::Sprite* getCloud() const { return m_cloud.get(); }

    // The point at distance t along the sparkle frame whose top left corner is (left, 50):
    // the top edge, then the bottom edge, both left to right, then the left and the right
    // edge downwards.
    static Ovra::PointF sparklePoint(float left, float t);

    // "ChoiceMoment" on "SpriteExt", with "hideMoment".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // Held weakly: the scene graph owns the options, and a script may remove them.
    std::vector<Ovra::WeakRef<Ovra::Button>> m_buttons;
    std::vector<Ovra::WeakRef<Ovra::Sprite>> m_beams;
    Ovra::SmartPtr<Ovra::Sprite> m_cloud;
    bool m_selected = false;
    bool m_withoutOptions = false;
};

} // namespace Cuv
