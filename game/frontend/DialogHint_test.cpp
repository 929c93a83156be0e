// The hint dialog on a fixture blueprint: placement and corner images, the text and button
// sizes, the input rules with synthetic mouse messages, the close cursor, the pause it holds
// (also when removed twice), the close sound and the scripts' "onHintClosed".
#include "frontend/DialogHint.h"

#include "input/InputMessages.h"
#include "kitchen/IngredientButton.h"
#include "level/Event.h"
#include "scene/AbstractPainter.h"
#include "testing/HintTesting.h"
#include "testing/LayoutCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

class DialogHintTest : public Testing::HintFixture
{
protected:
    DialogHintTest() : HintFixture(OVRA_TESTDATA_DIR) {}

    void TearDown() override
    {
        hint.reset();
        subject.reset();
        HintFixture::TearDown();
    }
    // A hint dialog made from the blueprint, not opened.
    DialogHint* make()
    {
        hint = SmartPtr<DialogHint>(dynamic_cast<DialogHint*>(scene->createDialog("hint")));
        return hint.get();
    }
    // Made, with a subject of 100 x 50 at (500, 400) in the scene, hanging from the subject's
    // bottom left corner, and opened.
    DialogHint* show(unsigned flags = HintManager::DefaultFlags)
    {
        make();
        subject = SmartPtr<Ovra::Sprite>(new Ovra::Sprite());
        subject->setLocation(500, 400);
        subject->setWidth(100);
        subject->setHeight(50);
        scene->addChild(SmartPtr<Ovra::GameNode>(subject.get()));
        hint->setSubject(subject.get());
        hint->setHintId("Tables");
        hint->setFlags(flags);
        hint->placeAt(500, 450, DialogHint::TipTopLeft);
        scene->openDialog(SmartPtr<Ovra::Dialog>(hint.get()));
        return hint.get();
    }
    bool listed(Ovra::Dialog* dialog) const
    {
        for (const auto& each : scene->getDialogs())
            if (each.get() == dialog)
                return true;
        return false;
    }
    static Ovra::MouseMessageData at(float x, float y) { return Ovra::MouseMessageData(x, y, 1, false); }
    // A tail pointing at a rectangle stands at most this far from it (8 past each edge).
    static constexpr float kTailNear = 12.0f;
    // How far the tip of the box's tail stands from the rectangle; a large number without a tail.
    float tailGap(const Ovra::RectF& rect) const
    {
        const std::optional<Ovra::PointF> corner = hint->getTailCorner();
        if (!corner)
            return 1e9f;
        const float x = hint->getX() + corner->x * hint->getWidth();
        const float y = hint->getY() + corner->y * hint->getHeight();
        return std::hypot(std::max({0.0f, rect.minX() - x, x - rect.maxX()}),
                          std::max({0.0f, rect.minY() - y, y - rect.maxY()}));
    }

    SmartPtr<DialogHint> hint;
    SmartPtr<Ovra::Sprite> subject;
};

TEST_F(DialogHintTest, SetupFindsItsPartsAndSwitchesSoundAndDarkeningOff)
{
    ASSERT_TRUE(make());
    EXPECT_TRUE(hint->getHeaderLabel());
    EXPECT_TRUE(hint->getTextLabel());
    EXPECT_TRUE(hint->getOkButton());
    EXPECT_FALSE(hint->playShowHideSound);
    EXPECT_FALSE(hint->doDarkenBackground);
    EXPECT_EQ(hint->getFlags(), 0x13Fu);
    EXPECT_EQ(hint->getName(), "DIALOG_HINT");
}

