// ChoiceMoment: building the overlay, the hover highlight, the choice and the fade-out.
#include "frontend/ChoiceMoment.h"

#include "app/Application.h"
#include "core/DebugLog.h"
#include "core/Random.h"
#include "frontend/ClickHandler.h"
#include "frontend/FrontLookups.h"
#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "media/ParticleEffect.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "net/DataGatherer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "window/GameWindow.h"

#include <algorithm>
#include <cmath>

namespace Cuv {

namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

constexpr const char* OptionFont = "font_iphone_big:default";
// Also added to each sparkle's place, because the sparkles hang on the overlay and not on the
// cloud.
constexpr float CloudY = 60.0f;
constexpr float SparkleTop = 50.0f;
constexpr int FadeMs = 500;
// The dialogs' dark brown: readable on the white cloud.
constexpr Ovra::Color TextInk(1.0f, 0.3f, 0.2f, 0.1f);

// The label comes back already linked to the parent; the caller sets its anchor, colours and
// wrapping afterwards.
SmartPtr<Ovra::Label> optionLabel(Ovra::GameNode& parent, float x, float y, float scale, const LuaVar& textId)
{
    SmartPtr<Ovra::Label> label(new Ovra::Label());
    label->setFontByName(OptionFont);
    label->setX(x);
    label->setY(y);
    label->setScale(scale);
    label->setTextById(textId.convertToString());
    parent.addChild(node(label.get()));
    return label;
}

} // namespace

ChoiceMoment::ChoiceMoment()
{
    setLuaClass("ChoiceMoment");
}

// Null for an index past the end and for a button that has since been destroyed. The pointer does
// not keep the button alive, so it should not be stored.
Ovra::Button* ChoiceMoment::getButton(size_t index) const
{
    return index < m_buttons.size() ? m_buttons[index].lock().get() : nullptr;
}

Ovra::Sprite* ChoiceMoment::getBeam(size_t index) const
{
    return index < m_beams.size() ? m_beams[index].lock().get() : nullptr;
}

// Maps a distance t from 0 to 2 * (W + H) onto the frame's edges in the order top, bottom, left,
// right; it is not a walk round the corners. With W 100, H 50 and Top 50, t 30 lies on the top
// edge at left + 30, t 230 on the left edge at y 80 and t 270 on the right edge at y 70.
Ovra::PointF ChoiceMoment::sparklePoint(float left, float t)
{
    constexpr float W = SparkleFrameWidth;
    constexpr float H = SparkleFrameHeight;
    constexpr float Top = SparkleTop;
    if (t <= W)
        return {left + t, Top};
    if (t <= 2.0f * W)
        return {left + t - W, Top + H};
    if (t <= 2.0f * W + H)
        return {left, t - 2.0f * W + Top};
    return {left + W, t - 2.0f * W - H + Top};
}

