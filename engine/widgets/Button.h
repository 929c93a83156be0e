// Button: the sprite the player clicks or fires with a key. It shows one frame of its image per
// state (normal, highlight, pressed, disabled), asks for the hand cursor while the pointer is on
// it, plays a sound per event, may flash and emit a particle effect when clicked, and then calls
// the script's "onClick". An optional caption label follows the state with styles of its own.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "render/LockHolder.h"
#include "resources/iHitMask.h"
#include "scene/Sprite.h"
#include "window/CursorRequest.h"

#include <memory>
#include <optional>

namespace Ovra {

class Image;
class Label;
class ParticleLibrary;

class Button : public Sprite, public iInputListener, public iHitMask
{
public:
    using _Factory = NodeFactory<Button>;

    enum StateFlags
    {
        StateOver = 1,    // the pointer is on the button
        StatePressed = 2, // armed by a button-down or a key-down
        StateDisabled = 4,
        StateChecked = 8, // a switch's
    };
    // The cursor the button asks for while it can be clicked: the hand.
    static constexpr int HandCursor = 2;
    // The flash of "flash" = true: six ramps of 70 ms.
    static constexpr int DefaultFlashMs = 420;

    // At (0, 0) without image: what the factory makes before it applies the description.
    Button();
    // Showing the frame of the normal state.
    Button(float x, float y, std::shared_ptr<Image> image);
    // Gives back the cursor and the input lock; the listener part leaves the input handler.
    ~Button() override;
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    // The sprite, the hit mask and the input flags back to their defaults; enabled, neither
    // over nor pressed; no fire keys, no feedback, no flash; an existing sounds table emptied.
    // The highlight frame, fireOnDown, the highlight image, the label and the callbacks stay,
    // and the frame is not derived again. Whichever base is reset, the whole button is.
    void reset() override;
    void resetHitMask() override { reset(); }
    void resetFlags() override { reset(); }
    // The sprite's keys, the hit-mask keys and the input keys, then "enabled", "highlightFrame",
    // "fireOnDown", "sounds", "flash", "clickSound", "overSound", "disabledSound",
    // "soundSection", "fireKey", "onClick", "feedback" (with "feedbackSection"),
    // "highlightImage" (with "section") and "label"; finally the state is derived again, so
    // frame and label agree with every key read. Also what the other bases' readers do.
    void setup(const LuaVar& desc) override;
    void readSetup(const LuaVar& desc) override { setup(desc); }
    void readHitMaskSetup(const LuaVar& desc) override { setup(desc); }
    void readInputSetup(const LuaVar& desc) override { setup(desc); }
    // The sprite's, hit-mask and input keys, then "enabled" (false only), "highlightFrame",
    // "sounds" (a copy), "fireKey" ("#" and the hexadecimal code of each key) and
    // "__onClickString". Also what the other bases' writers do.
    void writeSetup(LuaVar& desc) override;
    void writeSetup(LuaVar& desc) const override;
    void writeHitMaskSetup(LuaVar& desc) const override;
    void writeInputSetup(LuaVar& desc) const override;

    // The highlight image under the button while over or flashing, the button, then the
    // button once more, added, while it flashes.
    void draw(Graphics* graphics) override;
    // Inside the quad and not a miss of the hit mask (no mask applies counts as inside).
    bool isInside(float x, float y) const override;
    bool isInputListener() const override { return true; }
    // Neither over nor pressed, the cursor given back and the input lock released. A flash
    // already running still ends with fire.
    void resetInputState() override;
    // The "onClick" entry of the button's table, where native handlers go too.
    LuaTableRef getCommandCallback() override;
    // The sprite's keys, then "enabled" (a bool) sets the state when the step runs; answers
    // that modifier when there is one, else what the sprite's keys answered.
    std::shared_ptr<Modifier> addAnimationStep(AnimTree& animation, const LuaVar& step,
                                               int durationMs) override;
    // The base setter; a new image derives the state's frame again.
    void setImage(std::shared_ptr<Image> image) override;
    // The first frame of the image, whatever the state shows; empty without frames.
    std::shared_ptr<ImageFrame> getHitMaskFrame() override;

    bool onKeyDown(const KeyboardMessageData* key) override;
    bool onKeyUp(const KeyboardMessageData* key) override;
    bool onChar(const KeyboardMessageData* key) override;
    bool onMouseMoved(const MouseMessageData* mouse) override;
    bool onMouseLeftDown(const MouseMessageData* mouse) override;
    bool onMouseLeftUp(const MouseMessageData* mouse) override;

