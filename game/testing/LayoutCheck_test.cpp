// The layout check on small trees of nodes with a fixed-advance font (each character 10 wide,
// 12 high): labels past their dialog or the window, labels over each other, and pictures of
// the room drawn over the HUD strip, HUD texts too small, cut or over the HUD's marks, a
// panel's picture over its texts; and what it must not count.
#include "testing/LayoutCheck.h"

#include "render/GraphicsSettings.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "scene/Dialog.h"
#include "scene/GameNode.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "testing/TestFonts.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::RectF;
using Ovra::SmartPtr;

class LayoutCheckTest : public ::testing::Test
{
protected:
    Ovra::Label* label(Ovra::GameNode& parent, float x, float y, const char* text)
    {
        auto* made = new Ovra::Label(x, y, 0.0f, 0.0f, Ovra::WrapAuto, font);
        made->setText(text);
        made->setName(text);
        parent.addChild(SmartPtr<Ovra::GameNode>(made));
        return made;
    }
    Ovra::Dialog* dialog(Ovra::GameNode& parent, const char* name, const RectF& rect)
    {
        auto* made = new Ovra::Dialog();
        made->setName(name);
        made->setX(rect.x);
        made->setY(rect.y);
        made->setSize(rect.width, rect.height);
        parent.addChild(SmartPtr<Ovra::GameNode>(made));
        return made;
    }
    // A picture: a coloured rectangle.
    Ovra::Sprite* picture(Ovra::GameNode& parent, const char* name, const RectF& rect)
    {
        auto* made = new Ovra::Sprite(rect.x, rect.y, rect.width, rect.height);
        made->setName(name);
        made->setDrawStyle(Ovra::GraphicsSettings::DrawColor);
        parent.addChild(SmartPtr<Ovra::GameNode>(made));
        return made;
    }
    static std::vector<std::string> kinds(const std::vector<LayoutProblem>& problems)
    {
        static const char* const names[] = {"overflow",   "overlap", "hud cover", "hud text", "cover",
                                            "hint cover", "outside", "balloon",   "hint aim"};
        std::vector<std::string> found;
        for (const LayoutProblem& problem : problems)
            found.push_back(names[problem.kind]);
        return found;
    }
    static std::string lines(const std::vector<LayoutProblem>& problems)
    {
        std::string text;
        for (const LayoutProblem& problem : problems)
            text += problem.text + "\n";
        return text;
    }

    // Glyphs cut from an atlas, as every font of the game has: a font without one draws nothing.
    static std::shared_ptr<Ovra::BitmapFont> atlasFont(Ovra::RecordingRenderer& renderer)
    {
        Ovra::Testing::FixedFontSpec spec;
        spec.atlas = std::make_shared<Ovra::Image>(1, renderer.createTextureData("atlas", 1, 16, 16, false));
        return Ovra::Testing::makeFixedAdvanceFont(spec);
    }

    Ovra::RecordingRenderer renderer;
    std::shared_ptr<Ovra::BitmapFont> font = atlasFont(renderer);
    SmartPtr<Ovra::GameNode> root{new Ovra::GameNode("root")};
    LayoutCheck check{RectF{0.0f, 0.0f, 400.0f, 300.0f}};
};

// A dialog at 100,100 of 200 x 100 and one label in it (or in the window without a dialog).
TEST_F(LayoutCheckTest, ALabelPastItsDialogOrTheWindowOverflowsAndOnlyThen)
{
    struct Case
    {
        const char* what;
        bool inDialog;
        float x, y;
        const char* text;
        int overflows;
    };
    const Case cases[] = {
        {"well inside", true, 10, 10, "twelve chars", 0},
        {"touching the right edge", true, 80, 10, "twelve chars", 0},
        {"past the right edge", true, 120, 10, "twelve chars", 1},
        {"past the bottom on its second line", true, 10, 80, "one\\ntwo", 1},
        {"above the dialog", true, 10, -5, "up", 1},
        {"past both the dialog and the window", true, 150, 190, "low", 2},
        {"in the window", false, 380, 10, "ab", 0},
        {"past the window's right edge", false, 380, 10, "abc", 1},
        {"past the window's left edge", false, -4, 10, "abc", 1},
    };
    for (const Case& c : cases) {
        root = new Ovra::GameNode("root");
        Ovra::GameNode& parent = c.inDialog ? *dialog(*root, "box", RectF{100, 100, 200, 100}) : *root;
        label(parent, c.x, c.y, c.text);
        const std::vector<LayoutProblem> problems = check.checkLabels(*root);
        EXPECT_EQ(problems.size(), size_t(c.overflows)) << c.what << "\n" << lines(problems);
        for (const LayoutProblem& problem : problems)
            EXPECT_EQ(problem.kind, LayoutProblem::Overflow) << c.what;
    }
}

TEST_F(LayoutCheckTest, TheReportNamesTheTextItsFrameAndBothRectangles)
{
    label(*dialog(*root, "box", RectF{100, 100, 200, 100}), 120, 10, "twelve chars");
    const std::vector<LayoutProblem> problems = check.checkLabels(*root);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text,
              "overflow: \"twelve chars\" (box/twelve chars) at 220,110 120x12 passes its frame "
              "box at 100,100 200x100 (right 40)");
}

TEST_F(LayoutCheckTest, HiddenTransparentEmptyAndClippedAwayLabelsAreNotSeen)
{
    Ovra::Dialog* box = dialog(*root, "box", RectF{100, 100, 200, 100});
    // Each of these would run far past the dialog if it were seen.
    Ovra::GameNode* hiddenParent = new Ovra::GameNode("hidden");
    box->addChild(SmartPtr<Ovra::GameNode>(hiddenParent));
    label(*hiddenParent, 150, 10, "under a hidden parent");
    hiddenParent->setVisible(false);
    label(*box, 150, 30, "transparent")->setAlpha(0.0f);
    label(*box, 150, 50, "");
    label(*box, 150, 60, "   ");
    Ovra::Label* faded = label(*box, 150, 70, "every layer faded");
    faded->setLayerAlpha(0.0f, 0);
    // A scroll area's rows: the one past the clip is cut off, the one half inside is cut to it.
    Ovra::Sprite* area = picture(*box, "scroll area", RectF{10, 40, 100, 40});
    area->setDrawStyle(Ovra::GraphicsSettings::DrawImage);
    area->setClipRect(RectF{10, 40, 100, 40});
    label(*area, 0, 60, "scrolled out");
    label(*area, 0, 0, "a long row cut by the area");
    // Shown: visible, opaque enough, and inside once clipped.
    EXPECT_EQ(lines(check.checkLabels(*root)), "");
    const std::vector<LabelInk> seen = check.visibleLabels(*root);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "a long row cut by the area");
    EXPECT_EQ(LayoutCheck::describe(seen[0].ink), "110,140 100x12");
}