void ChoiceMoment::setup(const LuaVar& desc)
{
    SpriteExt::setup(desc);
    LuaVar table = getLuaObject();
    Ovra::LuaState* state = table.getState();
    // Without a Lua state there are no option groups to read, and the overlay stays a plain sprite
    // without children.
    if (!state)
        return;
    const LuaVar groupName = desc.isTable() ? LuaVar(desc["choiceGroup"]) : LuaVar();
    LuaVar groups = state->getGlobals()["choiceGroups"];
    const LuaVar group = groups.isTable() && !groupName.isNil() ? LuaVar(groups[groupName]) : LuaVar();
    // A missing group name, an unknown group and an empty one all end here, before any child is
    // created.
    if (!group.isTable() || group.length() < 1) {
        Ovra::debugLog("ChoiceMoment", "no options in the choice group '" + groupName.convertToString() +
                                           "': the moment is left out");
        m_withoutOptions = true;
        hideMoment(false);
        return;
    }
    // select reads both fields back from the Lua table when an option is clicked, so they must be
    // stored before the buttons can be used.
    table["choiceGroup"] = groupName;
    table["choiceDesc"] = group;

    Ovra::Random& random = *Ovra::getGlobalRandom();
    const std::shared_ptr<Ovra::ModifierGroup> animations = Ovra::addSceneAnimationGroup(utf8string());

    // The dim covers the window while the overlay sits at the scene's origin.
    Ovra::SceneManager* manager = Ovra::SceneManager::active();
    Ovra::Scene* scene = manager ? manager->getCurrentScene() : nullptr;
    Ovra::GameWindow* window = Ovra::hostWindow();
    // Undoes the scene's own offset: in a scene at x 100 the dim is placed at -100 and so begins
    // at the window's left edge. It is added first so that it lies behind the cloud. Without a
    // window it has no size.
    SmartPtr<Ovra::Sprite> dim(new Ovra::Sprite(scene ? -scene->getX() : 0.0f, scene ? -scene->getY() : 0.0f,
                                                window ? window->getUnitWidth() : 0.0f,
                                                window ? window->getUnitHeight() : 0.0f));
    dim->setDrawStyle(Ovra::GraphicsSettings::DrawColor);
    dim->setColor(Ovra::Color::Black);
    dim->setAlpha(0.7f);
    addChild(node(dim.get()));

    m_cloud = SmartPtr<Ovra::Sprite>(new Ovra::Sprite(0.0f, 0.0f, image("choice_cloud:room1_icons")));
    addChild(node(m_cloud.get()));
    const float cloudWidth = m_cloud->getWidth();
    // Centres the cloud on x 512 at a whole coordinate: a width of 801 gives 512 - 400 = 112.
    const float cloudX = 512.0f - std::floor(cloudWidth * 0.5f);
    m_cloud->setX(cloudX);
    m_cloud->setY(CloudY);

    for (int i = 1; i <= 2; ++i) {
        SmartPtr<Ovra::Sprite> light(
            new Ovra::Sprite(0.0f, 0.0f, image("choice_cloud_lights" + std::to_string(i) + ":room1_icons")));
        // The first light starts dark and the second one lit. Both are brought to full alpha
        // within 200 ms before their blinking begins.
        light->setAlpha(i == 1 ? 0.0f : 1.0f);
        m_cloud->addChild(node(light.get()));
        // Endless blinking: the ways there and back, then the holds.
        const int toBlink = random.getInt(500, 1200);
        // Each draw goes into a variable of its own because C++ leaves the order in which
        // arguments are evaluated open. Drawn inside the call, the same seed could give different
        // timings.
        const int toRest = random.getInt(500, 1200);
        const int blinkHold = random.getInt(0, 100);
        const int restHold = random.getInt(0, 100);
        animations->add(Ovra::makeModifierAlpha(node(light.get()), 1.0f, 200))
            ->add(Ovra::makeModifierBlink(node(light.get()), 1.0f, 0.2f, toBlink, toRest, blinkHold, restHold,
                                          -1));
    }

    // These values hold for fields the description leaves out. textsY has to be read before
    // descriptionY is derived from it: texts at 300 put the descriptions at 336.
    float spacing = 100.0f;
    float choicesY = 0.0f;
    float textsY = 0.0f;
    float beamsY = 0.0f;
    float textsScale = 1.0f;
    float descriptionScale = 1.0f;
    float descriptionLineHeight = 42.0f;
    float descriptionWidth = DescriptionWidth;
    desc.readFloat("spacing", spacing);
    desc.readFloat("choicesY", choicesY);
    desc.readFloat("textsY", textsY);
    desc.readFloat("beamsY", beamsY);
    desc.readFloat("textsScale", textsScale);
    desc.readFloat("descriptionScale", descriptionScale);
    desc.readFloat("descriptionLineHeight", descriptionLineHeight);
    // Under the title unless placed.
    float descriptionY = textsY + 36.0f;
    desc.readFloat("descriptionY", descriptionY);
    const int count = group.length();
    // Side by side, the columns keep a gap between them.
    if (count > 1)
        descriptionWidth = std::min(descriptionWidth, spacing - ColumnGap);
    // Read after the limit above, so a width given in the description wins even when it is wider
    // than the column.
    desc.readFloat("descriptionWidth", descriptionWidth);

    // Centres the row of columns on the cloud. With a width of 800, three options and a spacing of
    // 200, it starts at (800 - 400) / 2 = 200 and the columns stand at 200, 400 and 600, measured
    // from the cloud's left edge.
    const float x0 = std::floor((cloudWidth - static_cast<float>(count - 1) * spacing) * 0.5f);
    // Left edge of the current option's sparkle frame. It moves on by SparkleFrameStep, not by
    // spacing, so changing the spacing alone does not move the frames.
    float frameLeft = 50.0f;
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    const auto sparkles = resources ? resources->getParticle("sparklecloud:particles") : nullptr;
    // Lua counts from 1, the columns from 0. Every pass adds exactly one beam and one button,
    // which is why tick can pair them by index.
    for (int key = 1; key <= count; ++key) {
        const LuaVar option = group.getAt(key);
        const int idx = key - 1;
        const float x = static_cast<float>(idx) * spacing + x0;

        SmartPtr<Ovra::Sprite> beam(new Ovra::Sprite(x, beamsY, image("choice_cloud_lightbeam:room1_icons")));
        beam->setAnchorAlignment(Ovra::Anchor::Top);
        // Invisible until tick raises it under the pointer.
        beam->setAlpha(0.0f);
        m_cloud->addChild(node(beam.get()));
        m_beams.emplace_back(beam);

        const LuaVar img = option.isTable() ? LuaVar(option["img"]) : LuaVar();
        SmartPtr<Ovra::Button> button(new Ovra::Button(x, choicesY, image(img.convertToString())));
        button->setAnchorAlignment(Ovra::Anchor::Bottom);
        // The weak reference keeps the button's handler from holding the overlay that owns the
        // button. The key is copied, so each button keeps its own option.
        bindClick(button.get(), [weak = Ovra::WeakRef<ChoiceMoment>(this), key] {
            if (const SmartPtr<ChoiceMoment> moment = weak.lock())
                moment->select(key);
        });
        m_cloud->addChild(node(button.get()));
        m_buttons.emplace_back(button);

        const LuaVar text = option.isTable() ? LuaVar(option["text"]) : LuaVar();
        const SmartPtr<Ovra::Label> title = optionLabel(*m_cloud, x, textsY, textsScale, text);
        title->setAnchorAlignment(Ovra::Anchor::Center);
        // The cloud is near white: the title is ink on it, outlined in a font that has one.
        title->setLayerColor(TextInk, 0);
        title->setLayerColor(Ovra::Color::Black, 1);

        // Each description under its own option, broken into lines that keep to the option's
        // column: clear of the cloud's rim and of the figure in the middle.
        const LuaVar descText = option.isTable() ? LuaVar(option["desc"]) : LuaVar();
        const SmartPtr<Ovra::Label> description =
            optionLabel(*m_cloud, x, descriptionY, descriptionScale, descText);
        description->setAnchorAlignment(Ovra::Anchor::Top);
        description->setAlignH(Ovra::Label::AlignCenter);
        description->setWrapStyle(Ovra::WrapWord);
        // The label's scale applies on top of its own measures, so they are divided by it first:
        // 200 on the cloud at scale 0.8 needs 250 here. The line height below is treated the same
        // way, and descriptionScale must not be zero.
        description->setMaxWidth(descriptionWidth / descriptionScale);
        description->setLayerColor(TextInk, 0);
        // Hides the layer that the title uses for its outline.
        description->setLayerAlpha(0.0f, 1);
        description->setLineHeight(descriptionLineHeight / descriptionScale);

        for (int j = 0; j < SparklesPerOption; ++j) {
            // Spreads the sparkles evenly, each in the middle of its share of the frame's edges.
            // Ten of them on a total length of 300 would sit at 15, 45 and so on up to 285.
            const float t = (static_cast<float>(j) + 0.5f) *
                            (2.0f * (SparkleFrameWidth + SparkleFrameHeight)) /
                            static_cast<float>(SparklesPerOption);
            const Ovra::PointF p = sparklePoint(frameLeft, t);
            SmartPtr<Ovra::ParticleEffect> sparkle(new Ovra::ParticleEffect(sparkles, 0));
            addChild(node(sparkle.get()));
            const float r1 = random.getFloat(-16.0f, 16.0f);
            const float r2 = random.getFloat(-16.0f, 16.0f);
            // The frame's points are relative to the cloud, so its position is added, followed by
            // a shift of up to 16 units each way that breaks up the regular spacing.
            sparkle->setEmitterLocation(p.x + cloudX + r1, p.y + CloudY + r2);
            sparkle->play();
            const int toBlink = random.getInt(500, 1200);
            const int toRest = random.getInt(500, 1200);
            animations->add(
                Ovra::makeModifierBlink(node(sparkle.get()), 1.0f, 0.0f, toBlink, toRest, 0, 0, -1));
        }
        frameLeft += SparkleFrameStep;
    }

    SmartPtr<Ovra::Sprite> heroine(new Ovra::Sprite(512.0f, 300.0f, image("choice_ketria:room1_icons")));
    heroine->setAnchorAlignment(Ovra::Anchor::Top);
    // Added after the cloud and the sparkles, so the figure is drawn in front of them.
    addChild(node(heroine.get()));
    animations->add(Ovra::ModifierFrame::create(heroine, 800, -1, 0));

    // Goes to zero before the fade is queued; otherwise the overlay could show at full strength
    // before its first animation step.
    setAlpha(0.0f);
    animations->add(Ovra::makeModifierAlpha(node(this), 1.0f, FadeMs));
}

