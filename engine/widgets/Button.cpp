// The button: its states and frames, the mouse and key handlers, the click with its sound,
// feedback effect and flash, the caption label, drawing, the hit test and the description.
#include "widgets/Button.h"

#include "core/Formatting.h"
#include "core/LowerCase.h"
#include "core/WeakRef.h"
#include "input/InputHandler.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaTableRef.h"
#include "modifiers/AnimTree.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierHost.h"
#include "modifiers/ModifierFractionFunc.h"
#include "modifiers/ModifierGroup.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "render/Renderer.h"
#include "resources/iSoundEffect.h"
#include "scene/SceneHost.h"
#include "widgets/Label.h"
#include "widgets/WidgetHost.h"

#include <algorithm>

namespace Ovra {

// Turns mouse and key messages into clicks on a sprite that is set up from a Lua description. The
// handlers change the over and pressed flags through setStateFlag, which calls updateState to
// bring the cursor request, the image frame and the label's style into line. Pointer and fire-key
// clicks meet in click(), which plays the sound, emits the feedback effect and then either fires
// at once or locks the input and lets a flash animation call fire() at its end. Script code may
// drop the last reference to the button during a click, so the paths that lead there hold a
// counted pointer meanwhile.
const char* const Button::ButtonKeys[] = {"enabled",         "highlightFrame", "fireOnDown", "sounds",
                                          "flash",           "clickSound",     "overSound",  "disabledSound",
                                          "soundSection",    "fireKey",        "onClick",    "feedback",
                                          "feedbackSection", "highlightImage", "label"};

namespace {

// A reference for the length of a call that may run script code: a button the script lets
// go of stays whole until the call returns. Nothing for a button no counted pointer holds.
SmartPtr<Button> keepAlive(Button* button)
{
    // The first counted pointer to an object with a count of zero would destroy it on going out of
    // scope, so such a button gets an empty one.
    return button->isUnreferenced() ? SmartPtr<Button>() : SmartPtr<Button>(button);
}

// A number of milliseconds truncated toward zero; what no int holds (or no number) is no flash.
int truncatedMs(double value)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is turned away
    // too. The cast below would be undefined for anything outside an int: 2147483647.5 still
    // passes and gives 2147483647, while 3e9 gives -1.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return -1;
    return static_cast<int>(value);
}

} // namespace

Button::Button() : Sprite()
{
    setLuaClass("Button");
}

Button::Button(float x, float y, std::shared_ptr<Image> image) : Sprite(x, y, std::move(image))
{
    setLuaClass("Button");
}

Button::~Button()
{
    // A button can go while it is highlighted or in the middle of its flash, so its cursor request
    // and its input lock must end with it.
    m_cursorRequest.popIfPushed(hostWindow());
    releaseInputLock();
}

// ----- Reset and description -----------------------------------------------------------------

void Button::reset()
{
    Sprite::reset();
    iHitMask::resetHitMask();
    iInputListener::resetFlags();
    // The flags are cleared directly, not through setStateFlag, so updateState does not run here
    // and the cursor request has to be popped by hand.
    m_stateFlags = 0;
    m_cursorRequest.popIfPushed(hostWindow());
    m_fireKeys.clear();
    m_feedback.reset();
    releaseInputLock();
    m_flashValue = 0.0f;
    m_flashTime = -1;
    m_keyArmed = false;
    // An existing sound table is replaced by an empty one made in the same Lua state; a button
    // that never had sounds gets none.
    if (m_sounds.toBool())
        m_sounds = LuaVar::newTable(m_sounds.getState());
}