TEST_F(LayoutCheckTest, LabelsOverEachOtherOverlapButShadowsNeighbouringLinesAndOtherDialogsDoNot)
{
    struct Case
    {
        const char* what;
        float x, y;
        const char* text;
        bool sameDialog;
        int overlaps;
    };
    // The first label "Score:" stands at 20,20 (60 x 12).
    const Case cases[] = {
        {"a number over the caption", 70, 22, "1,500", true, 1},
        {"a number after the caption", 82, 20, "1,500", true, 0},
        {"the caption's shadow", 21, 21, "Score:", true, 0},
        {"the next line touching it", 20, 31, "Target", true, 0},
        {"the same text far off its copy", 60, 20, "Score:", true, 1},
        {"a dialog's text over the scene's", 30, 20, "OK", false, 0},
    };
    for (const Case& c : cases) {
        root = new Ovra::GameNode("root");
        Ovra::Dialog* scene = dialog(*root, "scene", RectF{0, 0, 400, 300});
        label(*scene, 20, 20, "Score:");
        Ovra::GameNode& parent = c.sameDialog ? *scene : *dialog(*root, "box", RectF{0, 0, 200, 100});
        label(parent, c.x, c.y, c.text);
        const std::vector<LayoutProblem> problems = check.checkLabels(*root);
        EXPECT_EQ(problems.size(), size_t(c.overlaps)) << c.what << "\n" << lines(problems);
        for (const LayoutProblem& problem : problems)
            EXPECT_EQ(problem.kind, LayoutProblem::Overlap) << c.what;
    }
    root = new Ovra::GameNode("root");
    label(*root, 20, 20, "Score:");
    label(*root, 70, 22, "1,500");
    const std::vector<LayoutProblem> problems = check.checkLabels(*root);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(
        problems[0].text,
        "overlap: \"Score:\" (Score:) at 20,20 60x12 and \"1,500\" (1,500) at 70,22 50x12 share 70,22 10x10");
}

// A day-end panel: a figure "755" at 300,60 (30 x 12) under the bar, then a badge drawn
// after it; the badge covers the figure only where it stands over part of its glyphs, and
// only when it is a named part of the same panel, drawn after the figure.
TEST_F(LayoutCheckTest, APanelsPictureDrawnOverItsFigureCoversIt)
{
    struct Case
    {
        const char* what;
        RectF badge;
        const char* name;
        bool samePanel;
        bool drawnFirst;
        bool shown;
        int covers;
    };
    const Case cases[] = {
        {"the badge over the figure's end", {320, 30, 96, 96}, "BADGE", true, false, true, 1},
        {"the badge beside the figure", {332, 30, 96, 96}, "BADGE", true, false, true, 0},
        {"the badge below the figure", {300, 74, 96, 96}, "BADGE", true, false, true, 0},
        {"a wrapping over the whole figure", {280, 30, 96, 96}, "GIFT", true, false, true, 0},
        {"the badge under the figure", {320, 30, 96, 96}, "BADGE", true, true, true, 0},
        {"an unnamed effect passing over", {320, 30, 96, 96}, "", true, false, true, 0},
        {"another dialog over the panel", {320, 30, 96, 96}, "BADGE", false, false, true, 0},
        {"a hidden badge", {320, 30, 96, 96}, "BADGE", true, false, false, 0},
    };
    for (const Case& c : cases) {
        root = new Ovra::GameNode("root");
        Ovra::Dialog* panel = dialog(*root, "day_end", RectF{0, 0, 400, 300});
        // The bar the figure rides on is drawn first: a text over its plate is fine.
        picture(*panel, "BAR", RectF{200, 40, 140, 20});
        if (c.drawnFirst)
            picture(*panel, c.name, c.badge);
        label(*panel, 300, 60, "755");
        Ovra::GameNode& over = c.samePanel ? *panel : *dialog(*root, "box", RectF{0, 0, 400, 300});
        if (!c.drawnFirst)
            picture(over, c.name, c.badge)->setVisible(c.shown);
        const std::vector<LayoutProblem> problems = check.checkLabels(*root);
        EXPECT_EQ(kinds(problems), std::vector<std::string>(size_t(c.covers), "cover"))
            << c.what << "\n" << lines(problems);
    }
    root = new Ovra::GameNode("root");
    Ovra::Dialog* panel = dialog(*root, "day_end", RectF{0, 0, 400, 300});
    label(*panel, 300, 60, "755");
    picture(*panel, "BADGE", RectF{320, 30, 96, 96});
    const std::vector<LayoutProblem> problems = check.checkLabels(*root);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text,
              "cover: day_end/BADGE at 320,30 96x96 is drawn over \"755\" (day_end/755) at 300,60 30x12");
}

// A calendar sheet: a day's button "DAY2" at 100,100 (120 x 40) whose caption is painted into
// its art, then what is drawn after it. A named picture of another element over part of the
// caption covers it; the button's own parts, pictures beside or under it, effects and
// wrappings do not; a button of a see-through cover over the whole window covers it too,
// but not where a smaller dialog's box hides the sheet under it. A card's children are parts of their
// own: its tick over the price painted on its tag covers the price.
TEST_F(LayoutCheckTest, APictureOfAnotherElementOverAPaintedTextCoversIt)
{
    enum Where
    {
        OnSheet,
        InButton,
        UnderButton,
        OnCover,
        InBox,
        InPartBox,
    };
    struct Case
    {
        const char* what;
        Where where;
        const char* name;
        RectF rect;
        int covers;
    };
    const Case cases[] = {
        {"a star of another element over the caption's end", OnSheet, "STAR", {200, 110, 40, 40}, 1},
        {"the star beside the caption", OnSheet, "STAR", {224, 110, 40, 40}, 0},
        {"the button's own glow over its caption", InButton, "GLOW", {100, 10, 40, 40}, 0},
        {"the star drawn under the button", UnderButton, "STAR", {200, 110, 40, 40}, 0},
        {"an unnamed effect passing over", OnSheet, "", {200, 110, 40, 40}, 0},
        {"a wrapping over the whole button", OnSheet, "GIFT", {90, 90, 140, 60}, 0},
        {"a button of a see-through cover over the caption", OnCover, "BACK", {200, 110, 100, 40}, 1},
        {"a plain picture of a see-through cover over it", OnCover, "PICTURE", {200, 110, 100, 40}, 0},
        {"a button of a box that hides the sheet first", InBox, "BACK", {120, 30, 100, 40}, 0},
        {"a button of a box over part of the caption", InPartBox, "BACK", {50, 30, 100, 40}, 0},
    };
    check.paintedText = [](const Ovra::GameNode& node) -> std::optional<RectF> {
        const std::string name = node.getName().bytes();
        if (name == "DAY2" || name == "BACK")
            return RectF{0.0f, 0.0f, 1.0f, 1.0f};
        return std::nullopt;
    };
    for (const Case& c : cases) {
        root = new Ovra::GameNode("root");
        Ovra::Dialog* sheet = dialog(*root, "calendar", RectF{0, 0, 400, 300});
        if (c.where == UnderButton)
            picture(*sheet, c.name, c.rect);
        Ovra::Sprite* day = picture(*sheet, "DAY2", RectF{100, 100, 120, 40});
        if (c.where == OnSheet)
            picture(*sheet, c.name, c.rect);
        if (c.where == InButton)
            picture(*day, c.name, c.rect);
        if (c.where == OnCover)
            picture(*dialog(*root, "announcement", RectF{0, 0, 400, 300}), c.name, c.rect);
        if (c.where == InBox)
            picture(*dialog(*root, "box", RectF{80, 80, 300, 200}), c.name, c.rect);
        if (c.where == InPartBox)
            picture(*dialog(*root, "box", RectF{150, 80, 200, 200}), c.name, c.rect);
        const std::vector<LayoutProblem> problems = check.checkLabels(*root);
        EXPECT_EQ(kinds(problems), std::vector<std::string>(size_t(c.covers), "cover"))
            << c.what << "\n" << lines(problems);
    }

    root = new Ovra::GameNode("root");
    Ovra::Dialog* sheet = dialog(*root, "calendar", RectF{0, 0, 400, 300});
    picture(*sheet, "DAY2", RectF{100, 100, 120, 40});
    picture(*sheet, "STAR", RectF{200, 110, 40, 40});
    std::vector<LayoutProblem> problems = check.checkLabels(*root);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text,
              "cover: calendar/STAR at 200,110 40x40 is drawn over the text painted on calendar/DAY2 at "
              "100,100 120x40");

    // The shop: the price painted on a card's tag, a band across its lower half, and the tick
    // of a bought item, a child of the card.
    check.isFrame = [](const Ovra::GameNode& node) { return node.getName() == "CARD"; };
    check.paintedText = [](const Ovra::GameNode& node) -> std::optional<RectF> {
        if (node.getName() == "CARD")
            return RectF{0.0f, 0.5f, 1.0f, 0.25f};
        return std::nullopt;
    };
    for (const auto& [tick, covers] : std::vector<std::pair<RectF, size_t>>{{{40, 30, 40, 40}, 1u},
                                                                            {{40, 62, 40, 40}, 0u}}) {
        root = new Ovra::GameNode("root");
        Ovra::Dialog* shop = dialog(*root, "shop", RectF{0, 0, 400, 300});
        picture(*picture(*shop, "CARD", RectF{100, 100, 120, 80}), "TICK", tick);
        problems = check.checkLabels(*root);
        EXPECT_EQ(problems.size(), covers) << LayoutCheck::describe(tick) << "\n" << lines(problems);
    }
}