TEST_F(DialogHintTest, PlacementPutsTheArrowCornerAtThePointWhenTheDialogFits)
{
    struct Case
    {
        float x, y;
        int tip;
        float width;
        bool centred;
        float left, top;
        int slot;
        const char* image;
    };
    const Case cases[] = {
        {0, 0, DialogHint::TipAuto, 200, true, 0, 0, -1, nullptr},
        {10, 0, DialogHint::TipAuto, 200, false, 10, 0, 0, "BORDER_HINT_TOP_LEFT_ARROW"},
        {800, 600, DialogHint::TipAuto, 200, false, 600, 500, 8, "BORDER_HINT_BOT_RIGHT_ARROW"},
        {800, 100, DialogHint::TipAuto, 200, false, 600, 100, 2, "BORDER_HINT_TOP_RIGHT_ARROW"},
        {100, 600, DialogHint::TipTop, 200, false, 100, 600, 0, "BORDER_HINT_TOP_LEFT_ARROW"},
        {100, 100, DialogHint::TipBottomLeft, 200, false, 100, 0, 6, "BORDER_HINT_BOT_LEFT_ARROW"},
        {100, 5, DialogHint::TipBottomLeft, 200, true, 0, 0, -1, nullptr},
        {200, 300, DialogHint::TipTopRight, 300, true, 0, 0, -1, nullptr},
        {500, 300, DialogHint::TipNone, 200, true, 0, 0, -1, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(make());
        hint->setWidth(c.width);
        hint->placeAt(c.x, c.y, c.tip);
        EXPECT_EQ(hint->isAutoCenter(), c.centred) << c.x << "," << c.y << " tip " << c.tip;
        const Ovra::OvVector<Ovra::utf8string>& names = hint->getPainter()->getImageNames();
        if (!c.centred) {
            EXPECT_FLOAT_EQ(hint->getX(), c.left) << c.x << "," << c.y;
            EXPECT_FLOAT_EQ(hint->getY(), c.top) << c.x << "," << c.y;
            EXPECT_EQ(names[c.slot], c.image);
            EXPECT_FALSE(hint->getPainter()->imagesLoaded());
        } else {
            EXPECT_EQ(names[0], "corner") << "the blueprint's frame stays";
            EXPECT_EQ(names[8], "corner");
        }
        scene->removeAllDialogs();
    }
}

// A level whose HUD is given by the test.
class HudLevel : public Testing::TestLevel
{
public:
    void setHud(Ovra::Sprite* hud) { m_hud = Ovra::SmartPtr<Ovra::Sprite>(hud); }
};

// A box about a thing of the room leaves the HUD's strip (the score, its marks, the clock) and
// the other things its text names in sight: the level's "thingsNamedByHint" lists those. It
// hangs from its point as long as that hides neither, else turns or moves its tail along its
// subject away from them; its tail stays on or by the subject.
TEST_F(DialogHintTest, ABoxLeavesTheHudAndTheThingsItsTextNamesInSight)
{
    struct Case
    {
        const char* what;
        float x, y;
        float creamY;
        bool hud;
        bool named;
        float left, top;
    };
    // The box is 200 x 100; the HUD's strip 66 high; the subject, a bowl of cream of 60 x 50 at
    // 300,100 (or just below the strip), and the berries the text names beside it at 400,200.
    const Case cases[] = {
        {"below the subject", 330, 156, 100, false, false, 330, 156},
        {"over the berries: turned to hang left of its point", 330, 156, 100, false, true, 130, 156},
        {"by the HUD, with none", 368, 60, 68, false, false, 368, 60},
        {"over the HUD: moved down the subject below it", 368, 60, 68, true, false, 368, 68},
        {"pointing far below the subject: at its nearest edge", 380, 400, 100, false, false, 368, 58},
    };
    for (const Case& c : cases) {
        dropLevel();
        auto* made = new HudLevel();
        level = Ovra::SmartPtr<Testing::TestLevel>(made);
        auto* hud = new Ovra::Sprite(0, 0, 0, 0);
        hud->addChild(Ovra::SmartPtr<Ovra::GameNode>(new Ovra::Sprite(0, 0, 1024, 66)));
        if (c.hud)
            made->setHud(hud);
        else
            delete hud;
        auto* cream = new Ovra::Sprite(300, c.creamY, 60, 50);
        auto* berries = new Ovra::Sprite(400, 200, 60, 50);
        scene->addChild(Ovra::SmartPtr<Ovra::GameNode>(cream));
        scene->addChild(Ovra::SmartPtr<Ovra::GameNode>(berries));
        m_state->getGlobal("berries") = berries->getLuaObject();
        m_state->getGlobal("lvl") = level->getLuaObject();
        run(c.named ? "function lvl:thingsNamedByHint(id) return id == 'TOPPING' and { berries } or nil end"
                    : "lvl.thingsNamedByHint = nil");
        ASSERT_TRUE(make());
        hint->setWidth(200);
        hint->setHintId("TOPPING");
        hint->setSubject(cream);
        hint->placeAt(c.x, c.y, DialogHint::TipAuto);
        EXPECT_FALSE(hint->isAutoCenter()) << c.what;
        EXPECT_FLOAT_EQ(hint->getHeight(), 100.0f);
        EXPECT_FLOAT_EQ(hint->getX(), c.left) << c.what;
        EXPECT_FLOAT_EQ(hint->getY(), c.top) << c.what;
        run("berries = nil; lvl.thingsNamedByHint = nil");
        scene->removeAllDialogs();
        // Out of sight, they stand in no later case's way.
        cream->setVisible(false);
        berries->setVisible(false);
    }
}

// Where every place by its subject hides something the box leaves in sight (the machines its
// text names stand all around it), the box stays by its subject and hides the least: a box
// that slid across the room to a clear place would point its tail at the floor, or at another
// machine. Its tail is the corner whose picture is the arrow.
TEST_F(DialogHintTest, ABoxHemmedInByWhatItLeavesInSightKeepsItsTailOnItsSubject)
{
    makeLevel();
    auto* subject = new Ovra::Sprite(500, 300, 60, 50);
    scene->addChild(Ovra::SmartPtr<Ovra::GameNode>(subject));
    // Four machines around it, each wider than the box's reach past the subject.
    const Ovra::RectF around[] = {
        {250, 230, 240, 200}, {570, 230, 240, 200}, {380, 100, 300, 190}, {380, 360, 300, 190}};
    run("lvl.around = {}; function lvl:thingsNamedByHint(id) return self.around end");
    for (const Ovra::RectF& rect : around) {
        auto* machine = new Ovra::Sprite(rect.x, rect.y, rect.width, rect.height);
        scene->addChild(Ovra::SmartPtr<Ovra::GameNode>(machine));
        m_state->getGlobal("machine") = machine->getLuaObject();
        run("table.insert(lvl.around, machine); machine = nil");
    }
    ASSERT_TRUE(make());
    hint->setWidth(200);
    hint->setHintId("TOPPING");
    hint->setSubject(subject);
    hint->placeAt(530, 358, DialogHint::TipAuto);
    ASSERT_FALSE(hint->isAutoCenter());
    ASSERT_TRUE(hint->getTailCorner()) << "the frame shows a tail";
    EXPECT_LE(tailGap({500, 300, 60, 50}), kTailNear) << "the box at " << hint->getX() << "," << hint->getY();
    run("lvl.around = nil; lvl.thingsNamedByHint = nil");
}

// A fixture kitchen in the level's game layer below a HUD strip 66 high, as the game's: the
// machines named there, and a guest whose order balloon stands where the test puts it.
class HintKitchenTest : public DialogHintTest
{
protected:
    void SetUp() override
    {
        DialogHintTest::SetUp();
        IngredientButton::registerLuaClass(m_state.get());
        auto* made = new HudLevel();
        level = SmartPtr<Testing::TestLevel>(made);
        m_state->getGlobal("lvl") = level->getLuaObject();
        auto* hud = new Ovra::Sprite(0, 0, 0, 0);
        hud->addChild(SmartPtr<Ovra::GameNode>(new Ovra::Sprite(0, 0, 1024, 66)));
        made->setHud(hud);
        room = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(room);
        scene->addChild(SmartPtr<Ovra::GameNode>(room.get()));
    }
    void TearDown() override
    {
        run("lvl.thingsNamedByHint = nil; named = nil");
        room = nullptr;
        DialogHintTest::TearDown();
    }
    IngredientButton* machine(const char* name, const Ovra::RectF& at)
    {
        auto* made = new IngredientButton();
        made->setName(name);
        made->setLocation(at.x, at.y);
        made->setSize(at.width, at.height);
        room->addChild(SmartPtr<Ovra::GameNode>(made));
        return made;
    }
    // A guest in the room with her order balloon over her.
    SmartPtr<SpriteExt> guestWithOrder(const Ovra::RectF& at, const Ovra::RectF& orderAt)
    {
        SmartPtr<SpriteExt> guest(new SpriteExt(at.x, at.y));
        guest->setSize(at.width, at.height);
        room->addChild(SmartPtr<Ovra::GameNode>(guest.get()));
        SmartPtr<SpriteExt> order(new SpriteExt());
        guest->setOverhead(order, scene, Ovra::utf8string(), SpriteExt::PopNever);
        order->setLocation(orderAt.x, orderAt.y);
        order->setSize(orderAt.width, orderAt.height);
        return guest;
    }
    // The level's list of the things a hint's text names.
    void name(const std::vector<Ovra::GameNode*>& things)
    {
        run("named = {}; function lvl:thingsNamedByHint(id) return named end");
        for (Ovra::GameNode* thing : things) {
            m_state->getGlobal("thing") = thing->getLuaObject();
            run("table.insert(named, thing); thing = nil");
        }
    }
    // A box of 320 x 100 about the subject, asked for below it as the kitchen's machines are.
    void open(Ovra::Sprite* about, float x, float y)
    {
        ASSERT_TRUE(make());
        hint->setWidth(320);
        hint->setHintId("TIP");
        hint->setSubject(about);
        hint->placeAt(x, y, DialogHint::TipAuto);
        ASSERT_FALSE(hint->isAutoCenter());
    }
    // The share of the rectangle the box hides.
    float hiddenShare(const Ovra::RectF& rect) const
    {
        const float w = std::min(hint->getX() + hint->getWidth(), rect.maxX()) - std::max(hint->getX(), rect.minX());
        const float h = std::min(hint->getY() + hint->getHeight(), rect.maxY()) - std::max(hint->getY(), rect.minY());
        return w > 0.0f && h > 0.0f ? w * h / (rect.width * rect.height) : 0.0f;
    }

    SmartPtr<SpriteExt> room;
};

// The oven's tip opens while a guest waits at the counter below the oven's left end, her order
// over her: the box leaves the order in sight and its tail points at the oven, not into the
// order's balloon beside it, which would take the tail's tip for its own.
TEST_F(HintKitchenTest, TheTailPointsAtItsSubjectRatherThanIntoABalloonBesideIt)
{
    const Ovra::RectF ovenAt{224, 104, 96, 80}, orderAt{188, 180, 72, 62};
    IngredientButton* oven = machine("oven", ovenAt);
    const SmartPtr<SpriteExt> guest = guestWithOrder({200, 250, 40, 80}, orderAt);
    open(oven, 224, 214);
    EXPECT_LE(tailGap(ovenAt), kTailNear) << "the box at " << hint->getX() << "," << hint->getY();
    EXPECT_GT(tailGap(orderAt), tailGap(ovenAt) + 1.5f) << "the box at " << hint->getX() << "," << hint->getY();
    EXPECT_LE(hiddenShare(orderAt), 0.1f);
    guest->removeOverhead(false);
}

// A tip on the oven placed by a guest across the room (the hint manager's target), her order
// over her: the box takes her and her order for what it stands by, so its tail points into her
// order when that is nearer the point asked for, as for a guest who is the hint's subject. Judged
// from the oven, her order would be another guest's balloon to keep the tail off.
TEST_F(HintKitchenTest, ABoxPlacedByAGuestPointsIntoHerOrderAsIntoHer)
{
    const Ovra::RectF guestAt{600, 400, 40, 80}, orderAt{584, 300, 72, 62};
    IngredientButton* oven = machine("oven", {224, 104, 96, 80});
    const SmartPtr<SpriteExt> guest = guestWithOrder(guestAt, orderAt);
    // Asked for left of her order: 40 left of her and 70 above her.
    hint = SmartPtr<DialogHint>(dynamic_cast<DialogHint*>(hints->openHint(
        "Tables", {-40, -70}, oven, guest.get(), HintManager::DefaultFlags, DialogHint::TipAuto, "hint", false)));
    ASSERT_TRUE(hint);
    EXPECT_LE(tailGap(orderAt), kTailNear) << "the box at " << hint->getX() << "," << hint->getY();
    EXPECT_GT(tailGap(guestAt), kTailNear) << "the box at " << hint->getX() << "," << hint->getY();
    guest->removeOverhead(false);
}

// A tip on the cream names the oven and the berries beside it; the juice tap and the coffee
// machine stand taller along the same wall. Wherever a tail by the bowl puts the box, it hides
// the lower part of one of them: the tail stands a little further below the bowl instead, and
// the box leaves every machine in sight.
TEST_F(HintKitchenTest, ABoxOnABowlLeavesTheTallerMachinesBesideItInSight)
{
    const Ovra::RectF creamAt{320, 112, 56, 48};
    const Ovra::RectF others[] = {{224, 104, 96, 80}, {400, 112, 56, 48}, {480, 104, 64, 80}, {576, 104, 64, 80}};
    IngredientButton* cream = machine("cream", creamAt);
    IngredientButton* oven = machine("oven", others[0]);
    IngredientButton* berries = machine("berries", others[1]);
    machine("juice", others[2]);
    machine("coffee", others[3]);
    name({oven, cream, berries});
    open(cream, 320, 222);
    // Within the layout check's reach of the bowl, and nearer it than any other machine.
    EXPECT_LE(tailGap(creamAt), 20.0f) << "the box at " << hint->getX() << "," << hint->getY();
    for (const Ovra::RectF& other : others) {
        EXPECT_LE(hiddenShare(other), 0.1f) << LayoutCheck::describe(other) << ": the box at " << hint->getX()
                                            << "," << hint->getY();
        EXPECT_GT(tailGap(other), tailGap(creamAt)) << LayoutCheck::describe(other) << ": the box at " << hint->getX() << "," << hint->getY();
    }
}

// A box may open on the frame its room changes (the guests getting up from the table it is
// about, its sign popping in): while it fades in it places itself anew, its tail on its subject
// as it now stands; faded in, it stays where the player reads it. One tail at a time.
TEST_F(DialogHintTest, WhileItFadesInTheBoxKeepsItsTailOnItsSubjectThenStays)
{
    run("DIALOG_FADE_TIME = 200");
    make();
    subject = SmartPtr<Ovra::Sprite>(new Ovra::Sprite(500, 400, 100, 50));
    scene->addChild(SmartPtr<Ovra::GameNode>(subject.get()));
    hint->setSubject(subject.get());
    hint->setHintId("Tables");
    hint->placeAt(500, 450, DialogHint::TipAuto);
    scene->openDialog(SmartPtr<Ovra::Dialog>(hint.get()));
    EXPECT_LE(tailGap({500, 400, 100, 50}), kTailNear);
    EXPECT_EQ(hint->getTailCorner()->x, 0.0f) << "hanging right of its tail";
    // Into the lower right corner of the window: the box turns to hang left of its tail.
    subject->setLocation(850, 650);
    m_runner->frames(2);
    ASSERT_LT(hint->getAlpha(), 1.0f) << "still fading in";
    EXPECT_LE(tailGap({850, 650, 100, 50}), kTailNear)
        << "the box at " << hint->getX() << "," << hint->getY();
    m_runner->frames(30);
    ASSERT_FLOAT_EQ(hint->getAlpha(), 1.0f);
    const float left = hint->getX(), top = hint->getY();
    subject->setLocation(500, 400);
    m_runner->frames(5);
    EXPECT_FLOAT_EQ(hint->getX(), left);
    EXPECT_FLOAT_EQ(hint->getY(), top);
    int arrows = 0;
    for (const Ovra::utf8string& name : hint->getPainter()->getImageNames())
        arrows += name.bytes().find("_ARROW") != std::string::npos ? 1 : 0;
    EXPECT_EQ(arrows, 1) << "one corner shows the tail";
    run("DIALOG_FADE_TIME = nil");
}

// A subject with a balloon over it (a guest and her order) is both: the tail points at whichever
// of the two is nearer the point asked for, not at the other one across the balloon's gap. So it
// does for a tip whose text speaks of her: the level names her and her balloon, which stays hers.
TEST_F(DialogHintTest, TheTailAimsAtTheNearerOfTheSubjectAndTheBalloonOverIt)
{
    struct Case
    {
        const char* what;
        float x, y;
        bool atBalloon;
        bool named;
    };
    // The guest is 100 x 50 at 500,400, her balloon 40 x 40 at 520,330, 30 above her.
    const Ovra::RectF guestAt{500, 400, 100, 50}, balloonAt{520, 330, 40, 40};
    const Case cases[] = {
        {"left of the balloon", 440, 330, true, false},
        {"left of the guest", 440, 430, false, false},
        {"left of the balloon, both named", 440, 330, true, true},
        {"left of the guest, both named", 440, 430, false, true},
    };
    makeLevel();
    for (const Case& c : cases) {
        SmartPtr<SpriteExt> guest(new SpriteExt(guestAt.x, guestAt.y));
        guest->setSize(guestAt.width, guestAt.height);
        scene->addChild(SmartPtr<Ovra::GameNode>(guest.get()));
        SmartPtr<SpriteExt> balloon(new SpriteExt());
        guest->setOverhead(balloon, scene, Ovra::utf8string(), SpriteExt::PopNever);
        balloon->setLocation(balloonAt.x, balloonAt.y);
        balloon->setSize(balloonAt.width, balloonAt.height);
        if (c.named) {
            m_state->getGlobal("guest") = guest->getLuaObject();
            m_state->getGlobal("balloon") = balloon->getLuaObject();
            run("local g, b = guest, balloon\n"
                "function lvl:thingsNamedByHint(id) return { g, b } end\n"
                "guest, balloon = nil, nil");
        }
        ASSERT_TRUE(make());
        hint->setWidth(200);
        hint->setSubject(guest.get());
        hint->placeAt(c.x, c.y, DialogHint::TipAuto);
        ASSERT_FALSE(hint->isAutoCenter()) << c.what;
        const Ovra::RectF& aimed = c.atBalloon ? balloonAt : guestAt;
        const Ovra::RectF& other = c.atBalloon ? guestAt : balloonAt;
        EXPECT_LE(tailGap(aimed), kTailNear) << c.what << ": the box at " << hint->getX() << "," << hint->getY();
        EXPECT_GT(tailGap(other), kTailNear) << c.what;
        run("lvl.thingsNamedByHint = nil");
        scene->removeAllDialogs();
        guest->removeOverhead(false);
        guest->setObsolete(true);
    }
}

// Placed anew while it fades in, the box stays where it stands as long as its tail is still by
// its subject (a balloon bobbing as it pops in), and follows it once it is further off.
TEST_F(DialogHintTest, WhileItFadesInTheBoxStaysWhileItsTailIsStillByItsSubject)
{
    run("DIALOG_FADE_TIME = 200");
    struct Case
    {
        const char* what;
        float moved;
        bool stays;
    };
    const Case cases[] = {
        {"moved 12 up", -12, true},
        {"moved 40 up", -40, false},
    };
    for (const Case& c : cases) {
        make();
        subject = SmartPtr<Ovra::Sprite>(new Ovra::Sprite(500, 400, 100, 50));
        scene->addChild(SmartPtr<Ovra::GameNode>(subject.get()));
        hint->setSubject(subject.get());
        hint->placeAt(500, 450, DialogHint::TipAuto);
        scene->openDialog(SmartPtr<Ovra::Dialog>(hint.get()));
        const float left = hint->getX(), top = hint->getY();
        subject->setY(400 + c.moved);
        m_runner->frames(2);
        ASSERT_LT(hint->getAlpha(), 1.0f) << c.what << ": still fading in";
        if (c.stays) {
            EXPECT_FLOAT_EQ(hint->getX(), left) << c.what;
            EXPECT_FLOAT_EQ(hint->getY(), top) << c.what;
        } else {
            EXPECT_LE(tailGap({500, 400 + c.moved, 100, 50}), kTailNear)
                << c.what << ": the box at " << hint->getX() << "," << hint->getY();
        }
        scene->removeAllDialogs();
        subject->setObsolete(true);
    }
    run("DIALOG_FADE_TIME = nil");
}

TEST_F(DialogHintTest, TextGrowsTheDialogAndTheButtonKeepsItsGapToTheBottom)
{
    ASSERT_TRUE(make());
    hint->getTextLabel()->setHeight(40);
    hint->setHintText("Clean the tables");
    EXPECT_EQ(hint->getTextLabel()->getText(), "Clean the tables");
    const float grown = hint->getHeight();
    EXPECT_FLOAT_EQ(grown, 100.0f + hint->getTextLabel()->getHeight());
    EXPECT_FLOAT_EQ(hint->getOkButton()->getY(), grown - 30.0f);
}

TEST_F(DialogHintTest, WithoutTheButtonTheDialogIsSmallerByItsHeight)
{
    show(HintManager::DefaultFlags & ~HintManager::ShowButton);
    EXPECT_FALSE(hint->getOkButton()->isVisible());
    EXPECT_FLOAT_EQ(hint->getHeight(), 80.0f);
    hint->setButtonShown(true);
    EXPECT_FLOAT_EQ(hint->getHeight(), 100.0f);
    hint->setButtonShown(true);
    EXPECT_FLOAT_EQ(hint->getHeight(), 100.0f) << "no change, no growth";
}

TEST_F(DialogHintTest, WithTheDefaultFlagsOnlyAReleaseOverTheSubjectClosesAndPassesThrough)
{
    show();
    m_runner->frames(2);
    struct Case
    {
        float x, y;
        bool swallowed;
        bool closes;
    };
    const Case cases[] = {
        {600, 500, true, false}, // inside the frame
        {900, 50, true, false},  // elsewhere
        {520, 420, false, true}, // over the subject
    };
    for (const Case& c : cases) {
        const Ovra::MouseMessageData data = at(c.x, c.y);
        EXPECT_EQ(hint->onMouseLeftDown(&data), c.swallowed) << c.x;
        EXPECT_EQ(hint->onMouseLeftUp(&data), c.swallowed) << c.x;
        m_runner->frames(2);
        EXPECT_EQ(!listed(hint.get()), c.closes) << c.x;
    }
}

// A player clicking the subject just as its box opens pressed before the box took input (it
// fades in with input off): that release must not close the box unread. A press on the box,
// or on the subject once the box is up, still closes it.
TEST_F(DialogHintTest, OnlyAPressMadeOnTheBoxLetsItsReleaseClose)
{
    show();
    const Ovra::MouseMessageData subject = at(520, 420);
    EXPECT_FALSE(hint->onMouseLeftUp(&subject)) << "the release still reaches the subject";
    m_runner->frames(2);
    EXPECT_TRUE(listed(hint.get())) << "pressed before the box was there";

    // A press the box saw, then a reset (the box hidden or shown anew): forgotten too.
    hint->onMouseLeftDown(&subject);
    hint->resetInputState();
    hint->onMouseLeftUp(&subject);
    m_runner->frames(2);
    EXPECT_TRUE(listed(hint.get())) << "a press from before the reset";

    hint->onMouseLeftDown(&subject);
    hint->onMouseLeftUp(&subject);
    m_runner->frames(2);
    EXPECT_FALSE(listed(hint.get())) << "a click on the subject with the box up";
}

TEST_F(DialogHintTest, FlagsDecideWhatIsSwallowedAndWhatCloses)
{
    using HM = HintManager;
    struct Case
    {
        unsigned flags;
        float x, y;
        bool swallowed;
        bool closeArea;
    };
    const Case cases[] = {
        {HM::DefaultFlags & ~HM::BlockInputToLevel, 900, 50, false, false},
        {HM::DefaultFlags & ~HM::UnblockInputToSubject, 520, 420, true, true},
        {HM::DefaultFlags | HM::CloseOnClickAnywhere, 900, 50, true, true},
        {HM::DefaultFlags | HM::CloseOnClickInside, 600, 500, true, true},
        {(HM::DefaultFlags | HM::CloseOnClickInside) & ~HM::SelfCountsForIsInside, 600, 500, true, false},
        {(HM::DefaultFlags | HM::CloseOnClickInside) & ~HM::CloseOnClickSubject, 520, 420, false, true},
        {HM::DefaultFlags & ~(HM::CloseOnClickSubject | HM::SubjectCountsForIsInside), 520, 420, false, false},
    };
    for (const Case& c : cases) {
        show(c.flags);
        const Ovra::MouseMessageData data = at(c.x, c.y);
        EXPECT_EQ(hint->blocksInput(&data), c.swallowed) << std::hex << c.flags;
        EXPECT_EQ(hint->hitsCloseArea(c.x, c.y), c.closeArea) << std::hex << c.flags;
        scene->removeAllDialogs();
    }
}

TEST_F(DialogHintTest, TheHandShowsOnlyOverCloseAreasAndGoesOnReset)
{
    show();
    const struct
    {
        float x, y;
        int hands;
    } moves[] = {{520, 420, 1}, {530, 430, 1}, {900, 50, 0}, {520, 420, 1}};
    for (const auto& m : moves) {
        const Ovra::MouseMessageData data = at(m.x, m.y);
        hint->onMouseMoved(&data);
        EXPECT_EQ(window->getCursorRequestCount(1), m.hands) << m.x;
    }
    hint->resetInputState();
    EXPECT_EQ(window->getCursorRequestCount(1), 0);
    window->setMouse(520, 420);
    frame();
    EXPECT_EQ(window->getCursorRequestCount(1), 1) << "the tick reads the mouse";
    const Ovra::MouseMessageData over = at(900, 50);
    hint->onMouseLeftUp(&over);
    EXPECT_EQ(window->getCursorRequestCount(1), 0) << "a release drops it";
    hint->onMouseMoved(&(const Ovra::MouseMessageData&)at(520, 420));
    hint.reset();
    scene->removeAllDialogs();
    frame();
    EXPECT_EQ(window->getCursorRequestCount(1), 0) << "a destroyed hint gives it back";
}

TEST_F(DialogHintTest, EachShownHintHoldsOnePauseUntilItIsHidden)
{
    makeLevel();
    DialogHint* first = show();
    SmartPtr<DialogHint> keep(first);
    EXPECT_EQ(level->getPauseCounter(), 1);
    DialogHint* second = make();
    scene->openDialog(SmartPtr<Ovra::Dialog>(second));
    EXPECT_EQ(level->getPauseCounter(), 2);
    keep->closeNow();
    EXPECT_EQ(level->getPauseCounter(), 1);
    second->closeNow();
    EXPECT_EQ(level->getPauseCounter(), 0);
    EXPECT_FALSE(players->player->mayShowHint("Tables"));
}

// A closed box gives the room back as it begins to fade out, not once it is gone: a tip says
// "click the oven at once", and a click made as the box fades is the room's. The level hears
// of the close with it (once), so that its coach's pause before the next tip runs from then.
TEST_F(DialogHintTest, AClosedHintReleasesItsPauseAsItBeginsToFade)
{
    makeLevel();
    m_state->getGlobal("lvl") = level->getLuaObject();
    run("closed = 0\nfunction lvl:onHintClosed(id) closed = closed + 1 end");
    m_runner->setStep(50);
    SmartPtr<DialogHint> d(show());
    m_runner->frames(10);
    ASSERT_EQ(level->getPauseCounter(), 1);
    d->close();
    EXPECT_TRUE(listed(d.get())) << "still fading out";
    EXPECT_EQ(level->getPauseCounter(), 0);
    EXPECT_EQ(eval("closed").toNumber(), 1) << "the level heard of the close only once the box had gone";
    m_runner->frames(10);
    EXPECT_FALSE(listed(d.get()));
    EXPECT_EQ(level->getPauseCounter(), 0);
    EXPECT_EQ(eval("closed").toNumber(), 1);
}

TEST_F(DialogHintTest, RemovingAHintTwiceReleasesItsPauseOnce)
{
    makeLevel();
    level->incPaused(); // the pause menu's
    m_runner->setStep(50);
    const struct
    {
        const char* what;
        void (*second)(DialogHint&);
    } cases[] = {
        {"close twice", [](DialogHint& d) { d.close(); }},
        {"closeNow after close", [](DialogHint& d) { d.closeNow(); }},
        {"a hide after the removal", [](DialogHint& d) { d.hide(); }},
    };
    for (const auto& c : cases) {
        SmartPtr<DialogHint> d(show());
        EXPECT_EQ(level->getPauseCounter(), 2) << c.what;
        d->close();
        c.second(*d);
        m_runner->frames(10);
        EXPECT_FALSE(listed(d.get())) << c.what;
        EXPECT_EQ(level->getPauseCounter(), 1) << c.what;
    }
}

TEST_F(DialogHintTest, TheCloseSoundPlaysOnceWithAndWithoutALevel)
{
    m_runner->setStep(50);
    struct Case
    {
        bool withLevel;
        bool now;
        int sounds;
    };
    const Case cases[] = {{false, false, 1}, {true, false, 1}, {false, true, 0}, {true, true, 1}};
    for (const Case& c : cases) {
        if (c.withLevel)
            makeLevel();
        SmartPtr<DialogHint> d(show());
        const int before = playedCount("SOUND_HINT_CLOSE");
        c.now ? d->closeNow() : d->close();
        m_runner->frames(10);
        EXPECT_EQ(playedCount("SOUND_HINT_CLOSE") - before, c.sounds) << c.withLevel << c.now;
        dropLevel();
    }
}

TEST_F(DialogHintTest, TheLevelAndItsEventHearOnHintClosed)
{
    makeLevel();
    auto event = std::make_shared<Event>();
    level->setCurrentEvent(event);
    m_state->getGlobal("ev") = event->getLuaObject();
    run("closed = {}\n"
        "function lvl:onHintClosed(id, subject) closed[#closed + 1] = 'level ' .. id .. ' ' .. tostring(subject ~= nil) end\n"
        "function ev:onHintClosed(id, extra) closed[#closed + 1] = 'event ' .. id .. ' ' .. tostring(extra) end");
    SmartPtr<DialogHint> d(show());
    d->closeNow();
    subject = nullptr;
    d = SmartPtr<DialogHint>(show());
    SmartPtr<Ovra::Sprite> gone(new Ovra::Sprite());
    d->setSubject(gone.get());
    gone = nullptr;
    d->closeNow();
    EXPECT_EQ(eval("table.concat(closed, ', ')").toString(),
              "level Tables true, event Tables nil, level Tables false, event Tables nil");
    level->setCurrentEvent(nullptr);
}

// A tip on a machine that speaks of a guest ("This guest wants pie: click the oven") stands by
// her, its target, while the machine stays its subject: a click on it passes through to it and
// closes the box, and the level hears the close with the machine.
TEST_F(DialogHintTest, ATipPlacedByAGuestStillClosesOnAClickOnItsMachine)
{
    makeLevel();
    run("closedOn = nil\nfunction lvl:onHintClosed(id, subject) closedOn = subject end");
    subject = SmartPtr<Ovra::Sprite>(new Ovra::Sprite(200, 400, 100, 50));
    scene->addChild(SmartPtr<Ovra::GameNode>(subject.get()));
    SmartPtr<SpriteExt> guest(new SpriteExt(600, 400));
    guest->setSize(100, 50);
    scene->addChild(SmartPtr<Ovra::GameNode>(guest.get()));
    hint = SmartPtr<DialogHint>(dynamic_cast<DialogHint*>(
        hints->openHint("Tables", {0, 0}, subject.get(), guest.get(), HintManager::DefaultFlags,
                        DialogHint::TipAuto, "hint", false)));
    ASSERT_TRUE(hint);
    EXPECT_LE(tailGap({600, 400, 100, 50}), kTailNear) << "the box at " << hint->getX() << "," << hint->getY();
    m_runner->frames(2);
    const Ovra::MouseMessageData onMachine = at(250, 425);
    EXPECT_FALSE(hint->onMouseLeftDown(&onMachine)) << "the press reaches the machine";
    EXPECT_FALSE(hint->onMouseLeftUp(&onMachine)) << "the release reaches the machine";
    m_runner->frames(2);
    EXPECT_FALSE(listed(hint.get())) << "the click on the machine closed the box";
    m_state->getGlobal("machine") = subject->getLuaObject();
    EXPECT_TRUE(eval("closedOn == machine").toBool()) << "the level heard the close with the machine";
    run("machine = nil; closedOn = nil");
    guest->setObsolete(true);
}

TEST_F(DialogHintTest, TheOkButtonClosesTheHint)
{
    show();
    m_runner->frames(2);
    m_state->getGlobal("h") = hint->getOkButton()->getCommandCallback().toLuaVar();
    run("h()");
    m_runner->frames(10);
    EXPECT_FALSE(listed(hint.get()));
}

} // namespace
} // namespace Cuv
