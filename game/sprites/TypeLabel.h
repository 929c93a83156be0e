// TypeLabel: a label that draws only the first characterIndex glyphs of its text, so a script
// can reveal it letter by letter. The label has no clock; whoever types raises the index.
#pragma once

#include "lua/ObjectFactory.h"
#include "widgets/Label.h"

namespace Cuv {

class TypeLabel : public Ovra::Label
{
public:
    using _Factory = Ovra::NodeFactory<TypeLabel>;

    // The label's defaults, drawing everything (characterIndex -1).
    TypeLabel();

    // Nothing at 0; the first characterIndex glyphs of every font layer while the index is
    // below the text's code-point count, so an outline and its fill appear together; the
    // whole text when the index is negative or not below that count.
    void draw(Ovra::Graphics* graphics) override;

    int characterIndex() const { return m_characterIndex; }
    // Takes effect at the next draw: the text is not laid out again, and a new text keeps it.
    void setCharacterIndex(int index) { m_characterIndex = index; }

    static void registerLuaClass(Ovra::LuaState* state);

private:
    int m_characterIndex = -1;
    // The cut quads of a partial draw; emptied after each draw so the label's own quads stay
    // free to be reshaped by the next layout, the storage kept so typing allocates once.
    Ovra::LayerQuads m_partial;
};

} // namespace Cuv