// A panel's picture past the window is named (a label past it is an overflow already); a
// scene's pictures may run past it (a room wider than the window).
TEST_F(LayoutCheckTest, APictureOfAPanelPastTheWindowIsOutside)
{
    struct Case
    {
        const char* what;
        bool inScene;
        RectF rect;
        int problems;
    };
    const Case cases[] = {
        {"inside", false, RectF{150, 10, 100, 40}, 0},
        {"a banner moved above the top", false, RectF{150, -30, 100, 40}, 1},
        {"past the right edge", false, RectF{350, 100, 100, 40}, 1},
        {"a room's picture past the edge", true, RectF{350, 100, 100, 40}, 0},
    };
    for (const Case& c : cases) {
        root = new Ovra::GameNode("root");
        Ovra::GameNode* parent = root.get();
        if (c.inScene) {
            auto* scene = new Ovra::Scene(nullptr);
            scene->setName("game");
            root->addChild(SmartPtr<Ovra::GameNode>(scene));
            parent = scene;
        }
        picture(*dialog(*parent, "day end", RectF{0, 0, 0, 0}), "BANNER", c.rect);
        if (c.inScene)
            picture(*parent, "ROOM", c.rect);
        const std::vector<LayoutProblem> problems = check.checkPanels(*root);
        EXPECT_EQ(problems.size(), size_t(c.problems)) << c.what << "\n" << lines(problems);
        for (const LayoutProblem& problem : problems)
            EXPECT_EQ(problem.kind, LayoutProblem::Outside) << c.what;
    }
    root = new Ovra::GameNode("root");
    picture(*dialog(*root, "day end", RectF{0, 0, 0, 0}), "BANNER", RectF{150, -30, 100, 40});
    label(*root->getFirstChild(), 150, -6, "DAY");
    const std::vector<LayoutProblem> problems = check.checkPanels(*root);
    ASSERT_EQ(problems.size(), 1u) << lines(problems);
    EXPECT_EQ(problems[0].text,
              "outside: day end/BANNER at 150,-30 100x40 reaches past the window 0,0 400x300 (top 30)");
}

