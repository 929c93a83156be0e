// The bundled screens can be read: every font a scene, dialog or blueprint names is bundled and
// at least 14 px tall, every text the game shows is drawn from glyphs its fonts have, and the
// shop shows each item with a picture of its own on cards that leave each other room.
#include "frontend/GameFactories.h"
#include "frontend/scenes/ShopItem.h"

#include "app/DataManager.h"
#include "lua/LuaState.h"
#include "platform/SingleInstance.h"
#include "render/Font.h"
#include "render/Image.h"
#include "resources/ResourceManager.h"
#include "scene/Sprite.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;

// The smallest glyph height a player is asked to read, in pixels of the 1024 x 768 screen.
constexpr float MinGlyphHeight = 14.0f;

class BundledReadabilityTest : public Ovra::testing::ApplicationTest
{
protected:
    // Runs the bundled package until its first frame and hands it to check.
    void withBundledPackage(const std::function<void(Ovra::testing::RecordingApp&)>& check)
    {
        ScopedHeadlessPlatform platform;
        Ovra::testing::TempFolder runtime;
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
        Ovra::Testing::FakeClock clock;
        bool checked = false;
        const int status = runApp([&](Ovra::testing::RecordingApp& app) {
            app.setProgramDir(OVRA_SOURCE_DIR "/data");
            app.setClock(clock);
            app.realWindow = true;
            app.maxPasses = 10;
            app.afterFactories = [](Ovra::testing::RecordingApp& self) {
                registerGameFactories(*self.getObjectFactory());
            };
            app.onFrame = [&](Ovra::testing::RecordingApp& self, int) {
                check(self);
                checked = true;
                self.quit();
                return false;
            };
        });
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(checked);
    }
};

// A description's font as a label reads it: "name:section", or "font" and "section" apart.
std::string fontOf(const LuaVar& desc)
{
    const LuaVar font = desc.rawGet("font");
    if (!font.isString())
        return std::string();
    std::string name = font.toString().bytes();
    const LuaVar section = desc.rawGet("section");
    if (section.isString() && !section.toString().empty())
        name += ":" + section.toString().bytes();
    return name;
}

// Every table under value that names a font, with its path from the root; descriptions are
// trees a few levels deep, the depth only guards against a table that holds itself.
void collectFontUsers(const LuaVar& value, const std::string& path, int depth,
                      std::vector<std::pair<std::string, LuaVar>>& out)
{
    if (!value.isTable() || depth > 16)
        return;
    if (!fontOf(value).empty())
        out.emplace_back(path, value);
    for (const auto& entry : value) {
        const std::string key = entry.key().isString() ? entry.key().toString().bytes()
                                                       : std::to_string(static_cast<int>(entry.key().toNumber()));
        collectFontUsers(entry.value(), path + "." + key, depth + 1, out);
    }
}

// The characters of text that font cannot draw; spaces and line breaks the engine makes itself.
std::string missingGlyphs(const Font& font, const utf8string& text)
{
    std::string missing;
    for (int n = 0; n < text.length(); ++n) {
        const uint32_t c = text.at(n);
        if (c == ' ' || c == '\n' || c == '\t' || font.hasGlyph(c))
            continue;
        missing += utf8string::encodeCodePoint(c).bytes();
    }
    return missing;
}

TEST_F(BundledReadabilityTest, EveryFontTheScreensNameIsBundledAndTallEnoughToRead)
{
    withBundledPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        ResourceManager& resources = *app.getResourceManager();
        std::vector<std::pair<std::string, LuaVar>> users;
        for (const char* root : {"scenes", "dialogs", "blueprints", "gameHud"})
            collectFontUsers(lua.getGlobal(root).toLuaVar(), root, 0, users);
        ASSERT_GT(users.size(), 20u) << "the walk found the screens' labels";
        for (const auto& [path, desc] : users) {
            const std::string name = fontOf(desc);
            const std::shared_ptr<Font> font = resources.getFont(utf8string(name));
            ASSERT_TRUE(font) << path << " names the font \"" << name << "\", which is not bundled";
            EXPECT_GE(font->getGlyphHeight(), MinGlyphHeight) << path << " " << name;
            // A text given in the description itself (a caption) is drawn from its font.
            for (const char* key : {"text", "textId", "textID"}) {
                const LuaVar given = desc.rawGet(key);
                if (!given.isString())
                    continue;
                const bool literal = std::string(key) == "text";
                const utf8string text = literal ? given.toString() : app.getDataManager()->getText(given.toString());
                EXPECT_EQ(missingGlyphs(*font, text), "") << path << " \"" << text.bytes() << "\" in " << name;
            }
        }
    });
}

TEST_F(BundledReadabilityTest, EveryTextIsDrawnFromGlyphsTheTextFontsHave)
{
    withBundledPackage([](Ovra::testing::RecordingApp& app) {
        ResourceManager& resources = *app.getResourceManager();
        const LuaVar texts = app.getLuaState()->getGlobal("texts").toLuaVar();
        ASSERT_TRUE(texts.isTable());
        // The labels' two text fonts draw any text; the floating money draws its own.
        struct FontCase
        {
            const char* font;
            const char* prefix;
        };
        const FontCase fonts[] = {{"sans16:fonts", ""}, {"sansBold24:fonts", ""}, {"floater24:fonts", "TEXT_MONEY_"}};
        int checked = 0;
        for (const FontCase& c : fonts) {
            const std::shared_ptr<Font> font = resources.getFont(utf8string(c.font));
            ASSERT_TRUE(font) << c.font;
            EXPECT_GE(font->getGlyphHeight(), MinGlyphHeight) << c.font;
            for (const auto& entry : texts) {
                if (!entry.key().isString() || !entry.value().isString())
                    continue;
                const std::string key = entry.key().toString().bytes();
                if (key.rfind(c.prefix, 0) != 0)
                    continue;
                ++checked;
                EXPECT_EQ(missingGlyphs(*font, entry.value().toString()), "")
                    << key << " = \"" << entry.value().toString().bytes() << "\" in " << c.font;
            }
        }
        EXPECT_GT(checked, 100);
    });
}

