// BalloonDialog: a speech or choice balloon a character or object says. Its speaker keeps
// it over itself through setPosition whenever the speaker re-places its children; the tip
// then touches the point the speaker names.
#pragma once

#include "core/Point.h"
#include "objects/SpriteExt.h"

namespace Cuv {

class BalloonDialog : public SpriteExt
{
public:
    BalloonDialog();
    ~BalloonDialog() override;

    // The target point is the offset plus the screen point, in the parent's coordinates
    // (the screen's without a parent), moved by the balloon's own Lua field "offset" and
    // floored; the balloon then stands with its tip on it.
    void setPosition(const Ovra::PointF& offset, const Ovra::PointF& screenPoint);

    const Ovra::PointF& getTargetPoint() const { return m_targetPoint; }
    // Where the tip points in the balloon's picture; the frame painter reports it.
    const Ovra::PointF& getTipPoint() const { return m_tipPoint; }
    // The image name of a tip of the balloon's own ("custom" tips); empty when it has none.
    const Ovra::utf8string& getCustomTip() const { return m_customTip; }
    void setCustomTip(const Ovra::utf8string& customTip) { m_customTip = customTip; }

    // "BalloonDialog" on "SpriteExt".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // Puts the tip on the target point, moved by (dx, dy).
    void applyPosition(float dx, float dy);

    Ovra::PointF m_tipPoint;
    Ovra::PointF m_targetPoint;
    Ovra::utf8string m_customTip;
};

} // namespace Cuv