// The elements of a panel's background (its descendants) stand on it: one left outside, or
// hanging over its edge, is named, whether a picture or a text; the background's own place in
// the window does not count, and neither does a turned picture (a spinning star) or a
// transparent one.
TEST_F(LayoutCheckTest, AnElementOutsideItsPanelsBackgroundIsOutside)
{
    check.isBackground = [](const Ovra::GameNode& node) { return node.getName() == "PANEL"; };
    struct Case
    {
        const char* what;
        RectF rect;
        float rotation, alpha;
        int problems;
    };
    const Case cases[] = {
        {"on the panel", RectF{20, 20, 60, 30}, 0.0f, 1.0f, 0},
        {"hanging over its bottom", RectF{20, 80, 60, 30}, 0.0f, 1.0f, 1},
        {"left below it", RectF{20, 130, 60, 30}, 0.0f, 1.0f, 1},
        {"turned", RectF{20, 80, 60, 30}, 0.5f, 1.0f, 0},
        {"transparent", RectF{20, 80, 60, 30}, 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        root = new Ovra::GameNode("root");
        Ovra::Sprite* panel = picture(*root, "PANEL", RectF{100, 100, 200, 100});
        Ovra::Sprite* element = picture(*panel, "STAMP", c.rect);
        element->setRotation(c.rotation);
        element->setAlpha(c.alpha);
        const std::vector<LayoutProblem> problems = check.checkPanels(*root);
        EXPECT_EQ(problems.size(), size_t(c.problems)) << c.what << "\n" << lines(problems);
        for (const LayoutProblem& problem : problems)
            EXPECT_EQ(problem.kind, LayoutProblem::Outside) << c.what;
    }
    root = new Ovra::GameNode("root");
    Ovra::Sprite* panel = picture(*root, "PANEL", RectF{100, 100, 200, 100});
    label(*picture(*panel, "BAR", RectF{20, 20, 160, 20}), 100, 76, "160");
    std::vector<LayoutProblem> problems = check.checkPanels(*root);
    ASSERT_EQ(problems.size(), 1u) << lines(problems);
    EXPECT_EQ(problems[0].text, "outside: \"160\" (PANEL/BAR/160) at 220,196 30x12 stands outside its "
                                "background PANEL at 100,100 200x100 (bottom 8)");
    // A background inside another: its element is held to the nearer one.
    check.isBackground = [](const Ovra::GameNode& node) { return node.getName() == "PANEL" || node.getName() == "BAR"; };
    problems = check.checkPanels(*root);
    ASSERT_EQ(problems.size(), 1u) << lines(problems);
    EXPECT_NE(problems[0].text.find("outside its background PANEL/BAR"), std::string::npos) << problems[0].text;
}

// A panel's picture painted with a rim: its elements stand inside the rim, not on it (a badge
// on the frame's bottom edge).
TEST_F(LayoutCheckTest, AnElementOnTheRimOfItsBackgroundIsOutside)
{
    check.isBackground = [](const Ovra::GameNode& node) { return node.getName() == "PANEL"; };
    check.backgroundBorder = [](const Ovra::GameNode&) { return 6.0f; };
    for (const auto& [bottom, problems] : std::vector<std::pair<float, size_t>>{{92, 0}, {94, 0}, {98, 1}}) {
        root = new Ovra::GameNode("root");
        Ovra::Sprite* panel = picture(*root, "PANEL", RectF{100, 100, 200, 100});
        picture(*panel, "STAMP", RectF{120, bottom - 40, 40, 40});
        const std::vector<LayoutProblem> found = check.checkPanels(*root);
        EXPECT_EQ(found.size(), problems) << bottom << "\n" << lines(found);
        if (!found.empty()) {
            EXPECT_EQ(found[0].text, "outside: PANEL/STAMP at 220,158 40x40 stands outside its background PANEL at "
                                     "106,106 188x88 (bottom 4)");
        }
    }
}

// A level's layers in drawing order: the room's game layer, the GUI layer with the HUD (a bar
// at the top, a tray at the bottom), then the balloon layer, which belongs to the room too.
// A hint box is placed at a point of its subject; one that hides the subject explains
// something the player cannot see. A box touching its subject's edge, where its arrow corner
// points, is fine.
TEST_F(LayoutCheckTest, AHintBoxOverMoreThanATenthOfItsSubjectCoversIt)
{
    struct Case
    {
        const char* what;
        RectF box;
        bool hidden;
        std::vector<std::string> kinds;
        float alpha = 1.0f;
    };
    // The subject: a machine of 100 x 80 at 100,100.
    const RectF machine{100, 100, 100, 80};
    const Case cases[] = {
        {"beside it", {200, 180, 150, 100}, false, {}},
        {"its arrow corner on the edge", {190, 170, 150, 100}, false, {}},
        {"over its lower right quarter", {150, 140, 150, 100}, false, {"hint cover"}},
        {"over all of it", {50, 50, 250, 200}, false, {"hint cover"}},
        {"hidden", {150, 140, 150, 100}, true, {}},
        // Fading out (or in), the box passes: the room runs under a box fading out.
        {"over all of it, fading", {50, 50, 250, 200}, false, {}, 0.5f},
    };
    for (const Case& c : cases) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* subject = picture(*tree, "machine", machine);
        Ovra::Dialog* box = dialog(*tree, "DIALOG_HINT", c.box);
        box->setVisible(!c.hidden);
        box->setAlpha(c.alpha);
        // Another dialog over the machine is no hint about it.
        dialog(*tree, "menu", machine);
        check.hintSubject = [box, subject](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box ? subject : nullptr;
        };
        const std::vector<LayoutProblem> found = check.checkHintCover(*tree);
        EXPECT_EQ(kinds(found), c.kinds) << c.what << "\n" << lines(found);
    }
    SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
    Ovra::Sprite* subject = picture(*tree, "machine", machine);
    Ovra::Dialog* box = dialog(*tree, "DIALOG_HINT", {150, 140, 150, 100});
    check.hintSubject = [box, subject](const Ovra::GameNode& node) -> const Ovra::GameNode* {
        return &node == box ? subject : nullptr;
    };
    const std::vector<LayoutProblem> found = check.checkHintCover(*tree);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "hint box: DIALOG_HINT at 150,140 150x100 covers 25% of its subject machine at "
                             "100,100 100x80");
}

// The box must also leave in sight what its text speaks of beside the subject (the guest who
// ordered, her balloon) and the people near the subject (the hero at work): a box clear of the
// oven but over the guest who wants the pie hides her.
TEST_F(LayoutCheckTest, AHintBoxOverMoreThanATenthOfASubjectsNeighbourCoversIt)
{
    struct Case
    {
        const char* what;
        RectF box;
        std::vector<std::string> kinds;
    };
    // The subject, a machine at 100,20; a guest of 40 x 80 at 120,150 and her balloon over her.
    const Case cases[] = {
        {"clear of all", {200, 120, 150, 100}, {}},
        {"over the guest", {140, 160, 150, 100}, {"hint cover"}},
        {"over her balloon's edge only", {160, 125, 150, 20}, {}},
        {"over the guest and her balloon", {90, 100, 150, 150}, {"hint cover", "hint cover"}},
    };
    for (const Case& c : cases) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* subject = picture(*tree, "machine", {100, 20, 60, 60});
        Ovra::Sprite* guest = picture(*tree, "guest", {120, 150, 40, 80});
        Ovra::Sprite* balloon = picture(*tree, "balloon", {110, 110, 60, 36});
        Ovra::Dialog* box = dialog(*tree, "DIALOG_HINT", c.box);
        check.hintSubject = [box, subject](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box ? subject : nullptr;
        };
        check.hintNeighbours = [box, guest, balloon](const Ovra::GameNode& node) {
            return &node == box ? std::vector<const Ovra::GameNode*>{guest, balloon}
                                : std::vector<const Ovra::GameNode*>{};
        };
        const std::vector<LayoutProblem> found = check.checkHintCover(*tree);
        EXPECT_EQ(kinds(found), c.kinds) << c.what << "\n" << lines(found);
        if (std::string(c.what) == "over the guest") {
            EXPECT_EQ(found.at(0).text, "hint box: DIALOG_HINT at 140,160 150x100 covers 44% of its subject's "
                                        "neighbour guest at 120,150 40x80 where a place at 156,0 150x100 "
                                        "covered nothing");
        }
    }
}

// Where every place by its subject covers something, the subject and what the text names come
// first: the box may cover the hero near it, never the guest it speaks of. A box of 300 x 200 by
// a machine at 100,20 in a window of 400 x 300 clear of the machine covers the corner at 300,200.
TEST_F(LayoutCheckTest, AHintBoxWithNoFreePlaceMayCoverANeighbourButNotWhatItsTextNames)
{
    for (const bool named : {false, true}) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* subject = picture(*tree, "machine", {100, 20, 60, 60});
        Ovra::Sprite* person = picture(*tree, "person", {300, 200, 40, 80});
        Ovra::Dialog* box = dialog(*tree, "DIALOG_HINT", {100, 90, 300, 200});
        check.hintSubject = [box, subject](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box ? subject : nullptr;
        };
        const auto listed = [box, person, named](bool asNamed) {
            return [box, person, named, asNamed](const Ovra::GameNode& node) {
                return &node == box && named == asNamed ? std::vector<const Ovra::GameNode*>{person}
                                                         : std::vector<const Ovra::GameNode*>{};
            };
        };
        check.hintNamed = listed(true);
        check.hintNeighbours = listed(false);
        const std::vector<LayoutProblem> found = check.checkHintCover(*tree);
        EXPECT_EQ(kinds(found), named ? std::vector<std::string>{"hint cover"} : std::vector<std::string>{})
            << (named ? "the guest it names" : "the hero near it") << "\n" << lines(found);
    }
    check.hintNamed = nullptr;
}

