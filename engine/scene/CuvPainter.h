// CuvPainter: the framed painter. A frame of edge and corner pieces lies around one centre
// picture that reaches under the inner part of the frame; the dialog keeps exactly its size.
#pragma once

#include "scene/DialogPainter.h"

namespace Ovra {

class CuvPainter : public DialogPainter
{
public:
    using _Factory = SharedFactoryOf<CuvPainter>;

    CuvPainter();
    ~CuvPainter() override = default;

    // The nine-piece painter's keys, then "sides_offset_x" and "sides_offset_y" (numbers,
    // truncated toward zero). The clear colour, centring and bounds are read but not used.
    void readSetup(const LuaVar& desc) override;
    // A texture image of the scaled size that reports the dialog's own size. Always a texture:
    // this painter composes in software only, whatever useSoftwarePainting says.
    std::shared_ptr<Image> createImage(float width, float height) override;
    // No fitting: the dialog keeps the size it asks for.
    float fitWidth(float width) override { return width; }
    float fitHeight(float height) override { return height; }
    // The centre (a picture cut from its middle, or the centre colour), then the edges at their
    // full thickness and the corners. The target is not cleared first.
    void paintSoftware(const FramePtr& target) override;
    // Draws nothing.
    void paintHardware(Graphics&) override {}

    // In design units; the window scale applies when painting.
    int getSidesOffsetX() const { return m_sidesOffsetX; }
    int getSidesOffsetY() const { return m_sidesOffsetY; }

    // "CuvPainter", derived from "DialogPainter" (registered first when missing).
    static void registerLuaClass(LuaState* state);

private:
    int m_sidesOffsetX = 0;
    int m_sidesOffsetY = 0;
};

} // namespace Ovra