void Button::setup(const LuaVar& desc)
{
    {
        // The inner braces end this guard as soon as the sprite has read its part, before the
        // button's own keys are read below.
        const OwnSetupKeys own(*this, ButtonKeys);
        Sprite::setup(desc);
    }
    iHitMask::readHitMaskSetup(desc);
    iInputListener::readInputSetup(desc);
    if (!desc.isTable())
        return;
    bool flag = false;
    if (desc.readBool("enabled", flag))
        setEnabled(flag);
    desc.readBool("highlightFrame", m_highlightFrame);
    if (desc.readBool("fireOnDown", flag))
        setFireOnDown(flag);
    readSounds(desc);
    // A number is a length in milliseconds with its fraction dropped (250.7 gives 250), true
    // stands for the default length and false for no flash. A value of another type leaves the
    // current setting alone. click() flashes only for a length above zero.
    const LuaVar flash = desc.getFirstOf("flash");
    if (flash.isNumber())
        m_flashTime = truncatedMs(flash.toNumber());
    else if (flash.isBoolean())
        m_flashTime = flash.toBool() ? DefaultFlashMs : -1;
    // Each pair is a description key and the id it sets in the sound table. They are read after
    // "sounds", so "clickSound" wins over a "click" entry there, and an empty string removes the
    // entry.
    static const char* const soundKeys[][2] = {{"clickSound", "click"},
                                               {"overSound", "over"},
                                               {"disabledSound", "disabled"},
                                               {"soundSection", "section"}};
    for (const auto& key : soundKeys) {
        utf8string sound;
        if (desc.readString(key[0], sound))
            setSoundId(key[1], sound);
    }
    readFireKeys(desc);
    readOnClick(desc);
    readFeedback(desc);
    readHighlightImage(desc);
    const LuaVar label = desc.getFirstOf("label");
    if (label.isTable())
        setLabelFromDescription(label);
    // "enabled" was applied before "highlightFrame" and the label were read.
    updateState();
}

// Merges into the button's own table instead of keeping the description's: with click "a" and over
// "b" already set, a description giving only click "c" leaves over at "b".
void Button::readSounds(const LuaVar& desc)
{
    const LuaVar sounds = desc.getFirstOf("sounds");
    if (!sounds.isTable())
        return;
    if (!m_sounds.toBool())
        m_sounds = LuaVar::newTable(desc.getState());
    for (const LuaVarIterator& entry : sounds)
        m_sounds[entry.key()] = entry.value();
}

// Adds to the keys already there without clearing them, so a second setup can list a key twice.
// That does no harm to matching, as findFireKey stops at the first hit. Entries that are not
// strings are skipped.
void Button::readFireKeys(const LuaVar& desc)
{
    const LuaVar keys = desc.getFirstOf("fireKey");
    if (!keys.isTable())
        return;
    const int count = keys.length();
    for (int i = 1; i <= count; ++i) {
        const LuaVar key = keys.getAt(i);
        if (key.isString())
            addFireKey(key.toString());
    }
}

// A string is run as a snippet and its result becomes the handler, while the source text is kept
// beside it for writeSetup. A callable value is stored as it is. Either way the handler lies under
// "onClick", the event name fire() raises. Needs the button's Lua table and does nothing without
// one.
void Button::readOnClick(const LuaVar& desc)
{
    const LuaVar onClick = desc.getFirstOf("onClick");
    LuaVar& table = getLuaObject();
    if (!table.isTable())
        return;
    if (onClick.isString()) {
        // Descriptions are the game's own scripts: the text is code of the game.
        table.rawSet("__onClickString", onClick);
        table.rawSet("onClick", table.runSnippet(onClick.toString()));
    } else if (onClick.isCallable()) {
        table.rawSet("onClick", onClick);
    }
}

// Takes either an engine object, resolved by the host, or a resource name, to which the section is
// joined: "spark" with section "ui" asks for "spark:ui". Any other value, an empty string
// included, leaves the present effect in place.
void Button::readFeedback(const LuaVar& desc)
{
    const LuaVar feedback = desc.getFirstOf("feedback");
    const WidgetHost& host = widgetHost();
    if (carriesEngineObject(feedback)) {
        if (host.particleOf)
            m_feedback = host.particleOf(feedback);
    } else if (feedback.isString() && !feedback.toString().empty()) {
        utf8string name = feedback.toString();
        utf8string section;
        if (desc.readString("feedbackSection", section) && !section.empty())
            name = name + ":" + section;
        m_feedback = hostParticle(name);
    }
}

void Button::readHighlightImage(const LuaVar& desc)
{
    const LuaVar image = desc.getFirstOf("highlightImage");
    if (carriesEngineObject(image)) {
        m_highlightImage = sharedFromHandle<Image>(image);
    } else if (image.isString()) {
        utf8string name = image.toString();
        utf8string section;
        // A name that already carries a section keeps it: with section "menu", "glow" becomes
        // "glow:menu" but "glow:hud" stays as it is.
        if (name.bytes().find(':') == std::string::npos && desc.readString("section", section) &&
            !section.empty())
            name = name + ":" + section;
        m_highlightImage = hostImage(name);
    }
}