// A tip sends the player to the machines its text names (a ready oven, then the cream and the
// berries): a box over one of them hides where to click, while a machine it does not name may
// stand under it.
TEST_F(LayoutCheckTest, AHintBoxOverMoreThanATenthOfAMachineItsTextNamesCoversIt)
{
    struct Case
    {
        const char* what;
        RectF box;
        std::vector<std::string> kinds;
    };
    // The subject, the cream at 320,112; the berries it names at 400,112 and the juice tap it
    // does not name at 480,104.
    const Case cases[] = {
        {"below the worktop", {320, 222, 320, 216}, {}},
        {"over the juice tap alone", {470, 80, 100, 120}, {}},
        {"over the berries' corner only", {448, 150, 100, 100}, {}},
        {"over the berries", {384, 4, 320, 218}, {"hint cover"}},
    };
    for (const Case& c : cases) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* cream = picture(*tree, "cream", {320, 112, 56, 48});
        Ovra::Sprite* berries = picture(*tree, "berries", {400, 112, 56, 48});
        picture(*tree, "juice", {480, 104, 48, 80});
        Ovra::Dialog* box = dialog(*tree, "DIALOG_HINT", c.box);
        check.hintSubject = [box, cream](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box ? cream : nullptr;
        };
        check.hintNamed = [box, cream, berries](const Ovra::GameNode& node) {
            return &node == box ? std::vector<const Ovra::GameNode*>{cream, berries}
                                : std::vector<const Ovra::GameNode*>{};
        };
        const std::vector<LayoutProblem> found = check.checkHintCover(*tree);
        EXPECT_EQ(kinds(found), c.kinds) << c.what << "\n" << lines(found);
        if (std::string(c.what) == "over the berries") {
            EXPECT_EQ(found.at(0).text,
                      "hint box: DIALOG_HINT at 384,4 320x218 covers 100% of a thing its text "
                      "names, berries at 400,112 56x48");
        }
    }
}

// The HUD's strip holds the score, its marks and the clock: a hint box reaching into it (past
// the slack of a touching edge) covers them, whatever it hides there; a box hidden, or a dialog
// that is no hint, is not counted.
// The kitchen's other machines are in the player's way too: a box on the cream that hides the
// lower part of the juice tap and the coffee machine hides where the next orders are made,
// while one over a mere edge of them leaves them in sight.
TEST_F(LayoutCheckTest, AHintBoxOverMoreThanATenthOfAnotherMachineCoversIt)
{
    struct Case
    {
        const char* what;
        RectF box;
        bool machinesTold;
        std::vector<std::string> kinds;
    };
    // The subject, the cream at 320,112; the berries it names at 400,112; the juice tap at
    // 480,104 and the coffee machine at 576,104, both 80 high.
    const Case cases[] = {
        {"below the machines", {320, 190, 320, 216}, true, {}},
        {"over their lower parts", {376, 160, 320, 218}, true, {"hint cover", "hint cover"}},
        {"over their bottom edges only", {376, 178, 320, 218}, true, {}},
        {"over their lower parts, the machines not told", {376, 160, 320, 218}, false, {}},
    };
    // A window of the game's size: the box has places by the cream that cover no machine.
    check = LayoutCheck{RectF{0.0f, 0.0f, 1024.0f, 768.0f}};
    for (const Case& c : cases) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* cream = picture(*tree, "cream", {320, 112, 56, 48});
        Ovra::Sprite* berries = picture(*tree, "berries", {400, 112, 56, 48});
        Ovra::Sprite* juice = picture(*tree, "juice", {480, 104, 48, 80});
        Ovra::Sprite* coffee = picture(*tree, "coffee", {576, 104, 48, 80});
        Ovra::Dialog* box = dialog(*tree, "DIALOG_HINT", c.box);
        check.hintSubject = [box, cream](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box ? cream : nullptr;
        };
        check.hintNamed = [box, cream, berries](const Ovra::GameNode& node) {
            return &node == box ? std::vector<const Ovra::GameNode*>{cream, berries}
                                : std::vector<const Ovra::GameNode*>{};
        };
        check.hintMachines = nullptr;
        if (c.machinesTold)
            // Every machine of the room, the subject and the named ones among them.
            check.hintMachines = [box, cream, berries, juice, coffee](const Ovra::GameNode& node) {
                return &node == box ? std::vector<const Ovra::GameNode*>{cream, berries, juice, coffee}
                                    : std::vector<const Ovra::GameNode*>{};
            };
        const std::vector<LayoutProblem> found = check.checkHintCover(*tree);
        EXPECT_EQ(kinds(found), c.kinds) << c.what << "\n" << lines(found);
        if (std::string(c.what) == "over their lower parts") {
            EXPECT_EQ(found.at(0).text, "hint box: DIALOG_HINT at 376,160 320x218 covers 30% of a machine of the "
                                        "room juice at 480,104 48x80 where a place at 0,92 320x218 covered nothing");
        }
    }
}

// A tail points at what stands nearest its tip: one by the oven it explains but inside the
// order balloon of the guest waiting below it, or nearer the cream its text names or another
// machine than the oven, points at that. A person by the tip (the hero at work, a guest
// passing) is not pointed at.
TEST_F(LayoutCheckTest, AHintsTailNearerAnotherThingThanItsSubjectPointsAtThat)
{
    struct Case
    {
        const char* what;
        RectF box;
        Ovra::PointF tail;
        bool orderIsBalloon;
        std::vector<std::string> kinds;
    };
    // The oven at 228,110 (88 x 72); below its left end the order balloon of a guest at the
    // counter, 186,165 (76 x 64); the cream its text names right of it, 330,120; the juice tap
    // left of it, 150,100.
    const Ovra::PointF topLeft{0, 0}, topRight{1, 0};
    const Case cases[] = {
        {"its tail into the order below the oven", {258, 206, 320, 218}, topLeft, true, {"hint aim"}},
        {"its tail on the oven", {270, 180, 320, 218}, topLeft, true, {}},
        {"its tail by the oven, clear of the order", {280, 190, 320, 218}, topLeft, true, {}},
        {"its tail into a person below the oven", {258, 206, 320, 218}, topLeft, false, {}},
        {"its tail nearer the cream", {326, 150, 320, 218}, topLeft, true, {"hint aim"}},
        {"its tail nearer the oven than the cream", {322, 150, 320, 218}, topLeft, true, {}},
        {"its tail nearer the juice tap", {-110, 150, 320, 218}, topRight, true, {"hint aim"}},
        {"its tail nearer the oven than the juice tap", {-104, 150, 320, 218}, topRight, true, {}},
    };
    for (const Case& c : cases) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* oven = picture(*tree, "oven", {228, 110, 88, 72});
        Ovra::Sprite* order = picture(*tree, "order", {186, 165, 76, 64});
        Ovra::Sprite* cream = picture(*tree, "cream", {330, 120, 52, 40});
        Ovra::Sprite* juice = picture(*tree, "juice", {150, 100, 48, 80});
        Ovra::Sprite* guest = picture(*tree, "guest", {200, 230, 40, 80});
        Ovra::Dialog* box = dialog(*tree, "DIALOG_HINT", c.box);
        check.hintSubject = [box, oven](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box ? oven : nullptr;
        };
        check.hintTail = [box, &c](const Ovra::GameNode& node) -> std::optional<Ovra::PointF> {
            return &node == box ? std::optional<Ovra::PointF>(c.tail) : std::nullopt;
        };
        check.hintNeighbours = [box, order, guest](const Ovra::GameNode& node) {
            return &node == box ? std::vector<const Ovra::GameNode*>{guest, order}
                                : std::vector<const Ovra::GameNode*>{};
        };
        check.hintNamed = [box, oven, cream](const Ovra::GameNode& node) {
            return &node == box ? std::vector<const Ovra::GameNode*>{oven, cream}
                                : std::vector<const Ovra::GameNode*>{};
        };
        check.hintMachines = [box, oven, cream, juice](const Ovra::GameNode& node) {
            return &node == box ? std::vector<const Ovra::GameNode*>{oven, cream, juice}
                                : std::vector<const Ovra::GameNode*>{};
        };
        check.balloonOwner = [order, guest, &c](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == order && c.orderIsBalloon ? guest : nullptr;
        };
        const std::vector<LayoutProblem> found = check.checkHintAim(*tree);
        EXPECT_EQ(kinds(found), c.kinds) << c.what << "\n" << lines(found);
        if (std::string(c.what) == "its tail into the order below the oven") {
            EXPECT_EQ(found.at(0).text, "hint box: DIALOG_HINT at 258,206 320x218 points its tail at 258,206, 0 "
                                        "from a balloon order at 186,165 76x64 and 24 from its subject oven at "
                                        "228,110 88x72");
        }
    }
    check.balloonOwner = nullptr;
}

