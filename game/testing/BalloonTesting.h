// Fixture for balloon tests: the painter fixture with generated balloon art: nine pieces of
// 8 × 8 pixels, each one opaque colour, and a 12 × 16 "point" tip, under "gamescene".
#pragma once

#include "customers/BalloonDialog.h"
#include "customers/Order.h"
#include "testing/PainterTestSupport.h"

#include <string>

namespace Cuv::Testing {

class BalloonArtFixture : public Ovra::Testing::PainterFixture
{
protected:
    static constexpr uint32_t kPointColour = 0xFF00FF00u;
    static constexpr const char* kPieces[9] = {"balloon_topleft",    "balloon_top",    "balloon_topright",
                                               "balloon_left",       "balloon_middle", "balloon_right",
                                               "balloon_bottomleft", "balloon_bottom", "balloon_bottomright"};

    // Piece i is one opaque colour, so every pixel tells which piece put it there.
    static uint32_t pieceColour(int i) { return 0xFF000000u | uint32_t(0x10 * (i + 1)) << 16 | 0x40u; }

    void SetUp() override
    {
        PainterFixture::SetUp();
        Order::registerLuaClass(m_state.get());
        BalloonDialog::registerLuaClass(m_state.get());
        for (int i = 0; i < 9; ++i)
            addPiece(kPieces[i], 8, 8, pieceColour(i));
        addPiece("balloon_pointer1", 12, 16, kPointColour);
    }

    // The bare name tells the painter the piece exists; it then takes it from "gamescene".
    void addPiece(const char* name, int w, int h, uint32_t argb)
    {
        images[name] = addSolid((std::string(name) + ":gamescene").c_str(), w, h, argb);
    }
};

} // namespace Cuv::Testing
