// Tray: its art composed for its size, the products sliding into their places, and the
// queued products shown as faint blinking icons after them.
#include "kitchen/Tray.h"

#include "core/Anchor.h"
#include "core/DebugLog.h"
#include "lua/LuaTableRef.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationLine.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"
#include "sprites/PlaySound.h"
#include "window/GameWindow.h"
#include "world/Level.h"
#include "world/ProductCatalog.h"

#include <algorithm>

namespace Cuv {

using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Products slide into their places at this many units per ms.
constexpr float kSlidePerMs = 0.7f;

// The shake: each swing's offset from the tray's place and how long the swing takes there,
// wide first and settling; 340 ms in all. Each swing lasts a frame or more at 20 frames a
// second and reaches far enough to catch the eye beside the hero's walk: narrower swings come
// out as a jitter of a few pixels, easily taken for nothing.
struct ShakeSwing
{
    // Counted from the tray's x at the start of the shake, not from the previous swing: going from
    // 16 to -16 covers 32 units.
    float offset;
    int ms;
};
// The last offset has to stay 0, because this swing is what brings the tray back to its place.
constexpr ShakeSwing kShakeSwings[] = {{16.0f, 50}, {-16.0f, 90}, {12.0f, 70},
                                       {-8.0f, 60}, {4.0f, 40},   {0.0f, 30}};

// The sound of the tray's "no".
constexpr const char* kRefusalSound = "SOUND_FLOATER_NEGATIVE_1:sound";

std::shared_ptr<Ovra::ImageFrame> firstFrame(Ovra::ResourceManager* resources, const char* name)
{
    // A missing manager or image gives null instead of a frame, which buildBackground takes as a
    // reason to leave the old art.
    const std::shared_ptr<Ovra::Image> image = resources ? resources->getImage(name) : nullptr;
    return image ? image->getFrame(0) : nullptr;
}

} // namespace

Ovra::GameNode* Tray::lastProductChild() const
{
    Ovra::GameNode* last = nullptr;
    // Walks to the end of the siblings, because queued slots share the parent with the products
    // and may stand before or after them.
    for (Ovra::GameNode* child = m_iconsNode ? m_iconsNode->getFirstChild() : nullptr; child;
         child = child->getSibling())
        if (child->getTag() != TagQueueSlot)
            last = child;
    return last;
}

void Tray::setMaxSize(int maxSize)
{
    // Stored as given, even below zero; the code that counts places clamps it for itself.
    m_maxSize = maxSize;
    if (maxSize < 0)
        Ovra::debugLog("Tray", "tray size " + std::to_string(maxSize) + " taken as 0 places");
    buildBackground();
    const int places = std::max(maxSize, 0);
    // Slots are added but not taken away. Going from 5 places to 3 leaves five slots, and
    // updateQueuedIcons hides those it does not need.
    while (m_queueSlots.size() < places) {
        SmartPtr<Ovra::Sprite> slot(new Ovra::Sprite());
        slot->setTag(TagQueueSlot);
        m_queueSlots.pushBack(slot);
        if (m_iconsNode)
            m_iconsNode->adoptChild(slot.get());
        // The icon has to be the slot's first child, where updateQueuedIcons looks for it. The
        // slot carries place and name, the icon the image and the blink.
        SmartPtr<Ovra::Sprite> icon(new Ovra::Sprite());
        icon->setAnchorAlignment(Ovra::Anchor::Center);
        slot->adoptChild(icon.get());
        m_queueBlink->addSprite(SmartPtr<Ovra::GameNode>(icon.get()));
    }
}

void Tray::buildBackground()
{
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    const std::shared_ptr<Ovra::ImageFrame> left = firstFrame(resources, "TRAY_LEFT");
    const std::shared_ptr<Ovra::ImageFrame> middle = firstFrame(resources, "TRAY_MIDDLE");
    const std::shared_ptr<Ovra::ImageFrame> right = firstFrame(resources, "TRAY_RIGHT");
    if (!left || !middle || !right || left->getRect().width == 0 || middle->getRect().width == 0 ||
        right->getRect().width == 0 || left->getRect().height == 0)
        return;
    Ovra::Renderer* renderer = Ovra::hostRenderer();
    if (!renderer)
        return;
    const int places = std::max(m_maxSize, 0);
    const int leftWidth = left->getRect().width;
    const int middleWidth = middle->getRect().width;
    const int rightWidth = right->getRect().width;
    const int height = left->getRect().height;
    // With pieces 10, 40 and 10 wide and 3 places the image is 140 wide: the left piece at 0, the
    // middles at 10, 50 and 90, the right one at 130.
    std::shared_ptr<Ovra::Image> image =
        renderer->createImage("Tray background", 1, leftWidth + places * middleWidth + rightWidth, height);
    if (!image)
        return;
    const std::shared_ptr<Ovra::ImageFrame> target = image->getFrame(0);
    // Pieces lower than the left one leave the rest of their column clear.
    Ovra::Image::fillRect(target, 0, 0, leftWidth + places * middleWidth + rightWidth, height, 0);
    // Rows below the left piece's height are cut off, since that height is the height of the whole
    // image.
    const auto copy = [&](const std::shared_ptr<Ovra::ImageFrame>& piece, int x) {
        Ovra::Image::copyPixels(piece, piece->getRect().width, std::min(piece->getRect().height, height),
                                target, x, 0);
    };
    copy(left, 0);
    for (int i = 0; i < places; ++i)
        copy(middle, leftWidth + i * middleWidth);
    copy(right, leftWidth + places * middleWidth);
    setImage(std::move(image));
    // The pixel layout above goes by getRect, while the tray's size and the spacing go by getSize;
    // the two measures are not to be mixed.
    setSize(static_cast<float>(places * middle->getSize().x + left->getSize().x + right->getSize().x),
            static_cast<float>(left->getSize().y));
    m_slotSpacing = static_cast<float>(middle->getSize().x);
}