void ChoiceMoment::tick(int elapsedMs)
{
    // Linked into the tree after its setup, it is live again: it goes as soon as it runs.
    if (m_withoutOptions) {
        setObsolete(true);
        return;
    }
    // Scaled by the elapsed time, so a beam takes equally long to light up at any frame rate.
    const float step = static_cast<float>(elapsedMs) * BeamRate;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const SmartPtr<Ovra::Button> button = m_buttons[i].lock();
        // An empty entry is skipped and not erased, so the later buttons keep the index of their
        // beams.
        if (!button)
            continue;
        const bool hover = (button->getStateFlags() & Ovra::Button::StateOver) != 0;
        button->setFrame(hover ? 1 : 0);
        // Both directions use the same step, and the clamp stops the beam at dark and at full. A
        // beam left halfway fades back from where it is.
        if (const SmartPtr<Ovra::Sprite> beam = i < m_beams.size() ? m_beams[i].lock() : nullptr)
            beam->setAlpha(std::clamp(beam->getAlpha() + (hover ? step : -step), 0.0f, 1.0f));
    }
}

// Takes the option's key counted from 1 and acts on the first call alone. The choice goes to the
// level, then into the session data, and the overlay fades out even when there is no level.
void ChoiceMoment::select(int key)
{
    if (m_selected)
        return;
    // Set before the level's script is called, so a further select from inside that call returns
    // at once.
    m_selected = true;
    // Kept while the level's script runs: it may drop the overlay.
    const SmartPtr<ChoiceMoment> keep(this);
    // The buttons stay on screen during the 500 ms of fading and should no longer react.
    for (const auto& each : m_buttons)
        if (const SmartPtr<Ovra::Button> button = each.lock())
            button->setEnabled(false);

    const LuaVar& table = getLuaObject();
    if (Ovra::LuaState* state = table.getState()) {
        const LuaVar level = state->getGlobals()["level"];
        const LuaVar choice = LuaVar(table["choiceDesc"]).getAt(key);
        // An entry that is not a table still counts as a choice; the level then gets nil as its
        // id.
        const LuaVar id = choice.isTable() ? LuaVar(choice["id"]) : LuaVar();
        if (level.isTable())
            Ovra::LuaTableRef(level, "setUpgradeSelection").callMethod(LuaVar(table["choiceGroup"]), id);
        else
            Ovra::debugLog("ChoiceMoment", "no level to take the choice");
    }
    // Stores the option's position in the group, not its id, so reordering a group changes what
    // the recorded number means.
    if (Ovra::theApplication)
        if (const auto& gatherer = Ovra::theApplication->getDataGatherer())
            gatherer->getSessionData("choices")["choiceEp1D2"] = LuaVar::fromInt(table.getState(), key);
    hideMoment(true);
}

// Without animation the overlay is marked obsolete at once; otherwise it stays in the tree until
// the fade has ended. Scripts can call this too, and it neither sets m_selected nor disables the
// buttons.
void ChoiceMoment::hideMoment(bool animated)
{
    if (!animated) {
        setObsolete(true);
        return;
    }
    // The second add hangs on the fade and not on the group, so the overlay becomes obsolete after
    // the 500 ms and not at their start.
    Ovra::addSceneAnimationGroup(utf8string())
        ->add(Ovra::makeModifierAlpha(node(this), 0.0f, FadeMs))
        ->add(Ovra::makeModifierObsolete(node(this)));
}

void ChoiceMoment::registerLuaClass(Ovra::LuaState* state)
{
    // The base class must be there before ChoiceMoment is created on it. If the creation fails,
    // nothing is bound.
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("ChoiceMoment", state, "SpriteExt");
    if (cls.isNil())
        return;
    Ovra::bindSelfMethod(cls, "hideMoment", &ChoiceMoment::hideMoment);
}

} // namespace Cuv