void Button::writeSetup(LuaVar& desc)
{
    Sprite::writeSetup(desc);
    if (!desc.isTable())
        return;
    // The two calls must stay qualified. Without the prefix they would find the button's own
    // methods of these names, which call writeSetup again and would recurse without end.
    iHitMask::writeHitMaskSetup(desc);
    iInputListener::writeInputSetup(desc);
    // Written only for a disabled button, so a description without the key means an enabled one.
    if (m_stateFlags & StateDisabled)
        desc["enabled"] = false;
    desc["highlightFrame"] = m_highlightFrame;
    if (m_sounds.isTable()) {
        // The entries are copied into a new table, so later changes to the description's sounds do
        // not reach the button's.
        LuaVar sounds = LuaVar::newTable(desc.getState());
        for (const LuaVarIterator& entry : m_sounds)
            sounds[entry.key()] = entry.value();
        desc["sounds"] = sounds;
    }
    if (!m_fireKeys.empty()) {
        LuaVar keys = LuaVar::newTable(desc.getState());
        // Lua lists count from 1, hence i + 1. The character goes out as a number behind "#", the
        // form addFireKey hands to stringToInt, and with its case as first given, since
        // "character" is not lowered.
        for (int i = 0; i < m_fireKeys.size(); ++i)
            keys[i + 1] = utf8string("#") + intToHexString(2, static_cast<uint32_t>(m_fireKeys[i].character));
        desc["fireKey"] = keys;
    }
    const LuaVar& table = getLuaObject();
    if (table.isTable())
        desc["__onClickString"] = table.rawGet("__onClickString");
}

void Button::writeSetup(LuaVar& desc) const
{
    // Writing changes nothing of the button; the sprite's writer is not const.
    const_cast<Button*>(this)->writeSetup(desc);
}

void Button::writeHitMaskSetup(LuaVar& desc) const
{
    writeSetup(desc);
}

void Button::writeInputSetup(LuaVar& desc) const
{
    writeSetup(desc);
}

// ----- State -------------------------------------------------------------------------------------

const char* Button::getStateName() const
{
    if (m_stateFlags & StateDisabled)
        return "disabled";
    const int both = StateOver | StatePressed;
    if ((m_stateFlags & both) == both)
        return "pressed";
    if (m_stateFlags & both)
        return "highlight";
    return "normal";
}

// With a highlight frame the image's order is normal 0, over 1, pressed 2, disabled 3; without one
// it is normal 0, pressed 1, disabled 2. Pressed without the pointer over it gives frame 1 in both
// layouts.
int Button::getStateFrame() const
{
    if (m_stateFlags & StateDisabled)
        return m_highlightFrame ? 3 : 2;
    const bool over = m_stateFlags & StateOver;
    if (m_stateFlags & StatePressed)
        return over && m_highlightFrame ? 2 : 1;
    return over && m_highlightFrame ? 1 : 0;
}

// Derives everything visible from the flags, so it must run after any change to them, to the image
// or to m_highlightFrame. It can be called repeatedly, as the cursor request is pushed or popped
// only when needed.
void Button::updateState()
{
    const bool active =
        !isObsolete() && !(m_stateFlags & StateDisabled) && (m_stateFlags & (StateOver | StatePressed));
    if (active)
        m_cursorRequest.pushIfNotPushed(hostWindow());
    else
        m_cursorRequest.popIfPushed(hostWindow());

    int frame = getStateFrame();
    if (const std::shared_ptr<Image>& image = getImage())
        frame = std::max(0, std::min(frame, image->getFrameCount() - 1));
    setFrame(frame);

    if (m_label) {
        const LuaVar style = m_label->getLuaObject().rawGet(getStateName());
        if (style.isTable())
            m_label->setup(style);
    }
}

bool Button::acceptsCode(int)
{
    return true;
}

void Button::setEnabled(bool enabled)
{
    setStateFlag(StateDisabled, !enabled);
}

// Does nothing when the flag already has the wanted value, which spares the label a new setup on
// every mouse move. Callers here pass one flag at a time; with two flags of which one is set,
// turning them off would count as already done.
void Button::setStateFlag(int mask, bool on)
{
    const bool allSet = (m_stateFlags & mask) == mask;
    if (on == allSet)
        return;
    if (on)
        m_stateFlags |= mask;
    else
        m_stateFlags &= ~mask;
    updateState();
}

void Button::resetInputState()
{
    setStateFlag(StateOver, false);
    setStateFlag(StatePressed, false);
    m_keyArmed = false;
    // Needed even after the two calls above, since they skip updateState when neither flag was
    // set.
    m_cursorRequest.popIfPushed(hostWindow());
    releaseInputLock();
}

