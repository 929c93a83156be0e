// CuvLevel's shift-start introductions: what is new in the room is remembered in the profile
// and pointed out once, one badge after another, and bought decorations are announced.
#include "actors/StationaryCharacter.h"
#include "app/Application.h"
#include "app/DataManager.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "lua/LuaTableRef.h"
#include "media/ParticleEffect.h"
#include "modifiers/EasingStyle.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierScale.h"
#include "player/CuvPlayer.h"
#include "render/Quad.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "widgets/Label.h"
#include "widgets/WidgetHost.h"
#include "window/GameWindow.h"
#include "world/Layer.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// A row of badges: things whose positions lie closer than this are taken left to right.
constexpr float kRowHeight = 25.0f;
// The next badge starts this long after the one before, overlapping its fade-out.
constexpr int kBadgeSpacingMs = 1150;
// Half the badge's picture (unlock_animaton, 176 x 176 a frame), and the HUD strip along the
// window's top that a badge must not reach into.
constexpr float kBadgeHalfSize = 88.0f;
constexpr float kHudStripHeight = 68.0f;
// The caption's second text layer: a deep red.
const Ovra::Color kCaptionShadow(1.0f, 173.0f / 255.0f, 20.0f / 255.0f, 15.0f / 255.0f);

LuaVar luaField(Ovra::GameNode* node, const char* key)
{
    const LuaVar& table = node->getLuaObject();
    return table.isTable() ? Ovra::LuaTableRef(table, key).toLuaVar() : LuaVar();
}

// The node's position on the screen plus half its picture.
Ovra::PointF pictureCentre(Ovra::GameNode* node)
{
    Ovra::PointF at = node->getScreenLocation();
    if (auto* sprite = dynamic_cast<Ovra::Sprite*>(node); sprite && sprite->getQuad()) {
        const Ovra::RectF& bounds = sprite->getQuad()->getBoundingRect();
        at.x += 0.5f * bounds.width;
        at.y += 0.5f * bounds.height;
    }
    return at;
}

const Ovra::DataManager* texts()
{
    const Ovra::Application* app = Ovra::theApplication;
    return app ? app->getDataManager().get() : nullptr;
}

} // namespace

Ovra::PointF CuvLevel::introductionPosition(Ovra::GameNode* node) const
{
    const LuaVar given = luaField(node, "introductionPos");
    if (given.toBool())
        return given.toPoint();
    const Ovra::PointF at = pictureCentre(node);
    if (!m_topLayer)
        return at;
    const Ovra::PointF origin = pictureCentre(m_topLayer.get());
    return {at.x - origin.x, at.y - origin.y};
}

Ovra::PointF CuvLevel::introductionBadgePosition(Ovra::GameNode* node) const
{
    Ovra::PointF at = introductionPosition(node);
    const auto* sprite = dynamic_cast<Ovra::Sprite*>(node);
    const Ovra::GameWindow* window = Ovra::hostWindow();
    if (luaField(node, "introductionPos").toBool() || !sprite || !sprite->getQuad() || !window)
        return at;
    // The thing's centre on the screen, whatever the top layer's origin.
    const float centre = pictureCentre(node).y;
    const float half = 0.5f * sprite->getQuad()->getBoundingRect().height;
    if (centre - kBadgeHalfSize < kHudStripHeight)
        at.y += half + kBadgeHalfSize;
    else if (centre + kBadgeHalfSize > window->getUnitHeight())
        at.y -= half + kBadgeHalfSize;
    return at;
}

namespace {

// Rows of kRowHeight: within one row left to right, otherwise top to bottom.
bool introducedBefore(Ovra::PointF a, Ovra::PointF b)
{
    if (std::fabs(a.y - b.y) < kRowHeight)
        return a.x < b.x;
    return a.y < b.y;
}

} // namespace

bool CuvLevel::introductionOrder(Ovra::GameNode* a, Ovra::GameNode* b) const
{
    return introducedBefore(introductionPosition(a), introductionPosition(b));
}

void CuvLevel::sortForIntroduction(Ovra::OvVector<SpriteExt*>& sprites) const
{
    // Each position once: working one out asks Lua and walks up the tree.
    std::vector<std::pair<Ovra::PointF, SpriteExt*>> placed;
    placed.reserve(sprites.size());
    for (SpriteExt* sprite : sprites)
        placed.emplace_back(introductionPosition(sprite), sprite);
    // Rows are not transitive, so std::sort could read past the range; an insertion sort only
    // ever compares neighbours inside it.
    for (size_t i = 1; i < placed.size(); ++i)
        for (size_t j = i; j > 0 && introducedBefore(placed[j].first, placed[j - 1].first); --j)
            std::swap(placed[j], placed[j - 1]);
    for (size_t i = 0; i < placed.size(); ++i)
        sprites[static_cast<int>(i)] = placed[i].second;
}