    // Cursor request, frame and label style from the state bits.
    virtual void updateState();
    // Whether the button answers to the code; every code for a plain button.
    virtual bool acceptsCode(int code);
    virtual void setEnabled(bool enabled);
    virtual void setFireOnDown(bool fireOnDown) { m_fireOnDown = fireOnDown; }
    // Sets (on) or clears the bits of the mask; a change derives the state again.
    virtual void setStateFlag(int mask, bool on);
    // The sound under the id in the sounds table, in the table's "section" when it names one,
    // at full volume, centred, at normal pitch; nothing when any of that is missing.
    virtual void playSound(const utf8string& id);
    // The click at (x, y) in screen coordinates: the click sound, the feedback effect at the
    // point, then the flash (holding the input lock) or at once fire. Always true.
    virtual bool click(float x, float y);
    // Releases the input lock, ends the flash and calls the script's "onClick".
    virtual void fire();

    // A text sets sounds[id] (making the table when there is none); an empty text removes the
    // entry.
    void setSoundId(const utf8string& id, const utf8string& sound);
    // "#" and hexadecimal digits give that code ("#0d" is Enter's character); otherwise the
    // first character. An empty text, and a code that is no character, add nothing.
    void addFireKey(const utf8string& text);
    // The first fire key matched by the stroke's key code and lower-case text; null when none.
    const KeyStroke* findFireKey(const KeyStroke& stroke) const;
    // Replaces the caption label by a node made from the description, when that is a Label:
    // sized as the button, centred on it and adopted as its child. The old label leaves the
    // tree.
    void setLabelFromDescription(const LuaVar& desc);
    // Nothing without a caption label.
    void setCaption(const utf8string& text);
    // Empty without a caption label.
    utf8string getText() const;
    void setFlashValue(float value) { m_flashValue = value; }

    bool isEnabled() const { return !(m_stateFlags & StateDisabled); }
    int getStateFlags() const { return m_stateFlags; }
    // "disabled", "pressed", "highlight" or "normal".
    const char* getStateName() const;
    // The frame the state shows, before it is limited to the image's frames.
    int getStateFrame() const;
    bool hasHighlightFrame() const { return m_highlightFrame; }
    void setHighlightFrame(bool on) { m_highlightFrame = on; }
    bool isFireOnDown() const { return m_fireOnDown; }
    int getFlashTime() const { return m_flashTime; }
    void setFlashTime(int ms) { m_flashTime = ms; }
    float getFlashValue() const { return m_flashValue; }
    bool holdsInputLock() const { return m_inputLock.has_value() && m_inputLock->isHeld(); }
    const OvVector<KeyStroke>& getFireKeys() const { return m_fireKeys; }
    const LuaVar& getSounds() const { return m_sounds; }
    const std::shared_ptr<ParticleLibrary>& getFeedback() const { return m_feedback; }
    void setFeedback(std::shared_ptr<ParticleLibrary> library) { m_feedback = std::move(library); }
    const std::shared_ptr<Image>& getHighlightImage() const { return m_highlightImage; }
    void setHighlightImage(std::shared_ptr<Image> image) { m_highlightImage = std::move(image); }
    Label* getLabel() const { return m_label.get(); }
    const CursorRequest& getCursorRequest() const { return m_cursorRequest; }

    static void registerLuaClass(LuaState* state);

protected:
    // The keys Button reads itself, kept from the class library's copy.
    static const char* const ButtonKeys[];

private:
    // The click of a fire key, at the button's centre.
    bool clickByKey();
    void releaseInputLock() { m_inputLock.reset(); }
    void readSounds(const LuaVar& desc);
    void readFireKeys(const LuaVar& desc);
    void readOnClick(const LuaVar& desc);
    void readFeedback(const LuaVar& desc);
    void readHighlightImage(const LuaVar& desc);

    CursorRequest m_cursorRequest{HandCursor, this};
    int m_stateFlags = 0;
    LuaVar m_sounds;
    OvVector<KeyStroke> m_fireKeys;
    bool m_highlightFrame = true;
    bool m_fireOnDown = false;
    std::shared_ptr<ParticleLibrary> m_feedback;
    std::shared_ptr<Image> m_highlightImage;
    // Held while a flash runs.
    std::optional<LockHolder> m_inputLock;
    int m_flashTime = -1;
    float m_flashValue = 0.0f;
    SmartPtr<Label> m_label;
    // A fire key's key-down armed the button and nothing clicked since: its key-up may click.
    bool m_keyArmed = false;
};

} // namespace Ovra