void Button::setImage(std::shared_ptr<Image> image)
{
    // Compared before the move below, which leaves the parameter empty. A new image may have
    // another number of frames, so the state's frame has to be chosen and clamped again.
    const bool changed = image != getImage();
    Sprite::setImage(std::move(image));
    if (changed)
        updateState();
}

// ----- Sounds and fire keys ----------------------------------------------------------------------

void Button::setSoundId(const utf8string& id, const utf8string& sound)
{
    // Assigning nil is how Lua removes a table entry, so an empty name silences that id.
    if (sound.empty()) {
        if (m_sounds.isTable())
            m_sounds[id] = LuaVar();
        return;
    }
    // The table is made on first use, in the Lua state of the button's own object; a button
    // without a state keeps no sounds.
    if (!m_sounds.toBool()) {
        LuaState* state = getLuaObject().getState();
        if (!state)
            return;
        m_sounds = LuaVar::newTable(state);
    }
    if (m_sounds.isTable())
        m_sounds[id] = sound;
}

void Button::playSound(const utf8string& id)
{
    if (!m_sounds.isTable())
        return;
    const LuaVar entry = m_sounds.rawGet(id.c_str());
    if (!entry.isString())
        return;
    utf8string name = entry.toString();
    // The section lies in the same table as the sounds and applies to all of them: click "tick"
    // with section "ui" plays "tick:ui".
    const LuaVar section = m_sounds.rawGet("section");
    if (section.isString() && !section.toString().empty())
        name = name + ":" + section.toString();
    if (const std::shared_ptr<iSoundEffect> sound = hostSound(name))
        sound->play(1.0f, 0.0f, 1.0f, false);
}

void Button::addFireKey(const utf8string& text)
{
    if (text.empty())
        return;
    // Text starting with "#" is read as a character number; of other text only the first character
    // counts, so "Enter" means the key E.
    const int code = text.bytes()[0] == '#' ? stringToInt(text) : static_cast<int>(text.at(0));
    // No character message carries anything else.
    if (code <= 0 || code > 0x10FFFF)
        return;
    KeyStroke key;
    key.character = code;
    // The lowered form is what findFireKey compares, so "A" and "a" give the same fire key.
    key.text = toLowerCodePoint(static_cast<uint32_t>(code));
    key.keyCode = 0;
    m_fireKeys.pushBack(key);
}

// Both the key code and the lowered text must agree. Keys from addFireKey have key code 0, so they
// match only strokes whose own code is 0. The handlers use the result just as a yes or no.
const KeyStroke* Button::findFireKey(const KeyStroke& stroke) const
{
    for (const KeyStroke& key : m_fireKeys)
        if (key.keyCode == stroke.keyCode && key.text == stroke.text)
            return &key;
    return nullptr;
}

// ----- Input -------------------------------------------------------------------------------------

bool Button::onMouseMoved(const MouseMessageData* mouse)
{
    if (!mouse)
        return false;
    // Taken before the flag changes, so the sound plays once as the pointer enters and not on each
    // move inside.
    const bool wasOver = m_stateFlags & StateOver;
    // A drag that began elsewhere does not highlight the button.
    const bool dragging = !(m_stateFlags & StatePressed) && (mouse->buttons & MouseLeft);
    const bool over = !dragging && isInside(mouse->x, mouse->y);
    if (over && !wasOver && isEnabled())
        playSound("over");
    setStateFlag(StateOver, over);
    return false;
}

bool Button::onMouseLeftDown(const MouseMessageData* mouse)
{
    if (!mouse)
        return false;
    const SmartPtr<Button> keep = keepAlive(this);
    const bool inside = isInside(mouse->x, mouse->y);
    setStateFlag(StateOver, inside);
    if (!inside)
        return false;
    if (!isEnabled()) {
        // Not consumed: what lies under a disabled button gets the press.
        playSound("disabled");
        return false;
    }
    // Firing on the press leaves the pressed flag off, so the release that follows reaches the
    // last branch of onMouseLeftUp, which consumes it without a second click.
    if (m_fireOnDown) {
        const bool clicked = click(mouse->x, mouse->y);
        setStateFlag(StateOver, !clicked);
        setStateFlag(StatePressed, false);
        return clicked;
    }
    // Only marks the press; the click comes in onMouseLeftUp if the button is still pressed and
    // the pointer still inside.
    setStateFlag(StatePressed, true);
    return true;
}

