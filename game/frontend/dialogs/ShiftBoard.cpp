// ShiftBoard: the shared zoom-in, hold and zoom-out of the shift boards.
#include "frontend/dialogs/ShiftBoard.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "frontend/Checkbook.h"
#include "frontend/ShareLink.h"
#include "frontend/dialogs/CuvDialog.h"
#include "level/CuvLevel.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "modifiers/EasingStyle.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRelinkNode.h"
#include "modifiers/ModifierScale.h"
#include "player/Player.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"
#include "widgets/Label.h"

#include <algorithm>
#include <string>

namespace Cuv {

namespace {

// Puts a sprite into the state the animation starts from, double size and invisible. Answers null
// when the board has no child of that name or the child is not a sprite, and startShiftBoard then
// leaves out that sprite's steps.
Ovra::SmartPtr<Ovra::Sprite> hideSprite(CuvDialog& board, const Ovra::utf8string& name)
{
    Ovra::SmartPtr<Ovra::Sprite> sprite = Ovra::dynamicCast<Ovra::Sprite>(board.findChild(name, true));
    if (sprite) {
        sprite->setScale(2.0f);
        sprite->setAlpha(0.0f);
    }
    return sprite;
}

// The modifiers take a pointer to a GameNode, so the sprite's pointer is rewrapped as its base
// type.
Ovra::SmartPtr<Ovra::GameNode> node(const Ovra::SmartPtr<Ovra::Sprite>& sprite)
{
    return Ovra::SmartPtr<Ovra::GameNode>(sprite.get());
}

// An absent application, data manager or text all give an empty string, which the callers take as
// nothing to show.
Ovra::utf8string boardText(const char* key)
{
    const Ovra::DataManager* data =
        Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
    return data && data->hasText(key) ? data->getText(key) : Ovra::utf8string();
}

} // namespace

void fillShiftBoardTexts(CuvDialog& board)
{
    if (auto* title = dynamic_cast<Ovra::Label*>(board.findChild("title", true))) {
        const Player* player = Player::getCurrent();
        const Ovra::utf8string day = boardText("SHIFT_BOARD_DAY");
        // Numbered as the calendar numbers its days: two to an episode's sheet.
        const int dayOfEpisode = player ? (std::max(player->shiftId, 1) - 1) % 2 + 1 : 0;
        // Shifts 1, 2, 3, 4 become days 1, 2, 1, 2, and a shift below 1 counts as 1. The label is
        // written in either case, so text from the blueprint does not stay when there is no player
        // or no day text.
        title->setText(player && !day.empty() ? fillTemplate(day, std::to_string(dayOfEpisode))
                                              : Ovra::utf8string());
    }
    if (auto* goal = dynamic_cast<Ovra::Label*>(board.findChild("goal", true))) {
        const auto* level = dynamic_cast<const CuvLevel*>(currentLevel.get());
        const Ovra::utf8string line = boardText("SHIFT_BOARD_GOAL");
        // The cast leaves level null for no level or for one that is not a CuvLevel, and a target
        // of 0 or less counts as not scored.
        const bool scored = level && level->getTargetScore() > 0 && !line.empty();
        // The target is filled in by the inner call and the expert score by the outer one;
        // swapping them would swap the amounts in the text.
        goal->setText(scored ? fillTemplate(fillTemplate(line, formatMoney(level->getTargetScore())),
                                            formatMoney(level->getExpertScore()))
                             : Ovra::utf8string());
    }
}

// Two chains hang off the opening delay, one for the board and one for the caption. In a chain
// add() puts a step after the previous one and also() runs a step beside it, so the order of calls
// is the timeline.
ShiftBoardParts startShiftBoard(CuvDialog& board, const Ovra::utf8string& captionName, int captionDelay,
                                std::function<void()> ended)
{
    const Ovra::EasingStyle easeIn = Ovra::easingStyleNamed("easeIn");
    const Ovra::EasingStyle easeOut = Ovra::easingStyleNamed("easeOut");
    ShiftBoardParts parts;
    fillShiftBoardTexts(board);
    parts.back = hideSprite(board, "back");
    parts.caption = hideSprite(board, captionName);
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(Ovra::utf8string());
    parts.opening = group->add(Ovra::makeModifierDelay(300));

    if (parts.back) {
        const Ovra::SmartPtr<Ovra::GameNode> back = node(parts.back);
        const Ovra::ModifierPtr fadeIn = parts.opening->add(Ovra::makeModifierAlpha(back, 1.0f, 150));
        // The shrink runs beside the 150 ms fade but lasts 200, so the next steps follow the
        // shrink, the later of the two to finish.
        const Ovra::ModifierPtr shrink = fadeIn->also(Ovra::makeModifierScale(back, 0.9f, 200, easeOut));
        // From the opening at 300 the steps end at 500, 600, 2300, 2450 and 2750: 200 + 100 + 1700
        // + 150 + 300 = 2450 ms in all. The branch without a board waits that same 2450, so a
        // change to one of these durations must be made there too.
        const Ovra::ModifierPtr fadeOut = shrink->add(Ovra::makeModifierScale(back, 1.0f, 100, easeIn))
                                              ->add(Ovra::makeModifierDelay(1700))
                                              ->add(Ovra::makeModifierScale(back, 1.08f, 150, easeOut))
                                              ->add(Ovra::makeModifierScale(back, 0.5f, 300, easeIn))
                                              ->also(Ovra::makeModifierAlpha(back, 0.0f, 300));
        fadeOut->add(
            Ovra::ModifierFunction::create(std::move(ended), Ovra::SmartPtr<Ovra::GameNode>(&board)));
    } else if (ended) {
        // Without a board there is nothing to show: the board ends when it would have.
        parts.opening->add(Ovra::makeModifierDelay(2450))
            ->add(Ovra::ModifierFunction::create(std::move(ended), Ovra::SmartPtr<Ovra::GameNode>(&board)));
    }

    if (parts.caption) {
        const Ovra::SmartPtr<Ovra::GameNode> caption = node(parts.caption);
        // With a captionDelay of 300 the caption starts at 600, is opaque at 750 and has its final
        // size at 800.
        const Ovra::ModifierPtr fadeIn = parts.opening->add(Ovra::makeModifierDelay(captionDelay))
                                             ->add(Ovra::makeModifierAlpha(caption, 1.0f, 150));
        const Ovra::ModifierPtr shrink = fadeIn->also(Ovra::makeModifierScale(caption, 1.0f, 200, easeIn));
        // The caption joins the board only after its own zoom, since as a child it would also be
        // scaled by the board. From then on it shrinks and fades along with the board and needs no
        // closing steps of its own.
        if (parts.back)
            shrink->add(Ovra::makeModifierRelinkNode(caption, parts.back.get()));
    }
    return parts;
}

void setStreamVolumeTimed(float volume, int ms)
{
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    // Without a Lua state, or with a global that cannot be called, the music is left as it is.
    if (!state)
        return;
    const Ovra::LuaVar function = state->getGlobals()["setStreamVolumeTimed"];
    if (function.isCallable())
        function.call(volume, ms);
}

} // namespace Cuv