Ovra::ModifierPtr CuvLevel::addIntroductionEffect(Ovra::PointF pos, const utf8string& textId,
                                                  const Ovra::ModifierPtr& step)
{
    const Ovra::DataManager* data = texts();
    if (textId.empty() || !data || !data->hasText(textId) || !step)
        return step;

    const SmartPtr<Ovra::Sprite> picture(
        new Ovra::Sprite(pos.x, pos.y, Ovra::hostImage("unlock_animaton:gamescene")));
    picture->setAnchorAlignment(4);
    picture->setAlpha(0.0f);
    picture->setScale(0.0f);
    const SmartPtr<Ovra::Label> caption(new Ovra::Label());
    caption->setFontByName("font_iphone_big:default");
    caption->setText(data->getText(textId));
    caption->setAnchorAlignment(4);
    caption->setRotation(-0.1f);
    caption->setScale(0.7f);
    caption->setSkewX(-0.3f);
    caption->setLayerColor(Ovra::Color::White, 0);
    caption->setLayerColor(kCaptionShadow, 1);
    picture->addChild(caption);
    const SmartPtr<Ovra::ParticleEffect> sparkle(
        new Ovra::ParticleEffect(Ovra::hostParticle("dot:particles"), "fairy_dust"));
    sparkle->setLocation(pos.x, pos.y);
    sparkle->setAlpha(0.0f);
    if (m_topLayer) {
        m_topLayer->addChild(picture);
        m_topLayer->addChild(sparkle);
    }

    // Pops up with the sparkle, holds, fades out; the picture lives 1550 ms, the sparkle 2350.
    const SmartPtr<Ovra::GameNode> pictureNode(picture.get());
    const SmartPtr<Ovra::GameNode> sparkleNode(sparkle.get());
    const Ovra::ModifierPtr grow = step->add(Ovra::makeModifierFunction([sparkle] { sparkle->play(); }))
                                       ->add(Ovra::ModifierFrame::create(picture, 100, -1, 0))
                                       ->also(Ovra::makeModifierAlpha(pictureNode, 1.0f, 200))
                                       ->also(Ovra::makeModifierScale(pictureNode, 1.0f, 300));
    grow->add(Ovra::makeModifierDelay(950))
        ->add(Ovra::makeModifierAlpha(sparkleNode, 1.0f, 150))
        ->add(Ovra::makeModifierScale(pictureNode, 0.0f, 150))
        ->also(Ovra::makeModifierAlpha(pictureNode, 0.0f, 150))
        ->add(Ovra::makeModifierObsolete(pictureNode))
        ->add(Ovra::makeModifierAlpha(sparkleNode, 0.0f, 800))
        ->add(Ovra::makeModifierObsolete(sparkleNode));
    return step->add(Ovra::makeModifierDelay(kBadgeSpacingMs));
}

void CuvLevel::onShiftStartEnd()
{
    auto* player = dynamic_cast<CuvPlayer*>(Player::getCurrent());
    if (!player)
        return;
    const std::string room = std::to_string(player->getCurrentRoom());
    const bool showNew = player->getCurrentShift() > 1;
    Ovra::ModifierPtr step = Ovra::addSceneAnimationGroup("Introduction effect");

    Ovra::OvVector<SpriteExt*> sprites;
    if (SpriteExt* gameLayer = getGameLayer().get())
        collectOfClass<SpriteExt>(gameLayer, sprites);
    sortForIntroduction(sprites);

    // Without statistics for the room nothing could be remembered, and every shift would
    // introduce the same things again: those introductions wait for a room that has them.
    if (RoomStatistics* stats = player->getCurrentRoomStats()) {
        std::set<utf8string>& seen = stats->seenIntroductionObjects;
        // Recorded on the first shift too, so the room's first look is not announced.
        const auto introduce = [&](Ovra::GameNode* node, const utf8string& key, const utf8string& textId) {
            if (seen.count(key) || textId.empty())
                return;
            seen.insert(key);
            if (showNew)
                step = addIntroductionEffect(introductionBadgePosition(node), textId, step);
        };
        if (m_entertainer)
            introduce(m_entertainer.get(), utf8string("e" + room + "-") + m_entertainer->getName(),
                      m_entertainer->getIntroductionTextId());
        if (m_tray)
            introduce(m_tray.get(), utf8string("TRAY" + room + "-" + std::to_string(m_tray->getMaxSize())),
                      "BIGGER_TRAY");
        for (SpriteExt* sprite : sprites)
            if (sprite != m_entertainer.get())
                introduce(sprite, sprite->getName(), sprite->getIntroductionTextId());
    }

    // Bought decorations show from the first shift on.
    for (SpriteExt* sprite : sprites) {
        const LuaVar group = luaField(sprite, "upgradeGroup");
        if (luaField(sprite, "showBoughtEffect") != true || !group.isString() || group.toString().empty())
            continue;
        const utf8string name = group.toString();
        UpgradeGroup& record = player->upgrades[getLayoutId() + "_" + name];
        record.status[record.selection] = 2;
        const LuaVar boughtText = luaField(sprite, "shopBoughtTextId");
        const utf8string textId = boughtText.isString() ? boughtText.toString() : utf8string("NEW_STYLE");
        if (!player->hasSeenUnlockAnimation(name)) {
            step = addIntroductionEffect(introductionPosition(sprite), textId, step);
            player->addSeenUnlockAnimation(name);
        }
    }
}

} // namespace Cuv