// A release outside cancels the press: no click, both flags off, message not consumed. After a
// click the over flag goes off as well, until a later mouse message finds the pointer inside.
bool Button::onMouseLeftUp(const MouseMessageData* mouse)
{
    if (!mouse)
        return false;
    const SmartPtr<Button> keep = keepAlive(this);
    const bool inside = isInside(mouse->x, mouse->y);
    bool over = false;
    bool result = false;
    if (inside && !isEnabled()) {
        over = true;
    } else if (inside && (m_stateFlags & StatePressed)) {
        result = click(mouse->x, mouse->y);
        over = !result;
    } else if (inside) {
        // The release after a click on button-down is the button's too.
        over = !m_fireOnDown;
        result = m_fireOnDown;
    }
    setStateFlag(StateOver, over);
    setStateFlag(StatePressed, false);
    return result;
}

bool Button::onKeyDown(const KeyboardMessageData* key)
{
    if (!key || !isEnabled() || !findFireKey(*key))
        return false;
    // Arms the click for onKeyUp. If a character message comes first, onChar clicks and click()
    // disarms, so one press does not click twice.
    m_keyArmed = true;
    setStateFlag(StatePressed, true);
    return true;
}

bool Button::onChar(const KeyboardMessageData* key)
{
    if (!key || !isEnabled() || !findFireKey(*key))
        return false;
    const SmartPtr<Button> keep = keepAlive(this);
    const bool clicked = clickByKey();
    setStateFlag(StatePressed, false);
    return clicked;
}

bool Button::onKeyUp(const KeyboardMessageData* key)
{
    if (!key || !isEnabled() || !findFireKey(*key))
        return false;
    const SmartPtr<Button> keep = keepAlive(this);
    // A letter's character message clicked already; a key without one clicks on its release.
    const bool armed = m_keyArmed;
    m_keyArmed = false;
    // An unarmed release still reports true: it belongs to a key press the button has already
    // answered.
    const bool clicked = armed ? clickByKey() : true;
    setStateFlag(StatePressed, false);
    return clicked;
}

// A key has no position, so the button's centre stands in for the pointer, and the feedback effect
// appears there.
bool Button::clickByKey()
{
    const PointF centre = getGlobalCenter();
    return click(centre.x, centre.y);
}

// ----- Click -------------------------------------------------------------------------------------

bool Button::click(float x, float y)
{
    const SmartPtr<Button> keep = keepAlive(this);
    m_keyArmed = false;
    playSound("click");
    const WidgetHost& host = widgetHost();
    if (m_feedback && host.emitParticle) {
        // The effect is given the topmost ancestor as its node, not the button; x and y are passed
        // on as they came.
        GameNode* top = this;
        while (top->getParent())
            top = top->getParent();
        host.emitParticle(m_feedback, top, x, y);
    }
    InputHandler* input = hostInputHandler();
    // The flash ends through the animation tree, which reaches only a button something holds;
    // one nothing holds would keep the input locked.
    if (m_flashTime > 0 && input && !isUnreferenced()) {
        // From here the input stays locked until fire() runs, or until the button is reset, has
        // its input state reset or is destroyed.
        m_inputLock.emplace(input->getInputLock());
        // The closures capture a weak reference, so they do not keep the button alive themselves
        // and do nothing once it is gone.
        const WeakRef<Button> weak(this);
        // The flash time is split over six repeats by integer division: 250 / 6 gives 41 for each,
        // the remainder being dropped.
        auto flash = std::make_shared<ModifierFractionFunc>(m_flashTime / 6, -1, [weak](float fraction) {
            if (SmartPtr<Button> button = weak.lock())
                button->setFlashValue(fraction);
        });
        flash->setRepeatCount(6);
        flash->setPingPong(true);
        newSceneAnimationGroup(utf8string())->add(flash);
        flash->add(ModifierFunction::create(
            [weak] {
                if (SmartPtr<Button> button = weak.lock())
                    button->fire();
            },
            SmartPtr<GameNode>(this)));
        // True means the click was accepted; onClick has not run yet on this path, but only when
        // the flash is over.
        return true;
    }
    fire();
    return true;
}

void Button::fire()
{
    const SmartPtr<Button> keep = keepAlive(this);
    // The lock and the flash end before the event is raised, so the script's handler finds the
    // input released and the button drawn normally.
    releaseInputLock();
    m_flashValue = 0.0f;
    fireEvent("onClick");
}

LuaTableRef Button::getCommandCallback()
{
    return LuaTableRef(getLuaObject(), "onClick");
}

