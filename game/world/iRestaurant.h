// iRestaurant: the restaurant the game level runs, as its characters, tables and customers
// find it: the room of the shift, the tray, the staff, the counter and the tables. The game
// level hands it out through Level::getRestaurant; a plain level has none, and its hero does
// the work.
#pragma once

namespace Cuv {

class Character;
class Counter;
class Room;
class StationaryCharacter;
class Table;
class Tray;

class iRestaurant
{
public:
    virtual ~iRestaurant() = default;

    // The room the shift is played in; null when the level names none.
    virtual Room* getCurrentRoom() const = 0;
    // The hero's tray; null while the HUD has none.
    virtual Tray* getTray() const = 0;
    // Who cleans the tables now: the cleaner while it works, else the hero; null when a
    // cleaner blocks the work.
    virtual Character* cleaner() const = 0;
    virtual StationaryCharacter* entertainer() const = 0;
    // The counter of the current room's pay queue; null without one.
    virtual Counter* counter() const = 0;
    // The free table in play with the fewest chairs that seats the group; null for none.
    virtual Table* findFreeTable(int groupSize, bool allowUnclean) const = 0;
};

} // namespace Cuv
