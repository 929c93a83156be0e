// Path: the line a walking character follows, an ordered list of world points. The path
// finder writes the cell centres of a route into it; smoothing turns that staircase into
// straight runs, slight slants and rounded corners.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/Point.h"

namespace Ovra {
class LuaVar;
}

namespace Cuv {

class Level;
class PathFinder;
class Target;

// How a path is smoothed. Each key is read on its own from a character's table, else from
// the global table "pathSettings", else the default applies; a value of the wrong type counts
// as absent.
struct PathSettings
{
    bool doSlanting = true;
    // A slanted segment stays this close to the axis along one of its coordinates.
    float maxAxisDelta = 10.0f;
    // How far a dropped point may lie from the slanted segment.
    float maxPointDelta = 12.0f;
    // The largest ratio of the smaller to the larger coordinate difference of a slant.
    float maxSlope = 1.0f / 12.0f;
    bool doRounding = true;
    // The largest distance from a corner at which its arc starts and ends.
    float roundingRadius = 25.0f;
    // The angle in radians between consecutive arc points.
    float anglePerArcPoint = 0.3926991f;

    static PathSettings read(const Ovra::LuaVar& table);
};

class Path : public Ovra::BaseObject, public Ovra::OvVector<Ovra::PointF>
{
public:
    Path() = default;
    Path(std::initializer_list<Ovra::PointF> points) : Ovra::OvVector<Ovra::PointF>(points) {}
    ~Path() override = default;

    // The finder's route between the two targets' cells, with the start's exact position and
    // the goal's rounded one at the ends. False without a level, for a target that is not
    // valid (nothing is searched then) or when there is no route. Expects an empty path.
    bool find(PathFinder& finder, Level* level, const Target& from, const Target& to);

    // Drops the points of straight runs, then, as the settings say, joins small jogs into
    // slight slants and rounds the remaining corners into arcs.
    void smooth(const Ovra::LuaVar& settings);
    void smooth(const PathSettings& settings);

    // The three steps on their own.
    void removeStraightRuns();
    void slant(const PathSettings& settings);
    void roundCorners(const PathSettings& settings);
};

} // namespace Cuv
