// Seat: a station a game character sits down on; a copy of the seated character at the
// seat's table draws its upper body. The kitchen's chair is the one seat; it overrides these,
// and the character knows no more of it.
#pragma once

#include "actors/Station.h"
#include "core/utf8string.h"

namespace Cuv {

class CuvCharacter;

class Seat : public Station
{
public:
    // The facing and the animation a character sits down with.
    virtual int getDirection() const = 0;
    virtual const Ovra::utf8string& getSitAnimation() const = 0;
    // Moves the seated character's copy to the seat's table, in front of what the table
    // gained since; without a table the copy stays where it is.
    virtual void seatTableCopy(CuvCharacter* copy) = 0;
    // The occupant goes back to the game layer and off the seat.
    virtual void standUp() = 0;
};

} // namespace Cuv
