// LabelLetters: a label whose glyphs stand as separate centre-anchored sprites, one per
// visible glyph and font layer, so scripts and modifiers can move, turn, scale, tint or fade
// single letters while the label still lays the text out.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "widgets/Label.h"

#include <memory>

namespace Ovra {

class BitmapFont;
class GameNode;
class Sprite;

class LabelLetters : public Label
{
public:
    using _Factory = NodeFactory<LabelLetters>;
    // One list per font layer, the last layer's first: the order the letters were made in.
    using LetterLists = OvVector<OvVector<SmartPtr<Sprite>>>;

    // At (0, 0), no size, wrap style "auto", no font; the letter container is the first
    // child, and the label's colour and alpha reach the letters.
    LabelLetters();
    // The letters are marked obsolete: the tree may still hold them a moment.
    ~LabelLetters() override;

    // The label's keys; a font given there becomes the letters' font when it is a bitmap font.
    void setup(const LuaVar& desc) override;
    // Remakes the letters when the text was set since the last time; draws nothing itself:
    // the letters are drawn as children of the container.
    void draw(Graphics* graphics) override;
    // The letters are remade at the next draw, even for the same text.
    void setText(const utf8string& text) override;
    // Only a bitmap font makes letters; any other font, or none, makes none.
    void setFont(std::shared_ptr<Font> font) override;
    // The label's behaviour, then the container follows the anchor point, so the letters
    // stand where the label would draw its glyphs; also when the anchor stayed the same.
    void setAnchorAlignment(int type) override;
    void setAnchor(const Anchor& anchor) override;
    void setAnchorPoint(float x, float y) override;

    // The old letters go and new ones are made now instead of at the next draw: for callers
    // that animate the letters right away.
    void rebuildLetters();

    const LetterLists& getLetters() const { return m_letters; }
    int getLetterCount() const;
    GameNode* getLetterContainer() const { return m_letterContainer.get(); }
    bool areLettersDirty() const { return m_lettersDirty; }
    const std::shared_ptr<BitmapFont>& getBitmapFont() const { return m_bitmapFont; }

    // "LabelLetters" on "Label"; no members of its own.
    static void registerLuaClass(LuaState* state);

private:
    // Lays the label out and makes one sprite per glyph quad of every layer.
    void buildLetters();
    void clearLetters();
    void followAnchor();

    LetterLists m_letters;
    SmartPtr<GameNode> m_letterContainer;
    bool m_lettersDirty = true;
    std::shared_ptr<BitmapFont> m_bitmapFont;
};

} // namespace Ovra
