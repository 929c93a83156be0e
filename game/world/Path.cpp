// Path: finding a route between two targets and smoothing it; all the arithmetic is in
// floats.
#include "world/Path.h"

#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaVar.h"
#include "world/PathFinder.h"
#include "world/Target.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

bool isZero(float value)
{
    return std::fabs(value) <= 0.001f;
}

float lengthOf(const PointF& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The first of the character's table and the global settings that holds the key with the
// right type; false, out untouched, when neither does.
bool readSetting(const LuaVar& own, const LuaVar& global, const char* key, bool& out)
{
    return (own.toBool() && own.readBool(key, out)) || (global.toBool() && global.readBool(key, out));
}

bool readSetting(const LuaVar& own, const LuaVar& global, const char* key, float& out)
{
    return (own.toBool() && own.readFloat(key, out)) || (global.toBool() && global.readFloat(key, out));
}

LuaVar globalSettings(const LuaVar& own)
{
    // A value without a Lua state falls back on the host's. With neither, the result is an empty
    // LuaVar, which readSetting skips, so the defaults stand.
    Ovra::LuaState* state = own.getState() ? own.getState() : Ovra::luaHost().luaState;
    return state ? LuaVar(state->getGlobal("pathSettings")) : LuaVar();
}

// Where the segment's normals through its arc's ends cross; false for parallel segments.
bool arcCentre(const PointF& c1, const PointF& n1, const PointF& c2, const PointF& n2, PointF& centre)
{
    // The first normal is vertical and the second horizontal, so the crossing is read off
    // directly: x from the first point, y from the second. The next case is the mirror image.
    if (isZero(n1.x) && isZero(n2.y)) {
        centre = {c1.x, c2.y};
        return true;
    }
    if (isZero(n1.y) && isZero(n2.x)) {
        centre = {c2.x, c1.y};
        return true;
    }
    // Both normals can be written as y over x, so the lines y = c.y + m * (x - c.x) are set equal
    // and solved for x. Equal slopes would divide by zero.
    if (!isZero(n1.x) && !isZero(n2.x)) {
        const float m1 = n1.y / n1.x;
        const float m2 = n2.y / n2.x;
        if (m1 != m2) {
            centre.x = (c2.y - m2 * c2.x - c1.y + m1 * c1.x) / (m1 - m2);
            centre.y = c1.y + m1 * (centre.x - c1.x);
            return true;
        }
    }
    // The same with x as a function of y, for a vertical normal that has no slope. With n1 = (0,
    // 1) and n2 = (1, 1) the form above is skipped, and here k1 = 0 and k2 = 1 give a crossing.
    if (!isZero(n1.y) && !isZero(n2.y)) {
        const float k1 = n1.x / n1.y;
        const float k2 = n2.x / n2.y;
        if (k1 != k2) {
            centre.y = (c2.x - k2 * c2.y - c1.x + k1 * c1.y) / (k1 - k2);
            centre.x = c1.x + k1 * (centre.y - c1.y);
            return true;
        }
    }
    return false;
}

} // namespace

PathSettings PathSettings::read(const LuaVar& table)
{
    PathSettings settings;
    const LuaVar global = globalSettings(table);
    readSetting(table, global, "doSlanting", settings.doSlanting);
    readSetting(table, global, "maxAxisDelta", settings.maxAxisDelta);
    readSetting(table, global, "maxPointDelta", settings.maxPointDelta);
    readSetting(table, global, "maxSlope", settings.maxSlope);
    readSetting(table, global, "doRounding", settings.doRounding);
    readSetting(table, global, "roundingRadius", settings.roundingRadius);
    readSetting(table, global, "anglePerArcPoint", settings.anglePerArcPoint);
    return settings;
}

bool Path::find(PathFinder& finder, Level* level, const Target& from, const Target& to)
{
    if (!level || !from.isValid() || !to.isValid())
        return false;
    if (!finder.find(level, from.getGridNode(), to.getGridNode(), *this))
        return false;
    // The route's end points are replaced by the real positions. If the route is a single point,
    // the goal is written last and wins.
    front() = from.getWorldPos();
    back() = to.getRoundedWorldPos();
    return true;
}

void Path::smooth(const LuaVar& settings)
{
    smooth(PathSettings::read(settings));
}

void Path::smooth(const PathSettings& settings)
{
    // The order matters. Straight runs go first so that the later steps see only real corners, and
    // slanting comes before rounding because it could drop the points of a finished arc.
    removeStraightRuns();
    if (settings.doSlanting)
        slant(settings);
    if (settings.doRounding)
        roundCorners(settings);
}

void Path::removeStraightRuns()
{
    // Only exactly horizontal or vertical runs are merged. After an erase the index stays, so the
    // same start is tried with the next point: (0,0) (10,0) (20,0) (20,10) loses (10,0), and then
    // (20,0) is kept as a corner.
    int i = 2;
    while (i < size()) {
        const PointF& a = (*this)[i - 2];
        const PointF& b = (*this)[i - 1];
        const PointF& c = (*this)[i];
        if ((b.x == a.x && c.x == a.x) || (b.y == a.y && c.y == a.y))
            eraseAt(i - 1);
        else
            ++i;
    }
}

