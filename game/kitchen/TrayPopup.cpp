// Tray: the start popup, a strip of three icons (the product so far, a plus, the next
// ingredient) that shows a compound product being put together.
#include "kitchen/Tray.h"

#include "kitchen/IconBalloon.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationLine.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"
#include "sprites/PlaySound.h"
#include "world/Level.h"
#include "world/ProductCatalog.h"

#include <algorithm>

namespace Cuv {

using Ovra::PointF;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

constexpr int kPopupHeight = 60;
constexpr int kPopupWidth = 110;
constexpr int kIconStep = 30;
// The lower limits differ: a duration of 50 gives a timeline of 100 ms, but a new popup still
// takes 200 ms to fade in.
constexpr int kShortestMs = 100;
constexpr int kShortestFadeInMs = 200;

// The icons of the popup's strip.
struct Icons
{
    // Slots 0, 1 and 2 of the balloon, in that order, held by strong handles while the timeline is
    // built.
    SmartPtr<Ovra::GameNode> product;
    SmartPtr<Ovra::GameNode> plus;
    SmartPtr<Ovra::GameNode> next;
};

// The plus fades while the two icons wait; then both slide into the middle, vanish together,
// and the popup fades away with them.
void addMerge(Ovra::ModifierGroup& group, const Icons& icons, const SmartPtr<Ovra::GameNode>& popup, int dur,
              int slide, int plusFade)
{
    // With dur 400, slide is 240 and plusFade 220: the plus is gone at 220, the icons wait until
    // 160 and move until 420, vanish by 430, and the popup has faded at 820.
    group.add(Ovra::makeModifierAlpha(icons.plus, 0.0f, plusFade));
    const std::shared_ptr<Ovra::Modifier> wait = group.add(Ovra::makeModifierDelay(dur - slide));
    wait->add(Ovra::makeModifierMoveX(icons.product, 0.0f, slide + 20));
    // Both moves start together and last equally long, so hanging the rest on the next icon's move
    // is enough to have both in the middle.
    const std::shared_ptr<Ovra::Modifier> met =
        wait->add(Ovra::makeModifierMoveX(icons.next, 0.0f, slide + 20));
    met->add(Ovra::makeModifierAlpha(icons.product, 0.0f, 10));
    met->add(Ovra::makeModifierAlpha(icons.next, 0.0f, 10));
    // The popup is marked obsolete only after its own fade, which starts together with the two
    // short ones.
    met->add(Ovra::makeModifierAlpha(popup, 0.0f, dur))->add(Ovra::makeModifierObsolete(popup));
}

// The plus fades while the next icon waits, then slides onto the product, which turns into
// the combined picture; the plus comes back for the ingredient after it.
void addCombine(Ovra::ModifierGroup& group, const Icons& icons, std::shared_ptr<Ovra::Image> combined,
                int dur, int slide, int plusFade)
{
    group.add(Ovra::makeModifierAlpha(icons.plus, 0.0f, plusFade));
    // The function refers to the icon weakly, so it does not keep it alive by itself; if the icon
    // is gone or is no sprite, the picture is simply not changed.
    const Ovra::WeakRef<Ovra::GameNode> product(icons.product.get());
    // The wait and the slide add up to dur. The goal is the product's x at this moment, so the
    // slots must have been laid out before.
    const std::shared_ptr<Ovra::Modifier> arrived =
        group.add(Ovra::makeModifierDelay(dur - slide))
            ->add(Ovra::makeModifierMoveX(icons.next, icons.product->getX(), slide));
    auto change = Ovra::ModifierFunction::create(
        [product, combined = std::move(combined)] {
            if (auto* sprite = dynamic_cast<Ovra::Sprite*>(product.lock().get()))
                sprite->setImage(combined);
        },
        icons.product);
    // Once the picture has changed the plus takes 150 ms to return, while the next icon fades in
    // 100 ms from its arrival.
    arrived->add(change)->add(Ovra::makeModifierAlpha(icons.plus, 1.0f, 150));
    arrived->add(Ovra::makeModifierAlpha(icons.next, 0.0f, 100));
}

} // namespace