TEST_F(LayoutCheckTest, AHintBoxReachingIntoTheHudStripCoversIt)
{
    struct Case
    {
        const char* what;
        RectF box;
        bool hint;
        bool hidden;
        std::vector<std::string> kinds;
    };
    const RectF strip{0, 0, 1024, 66};
    const Case cases[] = {
        {"below the strip", {384, 80, 320, 218}, true, false, {}},
        {"its top on the strip's edge", {384, 65, 320, 218}, true, false, {}},
        {"its top 3 into the strip", {384, 63, 320, 218}, true, false, {"hint cover"}},
        {"its top 24 into the strip", {384, 42, 320, 218}, true, false, {"hint cover"}},
        {"over the clock", {384, 4, 320, 218}, true, false, {"hint cover"}},
        {"past the window's right end", {900, 30, 320, 218}, true, false, {"hint cover"}},
        {"hidden", {384, 4, 320, 218}, true, true, {}},
        {"the pause menu", {384, 4, 320, 218}, false, false, {}},
    };
    for (const Case& c : cases) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* subject = picture(*tree, "cream", {320, 112, 56, 48});
        Ovra::Dialog* box = dialog(*tree, c.hint ? "DIALOG_HINT" : "ingame_menu", c.box);
        box->setVisible(!c.hidden);
        check.hintSubject = [box, subject, &c](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box && c.hint ? subject : nullptr;
        };
        const std::vector<LayoutProblem> found = check.checkHintOverHud(*tree, strip);
        EXPECT_EQ(kinds(found), c.kinds) << c.what << "\n" << lines(found);
        if (std::string(c.what) == "over the clock") {
            EXPECT_EQ(found.at(0).text,
                      "hint box: DIALOG_HINT at 384,4 320x218 reaches 62 into the HUD strip at "
                      "0,0 1024x66");
        }
        if (std::string(c.what) == "its top 24 into the strip") {
            EXPECT_EQ(found.at(0).text,
                      "hint box: DIALOG_HINT at 384,42 320x218 reaches 24 into the HUD strip at "
                      "0,0 1024x66");
        }
    }
}

// A hint's tail points at what the hint explains, and its box stands by it: a tail pointing at
// the empty floor far above a tray item, or at a machine the box slid to, sends the player's
// eye elsewhere; a tail whose subject has gone points at nothing. A box fading in or out is
// passing, and a dialog that is no hint has no subject.
TEST_F(LayoutCheckTest, AHintsTailPointsAtItsSubjectAndItsBoxStandsByIt)
{
    enum Subject
    {
        Shown,
        Hidden,
        Transparent,
        Gone,
    };
    struct Case
    {
        const char* what;
        RectF box;
        // The tail's tip in fractions of the box, or none.
        std::optional<Ovra::PointF> tail;
        Subject subject;
        float alpha;
        bool hint;
        std::vector<std::string> kinds;
    };
    // The subject: an item of 48 x 48 on the tray at 400,700.
    const Ovra::PointF bottomLeft{0, 1}, bottomRight{1, 1}, topRight{1, 0};
    const Case cases[] = {
        {"its tail just above the item", {404, 474, 320, 220}, bottomLeft, Shown, 1, true, {}},
        {"its tail 20 beside the item", {468, 474, 320, 220}, bottomLeft, Shown, 1, true, {}},
        {"its box by the item, its tail 30 right of it", {158, 474, 320, 220}, bottomRight, Shown, 1, true,
         {"hint aim"}},
        {"its tail at the floor 490 above", {404, 4, 320, 206}, bottomLeft, Shown, 1, true, {"hint aim"}},
        {"its box on the item, its tail away", {100, 480, 320, 220}, topRight, Shown, 1, true, {"hint aim"}},
        {"no tail, beside the item", {448, 600, 320, 100}, std::nullopt, Shown, 1, true, {}},
        {"no tail, 20 beside the item", {468, 600, 320, 100}, std::nullopt, Shown, 1, true, {}},
        {"no tail, 30 beside the item", {478, 600, 320, 100}, std::nullopt, Shown, 1, true, {"hint aim"}},
        {"no tail, across the room", {352, 274, 320, 220}, std::nullopt, Shown, 1, true, {"hint aim"}},
        {"its subject hidden", {404, 474, 320, 220}, bottomLeft, Hidden, 1, true, {"hint aim"}},
        {"its subject transparent", {404, 474, 320, 220}, bottomLeft, Transparent, 1, true, {"hint aim"}},
        {"its subject gone", {404, 474, 320, 220}, bottomLeft, Gone, 1, true, {"hint aim"}},
        {"its subject gone, no tail", {352, 274, 320, 220}, std::nullopt, Gone, 1, true, {}},
        {"fading out far away", {404, 4, 320, 206}, bottomLeft, Shown, 0.5f, true, {}},
        {"the pause menu", {352, 274, 320, 220}, std::nullopt, Shown, 1, false, {}},
    };
    for (const Case& c : cases) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* item = picture(*tree, "item", {400, 700, 48, 48});
        item->setVisible(c.subject != Hidden);
        item->setAlpha(c.subject == Transparent ? 0.0f : 1.0f);
        Ovra::Dialog* box = dialog(*tree, c.hint ? "DIALOG_HINT" : "ingame_menu", c.box);
        box->setAlpha(c.alpha);
        const Ovra::GameNode* subject = c.hint && c.subject != Gone ? item : nullptr;
        check.hintSubject = [box, subject](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box ? subject : nullptr;
        };
        check.hintTail = [box, &c](const Ovra::GameNode& node) -> std::optional<Ovra::PointF> {
            return &node == box && c.hint ? c.tail : std::nullopt;
        };
        const std::vector<LayoutProblem> found = check.checkHintAim(*tree);
        EXPECT_EQ(kinds(found), c.kinds) << c.what << "\n" << lines(found);
        const std::string what = c.what;
        if (what == "its tail at the floor 490 above" && !found.empty()) {
            EXPECT_EQ(found.at(0).text,
                      "hint box: DIALOG_HINT at 404,4 320x206 points its tail at 404,210, 490 "
                      "from its subject item at 400,700 48x48");
        }
        if (what == "no tail, across the room" && !found.empty()) {
            EXPECT_EQ(
                found.at(0).text,
                "hint box: DIALOG_HINT at 352,274 320x220 stands 206 from its subject item at 400,700 48x48");
        }
        if (what == "its subject hidden" && !found.empty()) {
            EXPECT_EQ(found.at(0).text,
                      "hint box: DIALOG_HINT at 404,474 320x220 points its tail at nothing: its "
                      "subject item is out of sight");
        }
    }
    // A balloon over the subject (a guest's order, a dirty table's sign) is the subject too: a
    // tail may point at it.
    for (const bool withBalloon : {true, false}) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* table = picture(*tree, "table", {800, 440, 128, 72});
        Ovra::Sprite* sign = picture(*tree, "sign", {852, 400, 24, 40});
        Ovra::Dialog* box = dialog(*tree, "DIALOG_HINT", {564, 174, 320, 218});
        check.hintSubject = [box, table](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            return &node == box ? table : nullptr;
        };
        check.hintTail = [box](const Ovra::GameNode& node) -> std::optional<Ovra::PointF> {
            return &node == box ? std::optional<Ovra::PointF>(Ovra::PointF{1, 1}) : std::nullopt;
        };
        check.hintSubjectBalloons = [box, sign, withBalloon](const Ovra::GameNode& node) {
            return &node == box && withBalloon ? std::vector<const Ovra::GameNode*>{sign}
                                               : std::vector<const Ovra::GameNode*>{};
        };
        EXPECT_EQ(kinds(check.checkHintAim(*tree)),
                  withBalloon ? std::vector<std::string>{} : std::vector<std::string>{"hint aim"})
            << (withBalloon ? "at the sign over the table" : "48 above the table");
    }
}

