// RoomStatistics: what a profile keeps about one room; so far the objects whose introduction
// the level has already played there. The shift records and saving come with the profile's
// records.
#pragma once

#include "core/utf8string.h"

#include <set>

namespace Cuv {

struct RoomStatistics
{
    // Names of what has been introduced in the room ("e<room>-<name>" for an entertainer,
    // "TRAY<room>-<size>" for a tray, else the node name). Ordered, so it saves in one order.
    std::set<Ovra::utf8string> seenIntroductionObjects;

    bool hasSeenIntroduction(const Ovra::utf8string& key) const
    {
        return seenIntroductionObjects.count(key) != 0;
    }
};

} // namespace Cuv