// Shows the step that the next commit will take. Nothing is committed here: the queued stacks are
// compared with m_currentIngredients, and the popup is either made anew for a first ingredient or
// reused to animate the following one.
void Tray::showStartPopup(int duration, PointF point, int tipType, bool mayMergeOnStart)
{
    Ovra::OvVector<IngredientStack> stacks = projectStacks("getIngredientNameForLogic");
    if (stacks.empty())
        return;
    // A finished stack is dropped together with the current ingredients, so the stack after it is
    // treated as new below.
    if (stacks.front().size() == m_currentIngredients.size()) {
        // The stack is complete and nothing queued continues it.
        stacks.eraseAt(0);
        clearCurrentIngredients();
        if (stacks.empty())
            return;
    }
    const IngredientStack first = stacks.front();
    const iProductCatalog* products = currentLevel ? currentLevel->getProductCatalog() : nullptr;
    // A lone ingredient gets a popup only if it is not a product by itself and has an icon.
    // Otherwise, or without a catalog, neither popup nor sound follows.
    if (first.size() == 1) {
        const utf8string& only = first.front().name;
        if (!products || products->isValidProduct(only, false) ||
            !products->hasIconImage(products->productIconName(only)))
            return;
    }

    // Worked out before m_startPopup is replaced, because the later branches still need to know
    // whether this call made the popup. Without a maker the pointer becomes null and the drawing
    // steps are skipped.
    const bool isNew = m_currentIngredients.empty() || !m_startPopup;
    if (isNew) {
        if (m_startPopup)
            m_startPopup->setObsolete(true);
        m_startPopup = IconBalloon::maker ? IconBalloon::maker(1, 6) : nullptr;
    }
    if (isNew && m_startPopup) {
        m_startPopup->rebuildFrame(tipType, kPopupHeight, kPopupWidth);
        Ovra::ResourceManager* resources = Ovra::currentResourceManager();
        // The order of the slots is fixed: product, plus, next. The outer two get their pictures
        // further down, as these change with each ingredient.
        m_startPopup->addSlot(nullptr);
        m_startPopup->addSlot(resources ? resources->getImage("compound_merge_plus") : nullptr);
        m_startPopup->addSlot(nullptr);
        m_startPopup->setColumns(-1);
        m_startPopup->setColumnStep(kIconStep);
        m_startPopup->setRowStep(0);
        m_startPopup->setLocation(point.x, point.y);
        if (currentLevel && currentLevel->getGuiLayer())
            currentLevel->getGuiLayer()->adoptChild(m_startPopup.get());
    }

    if (m_startPopup) {
        m_startPopup->layoutSlots();
        const Ovra::OvVector<SmartPtr<Ovra::Sprite>>& slots = m_startPopup->getSlots();
        // A reused popup may still be in the middle of its last animation. Its modifiers are
        // removed and its slots made opaque first, or an old fade would go on beside the new
        // timeline.
        for (const SmartPtr<Ovra::Sprite>& slot : slots) {
            Ovra::GameNode::removeAllModifiers(slot.get());
            slot->setAlpha(1.0f);
        }
        const int dur = std::max(duration, kShortestMs);
        // Guards the indexing below: three slots are needed, and an ingredient must be left in the
        // stack. Leaving here also skips the sound at the end.
        if (slots.size() < 3 || m_currentIngredients.size() >= first.size())
            return;
        // The number of ingredients taken is the index of the next one: with #a taken from {#a,
        // #b} it is #b.
        const utf8string next = first[m_currentIngredients.size()].name;
        const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("Start ingredient");
        const Icons icons{SmartPtr<Ovra::GameNode>(slots[0].get()), SmartPtr<Ovra::GameNode>(slots[1].get()),
                          SmartPtr<Ovra::GameNode>(slots[2].get())};
        const SmartPtr<Ovra::GameNode> popup(m_startPopup.get());
        if (isNew) {
            // At the start there is nothing to combine yet, so the first slot shows the coming
            // ingredient, the third is hidden and the popup fades in as a whole.
            slots[0]->setImage(products ? products->productIconImage(next) : nullptr);
            slots[2]->setAlpha(0.0f);
            m_startPopup->setAlpha(0.0f);
            group->add(Ovra::makeModifierAlpha(popup, 1.0f, std::max(dur, kShortestFadeInMs)));
        } else {
            const utf8string sofar = getCurrentIngredientsName();
            slots[0]->setImage(products ? products->productIconImage(sofar) : nullptr);
            slots[2]->setImage(products ? products->productIconImage(next) : nullptr);
            // Names are joined in stack order, so "#a" and "#b" give "#a#b", the name the catalog
            // is asked about.
            const utf8string combined(sofar.bytes() + next.bytes());
            const int slide = dur * 60 / 100;
            const int plusFade = dur * 55 / 100;
            // A finished product merges and closes the popup; with mayMergeOnStart a name that is
            // only the start of a product does so too. Anything else keeps the popup open for
            // another ingredient.
            const bool merges =
                products && ((mayMergeOnStart && products->isValidProductOrStart(combined, false)) ||
                             products->isValidProduct(combined, false));
            if (merges)
                addMerge(*group, icons, popup, dur, slide, plusFade);
            else
                addCombine(*group, icons, products ? products->productIconImage(combined) : nullptr, dur,
                           slide, plusFade);
        }
    }
    // Depends on the stack and not on the balloon, so the sound also plays when no maker gave a
    // popup.
    if (isNew && first.size() <= 1)
        playSound("SOUND_PREPARE_POPUP", 1.0f, 0.0f, 1.0f);
}

} // namespace Cuv