void Tray::shake()
{
    if (isShaking())
        return;
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("Tray shake");
    if (!group)
        return;
    const SmartPtr<Ovra::GameNode> client(this);
    // Read once, so the swings aim at fixed points and the last one ends exactly here.
    const float home = getX();
    // The cursor moves on to the modifier just added, so the swings run one after another rather
    // than together.
    Ovra::ModifierPtr cursor = group;
    for (const ShakeSwing& swing : kShakeSwings)
        Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierMoveX(client, home + swing.offset, swing.ms));
    // Held weakly: once the scene drops the group, isShaking answers false without any reset here.
    m_shake = group;
}

bool Tray::isShaking() const
{
    const std::shared_ptr<Ovra::ModifierGroup> group = m_shake.lock();
    return group && !group->isDone();
}

void Tray::refuse()
{
    // Counted before the shake, which may be skipped when one is already under way.
    ++m_refusalCount;
    shake();
    playSound(kRefusalSound, 1.0f, 0.0f, 1.0f);
}

void Tray::tick(int elapsedMs)
{
    const Ovra::GameWindow* window = Ovra::hostWindow();
    // Without a window the cursor is put far outside the scene, so that no product is highlighted.
    const Ovra::PointF cursor = window ? window->getCursorPosition() : Ovra::PointF{-1e9f, -1e9f};

    float x = 0;
    // A frame of 16 ms allows 11.2 units.
    const float step = static_cast<float>(elapsedMs) * kSlidePerMs;
    for (Ovra::GameNode* child = m_iconsNode ? m_iconsNode->getFirstChild() : nullptr; child;
         child = child->getSibling()) {
        if (child->getTag() == TagQueueSlot)
            continue;
        auto* product = dynamic_cast<Ovra::Sprite*>(child);
        if (!product)
            continue;
        const float at = product->getX();
        // Closer than one step, the product lands on its place; otherwise it would swing back and
        // forth around it. From 100 towards 0 with a step of 11.2 it goes to 88.8.
        product->setX(std::fabs(x - at) < step ? x : at + (x > at ? step : -step));
        // The next place is measured from where this product is now, not from where it will end.
        // At 88.8 with a spacing of 40 the next one heads for 128.8, so the row moves together.
        x = product->getX() + m_slotSpacing;
        if (auto* object = dynamic_cast<Object*>(product->getFirstChild()))
            object->setHighlightState(object->isInside(cursor.x, cursor.y) ? 1 : 0);
    }

    // Runs before the projection below, so the sources have done their per-frame work when they
    // are asked for their ingredient names.
    forEachWorkSource([](Object* source) {
        const Ovra::LuaTableRef hook(source->getLuaObject(), "prepareGetIngredientForTrayLoop");
        if (hook.toBool())
            hook.callMethod();
    });
    updateQueuedIcons(projectStacks("getIngredientNameForTrayIcon"));
}

void Tray::updateQueuedIcons(const Ovra::OvVector<IngredientStack>& stacks)
{
    const iProductCatalog* products = currentLevel ? currentLevel->getProductCatalog() : nullptr;
    Ovra::OvVector<utf8string> names;
    // Without a catalog the names stay empty and count cannot rise above 0, which is why products
    // is used without a test in the slot loop.
    if (products)
        for (const IngredientStack& stack : stacks) {
            const utf8string joined = joinNames(stack);
            // A stack without an icon is left out and leaves no gap in the row.
            if (products->hasIconImage(products->productIconName(joined)))
                names.pushBack(joined);
        }
    // May turn negative: 3 places and 4 products give -1. The first loop then does nothing and the
    // second hides the slots.
    const int count = std::min(m_maxSize - m_products.size(), names.size());
    const Ovra::GameNode* last = lastProductChild();
    // Taken from the last product's present position, so the queued icons follow while the
    // products slide.
    const float x0 = last ? last->getX() + m_slotSpacing : 0.0f;
    for (int i = 0; i < count && i < m_queueSlots.size(); ++i) {
        Ovra::Sprite* slot = m_queueSlots[i].get();
        slot->setX(x0 + m_slotSpacing * static_cast<float>(i));
        // This runs every frame, so the image is fetched again only when the slot is to show
        // another product.
        if (slot->getName() != names[i]) {
            slot->setName(names[i]);
            if (auto* icon = dynamic_cast<Ovra::Sprite*>(slot->getFirstChild()))
                icon->setImage(products->productIconImage(names[i]));
        }
    }
    // With 3 places and a spacing of 40 the last place is at 80.
    const float lastPlace = static_cast<float>(m_maxSize - 1) * m_slotSpacing;
    for (int i = 0; i < m_queueSlots.size(); ++i) {
        Ovra::Sprite* slot = m_queueSlots[i].get();
        // A slot beyond the last place stays hidden until the sliding products have drawn it back
        // within the tray.
        slot->setVisible(i < count && slot->getX() <= lastPlace);
        // A forgotten name makes the slot fetch its image anew when it is next used, even for the
        // same product.
        if (i >= count)
            slot->setName(utf8string());
    }
}

} // namespace Cuv