void Path::slant(const PathSettings& settings)
{
    const float maxPointDeltaSquared = settings.maxPointDelta * settings.maxPointDelta;
    for (int a = 0; a + 2 < size(); ++a) {
        const PointF anchor = (*this)[a];
        // The farthest end is tried first, so the first one that passes drops the most points.
        for (int j = size() - 1; j >= a + 2; --j) {
            const PointF end = (*this)[j];
            const float dx = std::fabs(end.x - anchor.x);
            const float dy = std::fabs(end.y - anchor.y);
            if (dx > settings.maxAxisDelta && dy > settings.maxAxisDelta)
                continue;
            // Two equal ends slant by nothing.
            const float ratio = dx == 0 && dy == 0 ? 0.0f : (dy < dx ? dy / dx : dx / dy);
            // With the default of 1/12, a run of 100 across and 8 up (0.08) may slant, while 100
            // by 9 (0.09) may not.
            if (ratio > settings.maxSlope)
                continue;
            const PointF segment = end - anchor;
            const float segmentSquared = segment.x * segment.x + segment.y * segment.y;
            bool near = true;
            for (int k = a + 1; k < j && near; ++k) {
                const PointF offset = (*this)[k] - anchor;
                float t =
                    segmentSquared > 0 ? (offset.x * segment.x + offset.y * segment.y) / segmentSquared : 0;
                // Clamping measures to the nearest end when a point projects beyond the segment,
                // so a detour past either end is not mistaken for a close one.
                t = std::clamp(t, 0.0f, 1.0f);
                const PointF away = offset - segment * t;
                near = away.x * away.x + away.y * away.y <= maxPointDeltaSquared;
            }
            if (near) {
                // Removes the points strictly between anchor and end. The end moves to a + 1 and
                // is the next anchor; j no longer fits the shortened path, hence the break.
                erase(begin() + a + 1, begin() + j);
                break;
            }
        }
    }
}

void Path::roundCorners(const PathSettings& settings)
{
    if (size() < 3)
        return;
    // A step of no angle would sample an arc without end.
    const float step =
        settings.anglePerArcPoint > 0.001f ? settings.anglePerArcPoint : PathSettings().anglePerArcPoint;
    // The path is rebuilt in place, so the corners are read from a copy.
    const Ovra::OvVector<PointF> corners(*this);
    clear();
    pushBack(corners[0]);
    for (int index = 1; index + 1 < corners.size(); ++index) {
        const PointF& corner = corners[index];
        const PointF u = corners[index - 1] - corner;
        const PointF v = corners[index + 1] - corner;
        const float uLength = lengthOf(u);
        const float vLength = lengthOf(v);
        // A corner on a segment of no length has no direction to round towards.
        if (isZero(uLength) || isZero(vLength)) {
            pushBack(corner);
            continue;
        }
        // An arc takes at most half of the shorter side, so the arcs of two neighbouring corners
        // cannot overlap on the segment they share. Sides of 100 and 30 with the default radius
        // give min(15, 25) = 15.
        const float radius = std::min(0.5f * std::min(uLength, vLength), settings.roundingRadius);
        const PointF uShort = u * (radius / uLength);
        const PointF vShort = v * (radius / vLength);
        const PointF c1 = corner + uShort;
        const PointF c2 = corner + vShort;
        PointF centre;
        if (!arcCentre(c1, {-uShort.y, uShort.x}, c2, {-vShort.y, vShort.x}, centre)) {
            pushBack(corner);
            continue;
        }
        const PointF toC1 = c1 - centre;
        const PointF toC2 = c2 - centre;
        const float r1 = lengthOf(toC1);
        const float r2 = lengthOf(toC2);
        float alpha1 = std::atan2(toC1.y, toC1.x);
        float alpha2 = std::atan2(toC2.y, toC2.x);
        // atan2 jumps at half a turn, and without this the arc would go the long way round. For
        // 3.0 and -3.0 the second becomes about 3.28, leaving a sweep of 0.28 instead of -6.
        if (std::fabs(alpha1 - alpha2) > Pi) {
            if (alpha1 < alpha2)
                alpha1 += 2 * Pi;
            else
                alpha2 += 2 * Pi;
        }
        const float delta = alpha2 - alpha1;
        // Points a script gave may be NaN, and so the angle.
        const int steps = Ovra::LuaIndexing::truncateToInt(std::ceil(std::fabs(delta) / step));
        // Both ends are included, so the arc starts at c1 and ends at c2. A sweep of 1 radian at
        // the default step gives ceil(2.55) = 3 steps and four points.
        for (int i = 0; i <= steps; ++i) {
            const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
            const float angle = alpha1 + t * delta;
            // Both cuts lie equally far from the corner, so the two radii differ only by rounding;
            // blending them makes the last point land on c2.
            const float distance = r1 + t * (r2 - r1);
            pushBack({centre.x + std::cos(angle) * distance, centre.y + std::sin(angle) * distance});
        }
    }
    pushBack(corners[corners.size() - 1]);
}

} // namespace Cuv