// Balloons speak for their owner one at a time: a thought left over the order that followed
// it is two at once; one popping in or out (smaller than its full size) for a moment, faded out
// or hidden is passing, one held small for over a second is in sight. A balloon's frame shows the icons inside it: a frame with none drawn is empty.
TEST_F(LayoutCheckTest, AnOwnerShowsOneBalloonAtATimeAndNoFrameIsShownEmpty)
{
    struct Case
    {
        const char* what;
        // The thought's scale and alpha, and whether the order's frame keeps its icon.
        float thoughtScale;
        float thoughtAlpha;
        bool thoughtOfOther;
        bool icon;
        std::vector<std::string> kinds;
        // How long the thought and the order have stood below their full size.
        float thoughtSmallMs = 0.0f;
        float orderScale = 1.0f;
        float orderSmallMs = 0.0f;
    };
    const Case cases[] = {
        {"the order alone", 0.0f, 1.0f, false, true, {}},
        {"a thought over the order", 1.0f, 1.0f, false, true, {"balloon"}},
        {"the thought popping out", 0.5f, 1.0f, false, true, {}},
        {"the thought faded out", 1.0f, 0.0f, false, true, {}},
        {"another guest's thought", 1.0f, 1.0f, true, true, {}},
        {"an empty frame", 0.0f, 1.0f, false, false, {"balloon"}},
        // A pop stopped halfway: the thought stays in sight over the order at half its size.
        {"the thought held halfway out", 0.5f, 1.0f, false, true, {"balloon"}, 1500.0f},
        {"the thought a moment into its pop", 0.5f, 1.0f, false, true, {}, 300.0f},
        // A frame left behind shrunk, its icons gone.
        {"an empty frame held small", 0.0f, 1.0f, false, false, {"balloon"}, 0.0f, 0.4f, 1500.0f},
        {"an empty frame popping out", 0.0f, 1.0f, false, false, {}, 0.0f, 0.4f, 300.0f},
    };
    for (const Case& c : cases) {
        SmartPtr<Ovra::GameNode> tree(new Ovra::GameNode("tree"));
        Ovra::Sprite* guest = picture(*tree, "guest", {100, 150, 40, 80});
        Ovra::Sprite* other = picture(*tree, "other", {200, 150, 40, 80});
        // The order's frame is drawn by a painter: its box counts, not a picture of its own.
        auto* order = new Ovra::Sprite(90, 100, 60, 40);
        order->setName("order");
        order->setScale(c.orderScale);
        tree->addChild(SmartPtr<Ovra::GameNode>(order));
        if (c.icon)
            picture(*order, "icon", {10, 5, 30, 30});
        Ovra::Sprite* thought = picture(*tree, "thought", {100, 96, 40, 40});
        thought->setScale(c.thoughtScale);
        thought->setAlpha(c.thoughtAlpha);
        thought->setVisible(c.thoughtScale > 0.0f);
        check.balloonOwner = [&](const Ovra::GameNode& node) -> const Ovra::GameNode* {
            if (&node == order)
                return guest;
            if (&node == thought)
                return c.thoughtOfOther ? other : guest;
            return nullptr;
        };
        check.isBalloonFrame = [order](const Ovra::GameNode& node) { return &node == order; };
        check.balloonSmallMs = [&](const Ovra::GameNode& node) {
            return &node == thought ? c.thoughtSmallMs : &node == order ? c.orderSmallMs : 0.0f;
        };
        const std::vector<LayoutProblem> found = check.checkBalloons(*tree);
        EXPECT_EQ(kinds(found), c.kinds) << c.what << "\n" << lines(found);
    }
    check.balloonOwner = nullptr;
    check.balloonSmallMs = nullptr;
    EXPECT_TRUE(check.checkBalloons(*root).empty());
}

class LayoutHudTest : public LayoutCheckTest
{
protected:
    void SetUp() override
    {
        game = new Ovra::GameNode("game layer");
        gui = new Ovra::GameNode("gui layer");
        balloons = new Ovra::GameNode("balloon layer");
        for (Ovra::GameNode* layer : {game, gui, balloons})
            root->addChild(SmartPtr<Ovra::GameNode>(layer));
        hud = new Ovra::GameNode("HUD");
        gui->addChild(SmartPtr<Ovra::GameNode>(hud));
        picture(*hud, "SCORE_BAR", RectF{20, 10, 150, 30});
        picture(*hud, "CLOCK", RectF{200, 8, 40, 44});
        picture(*hud, "TRAY", RectF{150, 260, 100, 40});
    }
    std::vector<LayoutProblem> covers()
    {
        return check.checkHudCover(*root, *hud, check.hudStrip(*hud), {game, balloons});
    }

    Ovra::GameNode* game = nullptr;
    Ovra::GameNode* gui = nullptr;
    Ovra::GameNode* balloons = nullptr;
    Ovra::GameNode* hud = nullptr;
};

TEST_F(LayoutHudTest, TheStripRunsAcrossTheWindowDownToItsLowestTopPart)
{
    EXPECT_EQ(LayoutCheck::describe(check.hudStrip(*hud)), "0,0 400x52");
}