// The sprite's own part of the step is added first. If the step also has "enabled", a further step
// switches the button, and that one is returned in place of the sprite's.
std::shared_ptr<Modifier> Button::addAnimationStep(AnimTree& animation, const LuaVar& step, int durationMs)
{
    std::shared_ptr<Modifier> result = Sprite::addAnimationStep(animation, step, durationMs);
    // A button nothing holds cannot be a modifier's client: holding it for one would end it.
    bool enabled = true;
    if (!step.isTable() || isUnreferenced() || !step.readBool("enabled", enabled))
        return result;
    const WeakRef<Button> weak(this);
    auto setter = ModifierFunction::create(
        [weak, enabled] {
            if (SmartPtr<Button> button = weak.lock())
                button->setEnabled(enabled);
        },
        SmartPtr<GameNode>());
    return animation.addStep(this, setter, durationMs);
}

// ----- Caption label -----------------------------------------------------------------------------

void Button::setLabelFromDescription(const LuaVar& desc)
{
    if (m_label) {
        m_label->setObsolete(true);
        m_label.reset();
    }
    ObjectFactory* factory = hostObjectFactory();
    if (!factory)
        return;
    const SmartPtr<Label> label = factory->createAs<Label>(desc);
    if (!label)
        return;
    m_label = label;
    const float width = getWidth();
    const float height = getHeight();
    label->setSize(width, height);
    label->setAlignH(Label::AlignCenter);
    label->setAnchorAlignment(4);
    // The anchor point is where the button's origin lies in its quad: the label's centre goes
    // to the quad's centre.
    label->setLocation(width * 0.5f - getAnchor().x, height * 0.5f - getAnchor().y);
    adoptChild(label.get());
}

void Button::setCaption(const utf8string& text)
{
    if (m_label)
        m_label->setText(text);
}

utf8string Button::getText() const
{
    return m_label ? m_label->getText() : utf8string();
}

// ----- Drawing and hit test ----------------------------------------------------------------------

void Button::draw(Graphics* graphics)
{
    if (!graphics)
        return;
    const std::shared_ptr<Quad>& quad = getQuad();
    if (m_highlightImage && (m_flashValue > 0.0f || (m_stateFlags & StateOver))) {
        if (std::shared_ptr<ImageFrame> frame = m_highlightImage->getFrame(0)) {
            graphics->setSprite(*this, quad);
            const RectF bounds = quad->getBoundingRect();
            const float cx = bounds.x + bounds.width * 0.5f;
            const float cy = bounds.y + bounds.height * 0.5f;
            const PointI size = frame->getFullSize();
            graphics->setImageFrame(frame);
            // Centres the image on the quad at its full size, whatever the button's size. Halving
            // in whole numbers keeps the offset integral: a width of 65 around a centre of 50
            // starts at 18.
            graphics->setQuadRect({cx - static_cast<float>(size.x / 2), cy - static_cast<float>(size.y / 2),
                                   static_cast<float>(size.x), static_cast<float>(size.y)});
            graphics->draw();
        }
    }
    // Set again because the highlight pass put its own frame and rectangle in place of the
    // sprite's.
    graphics->setSprite(*this, quad);
    graphics->draw();
    if (m_flashValue > 0.0f) {
        graphics->setSprite(*this, quad);
        graphics->setBlendMode(Renderer::BlendAdditive);
        // The flash scales with the button's own transparency: alpha 0.8 at flash value 0.5 adds
        // the sprite at 0.4.
        graphics->setAlpha(getAlpha() * m_flashValue);
        graphics->draw();
    }
}

// Tests from cheap to costly: size, then the quad in local coordinates, then the hit mask at
// whole-number coordinates. The negated comparisons also reject a size that is NaN.
bool Button::isInside(float x, float y) const
{
    const std::shared_ptr<Quad>& quad = getQuad();
    if (!(getWidth() > 0.0f) || !(getHeight() > 0.0f) || quad->isEmpty())
        return false;
    const PointF p = toLocal(x, y);
    if (!quad->contains(p))
        return false;
    // Hit-mask tests read and cache the frame's hit bits; the button itself does not change.
    return const_cast<Button*>(this)->hitTest(LuaIndexing::truncateToInt(p.x),
                                              LuaIndexing::truncateToInt(p.y)) != Miss;
}

// The mask comes from frame 0 in every state, so the clickable area does not change with the frame
// shown. An image without frames gives null.
std::shared_ptr<ImageFrame> Button::getHitMaskFrame()
{
    const std::shared_ptr<Image>& image = getImage();
    return image && image->getFrameCount() > 0 ? image->getFrame(0) : nullptr;
}

} // namespace Ovra