// Where a node is drawn on the screen: its top left and its scaled size.
struct Box
{
    float left, top, right, bottom;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool inside(const Box& o) const
    {
        return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom;
    }
};

Box boxOf(const Sprite& sprite)
{
    const PointF at = sprite.getGlobalTopLeft();
    return {at.x, at.y, at.x + sprite.getWidth() * sprite.getScaleX(), at.y + sprite.getHeight() * sprite.getScaleY()};
}

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

TEST_F(BundledReadabilityTest, ShopItemsShowTheirOwnPicturesOnCardsThatDoNotOverlap)
{
    withBundledPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        ResourceManager& resources = *app.getResourceManager();
        const DataManager& data = *app.getDataManager();
        const LuaVar info = lua.getGlobal("shopInfo").toLuaVar().getAt(1);
        const LuaVar desc = lua.getGlobal("shopDesc").toLuaVar().getAt(1);
        ASSERT_TRUE(info.isTable());
        ASSERT_TRUE(desc.isTable());

        // The scene's own header and way out, as the shop lays them.
        const SmartPtr<Sprite> header(new Sprite());
        header->setImage(resources.getImage("room1_header:shop_scene"));
        header->setLocation(272.0f, 16.0f);
        ASSERT_GT(header->getWidth(), 0.0f);
        std::vector<std::pair<std::string, Box>> taken = {{"header", boxOf(*header)}};
        const SmartPtr<GameNode> way = data.createFromBlueprint("button").dynamicCast<GameNode>();
        const auto* button = dynamic_cast<const Sprite*>(way.get());
        ASSERT_TRUE(button);
        taken.push_back({"continue", {820.0f, 700.0f, 820.0f + button->getWidth(), 700.0f + button->getHeight()}});

        std::set<std::string> pictures;
        std::vector<SmartPtr<ShopItem>> items;
        for (int k = 1; k <= 6; ++k) {
            const std::string item = "item " + std::to_string(k);
            SmartPtr<ShopItem> shopItem = data.createFromBlueprint("shop_item").dynamicCast<ShopItem>();
            ASSERT_TRUE(shopItem) << item;
            items.push_back(shopItem);
            const LuaVar place = info.getAt(k);
            const LuaVar offer = desc.getAt(k);
            shopItem->setLocation(static_cast<float>(place.rawGet("x").toNumber()),
                                  static_cast<float>(place.rawGet("y").toNumber()));
            shopItem->setPrice(static_cast<int>(offer.rawGet("price").toNumber()));
            const LuaVar picture = offer.rawGet("picture");
            ASSERT_TRUE(picture.isString()) << item << " names no picture";
            EXPECT_TRUE(pictures.insert(picture.toString().bytes()).second) << item << " shares its picture";
            EXPECT_TRUE(resources.getImage(picture.toString())) << item << " " << picture.toString().bytes();
            shopItem->setPicture(picture.toString());
            const std::string key = "SHOP_ROOM1_ITEM" + std::to_string(k) + "_";
            shopItem->setTexts(data.getText(utf8string(key + "Title")), data.getText(utf8string(key + "Description")));

            // Picture, name and buy button stand on the card one under the other, the name
            // inside the card's width; the card, its top and its button make the item's place.
            const Box card = boxOf(*shopItem);
            const auto part = [&](const char* name) {
                const auto* sprite = dynamic_cast<const Sprite*>(shopItem->findChild(name, true));
                EXPECT_TRUE(sprite) << item << " " << name;
                return sprite ? boxOf(*sprite) : card;
            };
            const Box pictureBox = part("picture"), title = part("title"), buy = part("buy_button"),
                      top = part("price_top"), bought = part("bought_button");
            EXPECT_GT(pictureBox.right - pictureBox.left, 0.0f) << item << " has no picture drawn";
            EXPECT_TRUE(pictureBox.inside(card)) << item << " picture " << pictureBox << " card " << card;
            EXPECT_TRUE(title.inside(card)) << item << " name " << title << " card " << card;
            EXPECT_FALSE(title.overlaps(pictureBox)) << item << " name over the picture";
            EXPECT_FALSE(title.overlaps(buy)) << item << " name over the buy button";
            // The price is printed on the tag from 182 px down, above the button.
            EXPECT_LE(title.bottom, card.top + 182.0f) << item << " name over the price";
            const Box whole{std::min({card.left, top.left, buy.left, bought.left}),
                            std::min({card.top, top.top, buy.top, bought.top}),
                            std::max({card.right, top.right, buy.right, bought.right}),
                            std::max({card.bottom, top.bottom, buy.bottom, bought.bottom})};
            EXPECT_TRUE(whole.inside(Box{0.0f, 0.0f, 1024.0f, 768.0f})) << item << " " << whole;
            for (const auto& [other, box] : taken)
                EXPECT_FALSE(whole.overlaps(box)) << item << " " << whole << " overlaps " << other << " " << box;
            taken.push_back({item, whole});
        }
    });
}

} // namespace
} // namespace Cuv