TEST_F(LayoutHudTest, OnlyRoomPicturesDrawnAfterTheHudAndReachingIntoItsStripCover)
{
    struct Case
    {
        const char* what;
        bool balloonLayer;
        RectF rect;
        int covers;
    };
    const Case cases[] = {
        {"the hero under the strip, drawn before the HUD", false, RectF{100, 20, 40, 80}, 0},
        {"a balloon reaching into the strip", true, RectF{190, 30, 80, 40}, 1},
        {"a balloon just below the strip", true, RectF{190, 53, 80, 40}, 0},
        {"a balloon over the tray, far from the strip", true, RectF{160, 240, 80, 40}, 0},
    };
    for (const Case& c : cases) {
        Ovra::Sprite* sprite = picture(c.balloonLayer ? *balloons : *game, c.what, c.rect);
        const std::vector<LayoutProblem> problems = covers();
        EXPECT_EQ(problems.size(), size_t(c.covers)) << c.what << "\n" << lines(problems);
        for (const LayoutProblem& problem : problems)
            EXPECT_EQ(problem.kind, LayoutProblem::HudCover) << c.what;
        sprite->setObsolete(true);
    }
    // Not the room's: a dialog over everything is no cover.
    root->addChild(SmartPtr<Ovra::GameNode>(new Ovra::GameNode("top layer")));
    picture(*root->getLastChild(), "menu", RectF{100, 0, 200, 200});
    EXPECT_EQ(lines(covers()), "");

    picture(*balloons, "balloon", RectF{190, 30, 80, 40});
    const std::vector<LayoutProblem> problems = covers();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text,
              "hud cover: balloon layer/balloon at 190,30 80x40 is drawn over the HUD strip 0,0 400x52");
}

// The strip runs 0..52 (the bar at 20,10 150x30, the clock at 200,8 40x44); its texts must be
// 12 high, 2 inside the strip and clear of the bar and the clock.
TEST_F(LayoutHudTest, AHudTextIsReadableInsideTheStripAndClearOfTheMarks)
{
    struct Case
    {
        const char* what;
        float x, y, scale;
        bool onPlate;
        int problems;
    };
    const Case cases[] = {
        {"a figure clear of every mark", 260, 20, 1.0f, false, 0},
        {"a figure over the bar's mark", 110, 2, 1.0f, false, 1},
        {"a figure over the clock", 190, 30, 1.0f, false, 1},
        {"a figure cut by the window's top", 260, -3, 1.0f, false, 1},
        {"a figure past the strip's bottom", 260, 45, 1.0f, false, 1},
        {"a figure too small", 260, 20, 0.5f, false, 1},
        {"a small figure over a mark", 110, 8, 0.5f, false, 2},
        {"a caption on its own plate", 5, 5, 1.0f, true, 0},
        {"a text of the tray, far below the strip", 160, 270, 0.5f, false, 0},
    };
    for (const Case& c : cases) {
        Ovra::GameNode* parent = hud;
        if (c.onPlate)
            parent = picture(*hud, "plate", RectF{300, 6, 60, 30});
        Ovra::Label* text = label(*parent, c.x, c.y, "150");
        text->setScale(c.scale);
        const std::vector<LayoutProblem> problems = check.checkHudTexts(*hud, check.hudStrip(*hud), 12.0f, 2.0f);
        EXPECT_EQ(problems.size(), size_t(c.problems)) << c.what << "\n" << lines(problems);
        for (const LayoutProblem& problem : problems)
            EXPECT_EQ(problem.kind, LayoutProblem::HudText) << c.what;
        (c.onPlate ? static_cast<Ovra::GameNode*>(parent) : text)->setObsolete(true);
    }
    // A floater popping over a mark (unnamed, small as it grows) is no text of the HUD's layout.
    Ovra::Label* floater = label(*hud, 110, 8, "Target!");
    floater->setName("");
    floater->setScale(0.3f);
    EXPECT_EQ(lines(check.checkHudTexts(*hud, check.hudStrip(*hud), 12.0f, 2.0f)), "");
    floater->setObsolete(true);

    label(*hud, 110, 2, "150");
    const std::vector<LayoutProblem> problems = check.checkHudTexts(*hud, check.hudStrip(*hud), 12.0f, 2.0f);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "hud text: \"150\" (gui layer/HUD/150) at 110,2 30x12 is drawn over gui layer/HUD/SCORE_BAR at 20,10 150x30");
}

// A floater of the HUD grown to its full size lingers: over the bar, over the mark it came from
// or over the clock it hides them; under the strip it is clear. Popping in, it passes over.
TEST_F(LayoutHudTest, AGrownFloaterOfTheHudStandsClearOfItsMarks)
{
    Ovra::Sprite* mark = picture(*hud, "MARK", RectF{300, 14, 20, 20});
    struct Case
    {
        const char* what;
        bool onMark;
        float x, y, scale;
        int problems;
    };
    const Case cases[] = {
        {"over the bar", false, 40, 30, 1.0f, 1},
        {"over its own mark only", true, 0, 4, 1.0f, 1},
        {"over the bar and the clock", false, 160, 20, 1.0f, 2},
        {"under the strip", true, -20, 50, 1.0f, 0},
        {"over the bar while it pops in", false, 40, 30, 0.6f, 0},
    };
    for (const Case& c : cases) {
        Ovra::Label* floater = label(c.onMark ? *mark : *hud, c.x, c.y, "Target!");
        floater->setName("");
        floater->setScale(c.scale);
        const std::vector<LayoutProblem> problems = check.checkHudTexts(*hud, check.hudStrip(*hud), 12.0f, 2.0f);
        EXPECT_EQ(problems.size(), size_t(c.problems)) << c.what << "\n" << lines(problems);
        for (const LayoutProblem& problem : problems)
            EXPECT_EQ(problem.kind, LayoutProblem::HudText) << c.what;
        // A floater is no part of the strip: one under it does not draw the strip down.
        EXPECT_EQ(LayoutCheck::describe(check.hudStrip(*hud)), "0,0 400x52") << c.what;
        floater->setObsolete(true);
    }
    Ovra::Label* floater = label(*mark, 0, 4, "Target!");
    floater->setName("");
    const std::vector<LayoutProblem> problems = check.checkHudTexts(*hud, check.hudStrip(*hud), 12.0f, 2.0f);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "hud floater: \"Target!\" (gui layer/HUD/MARK/(unnamed)) at 300,18 70x12 is "
                                "drawn over gui layer/HUD/MARK at 300,14 20x20");
}

// A part of the HUD hanging above the window's top edge (a call-out over a part at the top)
// is not seen: the check names it, and passes it once it hangs below.
TEST_F(LayoutHudTest, AHudPictureAboveTheWindowIsNamed)
{
    Ovra::Sprite* callOut = picture(*hud, "CALLOUT", RectF{200, -28, 48, 32});
    const std::vector<LayoutProblem> problems = check.checkHudTexts(*hud, check.hudStrip(*hud), 12.0f, 2.0f);
    ASSERT_EQ(problems.size(), 1u) << lines(problems);
    EXPECT_EQ(problems[0].text, "hud picture: gui layer/HUD/CALLOUT at 200,-28 48x32 reaches past the window (top 28)");
    callOut->setY(44.0f);
    EXPECT_EQ(lines(check.checkHudTexts(*hud, check.hudStrip(*hud), 12.0f, 2.0f)), "");
}

} // namespace
} // namespace Cuv
