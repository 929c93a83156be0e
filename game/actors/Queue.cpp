// Queue: building the lines, handing out positions, moving spots, closing up and balancing,
// and the searches over the lines.
#include "actors/Queue.h"

#include "actors/Character.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "core/Random.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "world/Level.h"

#include <array>

namespace Cuv {

using Ovra::LuaVar;

namespace {

// The description keys that Queue::setup() handles itself, named to OwnSetupKeys while the base
// setup runs.
constexpr std::array<const char*, 2> OwnKeys = {"autoSort", "positions"};

bool isFree(const std::shared_ptr<QueuePosition>& position)
{
    // A null entry counts as not free, so the methods that hand out positions pass over it.
    return position && !position->getSpot();
}

} // namespace

Queue::Queue()
{
    setLuaClass("Queue");
}

Queue::~Queue() = default;

void Queue::setup(const LuaVar& desc)
{
    {
        // The inner block limits the guard's life to the base setup; it is gone before the own
        // keys are read below.
        const OwnSetupKeys own(*this, OwnKeys);
        LuaObject::setup(desc);
    }
    if (!desc.isTable())
        return;
    const LuaVar autoSort = Ovra::LuaTableRef(desc, "autoSort").toLuaVar();
    // Any other type leaves the setting as it was: autoSort = 1 changes nothing.
    if (autoSort.isBoolean())
        m_autoSort = autoSort.toBool();
    const LuaVar positions = Ovra::LuaTableRef(desc, "positions").toLuaVar();
    // The positions are only stored here. The lines are built from them by init(), which has to
    // run before a position can be handed out.
    if (!positions.isNil())
        getLuaObject().rawSet("positions", positions);
}

void Queue::init()
{
    // Lines once built are kept, since rebuilding them would drop the positions that spots already
    // stand on.
    if (!m_lines.empty())
        return;
    const LuaVar positions = Ovra::LuaTableRef(getLuaObject(), "positions").toLuaVar();
    if (!positions.isTable())
        return;
    m_lines.reserve(positions.countEntries());
    for (const auto& lineEntry : positions) {
        Line line;
        // An entry that is no table still adds an empty line, which keeps the line numbers in step
        // with the entries.
        if (lineEntry.value().isTable()) {
            for (const auto& entry : lineEntry.value()) {
                const LuaVar& value = entry.value();
                if (value.isString()) {
                    // A name no object of the level has adds nothing.
                    Object* object = currentLevel ? currentLevel->findByName(value.toString()) : nullptr;
                    if (object)
                        line.pushBack(std::make_shared<QueuePosition>(object, this));
                } else {
                    Ovra::PointF point;
                    Ovra::pointFromLua(value, point);
                    line.pushBack(std::make_shared<QueuePosition>(point, this));
                }
            }
        }
        m_lines.pushBack(line);
    }
}

// ----- Handing out positions -------------------------------------------------------------------

std::shared_ptr<QueuePosition> Queue::getBestQueuePosition() const
{
    if (m_autoSort) {
        // Behind the people already in the shortest line, even where a place in front is free.
        int bestLine = -1;
        int bestCount = 0;
        for (int index = 0; index < m_lines.size(); ++index) {
            int count = 0;
            for (const std::shared_ptr<QueuePosition>& position : m_lines[index])
                count += position && position->getSpot() ? 1 : 0;
            if (bestLine < 0 || count < bestCount) {
                bestLine = index;
                bestCount = count;
            }
        }
        if (bestLine < 0)
            return nullptr;
        const Line& line = m_lines[bestLine];
        // The count serves as the first index to try. With places held, free, held, free the count
        // is 2; place 2 is taken, so place 3 is returned and the gap at 1 is left for
        // sortPositions().
        for (int index = bestCount; index < line.size(); ++index)
            if (isFree(line[index]))
                return line[index];
        return nullptr;
    }

    std::shared_ptr<QueuePosition> best;
    int bestIndex = 0;
    for (const Line& line : m_lines) {
        for (int index = 0; index < line.size(); ++index) {
            if (!isFree(line[index]))
                continue;
            if (!best || index < bestIndex) {
                best = line[index];
                bestIndex = index;
            }
            // Later places in this line have a higher index and cannot win.
            break;
        }
        // Nothing can be nearer than place 0, so the other lines need no look.
        if (best && bestIndex == 0)
            break;
    }
    return best;
}

std::shared_ptr<QueuePosition> Queue::getRandomQueuePosition() const
{
    Ovra::OvVector<std::shared_ptr<QueuePosition>> free;
    for (const Line& line : m_lines)
        for (const std::shared_ptr<QueuePosition>& position : line)
            if (isFree(position))
                free.pushBack(position);
    // With no free place there is nothing to index below.
    if (free.empty())
        return nullptr;
    const int drawn = Ovra::getGlobalRandom()->getInt(0, 10000 * free.size());
    return free[drawn / 10000];
}

std::shared_ptr<QueuePosition> Queue::getQueuePosition(int line, int index) const
{
    // The line number is checked before the last test uses it to read the line's size.
    if (line < 0 || line >= m_lines.size() || index < 0 || index >= m_lines[line].size())
        return nullptr;
    const std::shared_ptr<QueuePosition>& position = m_lines[line][index];
    // A held place gives null just like one out of range.
    return isFree(position) ? position : nullptr;
}

// Spot and position point at each other, so a move rewrites both sides together. When the target
// is held, the two spots trade places. A spot without a position, or one already at the target, is
// left alone.
void Queue::moveSpot(const std::shared_ptr<QueueSpot>& spot, const std::shared_ptr<QueuePosition>& target)
{
    const std::shared_ptr<QueuePosition> old = spot ? spot->getQueuePosition() : nullptr;
    if (!old || !target || old == target)
        return;
    // Read before the target is overwritten, or the spot standing there would be lost. If B moves
    // from place 3 to place 0 held by A, A ends at place 3.
    const std::shared_ptr<QueueSpot> displaced = target->getSpot();
    spot->setQueuePosition(target);
    target->setSpot(spot);
    if (displaced)
        displaced->setQueuePosition(old);
    // With a free target this is null, which empties the old place.
    old->setSpot(displaced);
}

// ----- Sorting ---------------------------------------------------------------------------------

void Queue::sortPositions()
{
    // Each call makes one move at most, and the search then starts afresh because the move has
    // changed which places are free.
    while (closeUpOnce()) {
    }
    if (!m_autoSort)
        return;
    while (balanceOnce()) {
    }
}

// Moves one arrived spot up to the first gap of its line. With A, free, free, C and C arrived, the
// gap is noted at 1, C is found behind place 2, and C goes straight to place 1.
bool Queue::closeUpOnce()
{
    for (const Line& line : m_lines) {
        int firstFree = -1;
        // Stops one short of the end because the place behind is read too.
        for (int index = 0; index + 1 < line.size(); ++index) {
            // An occupied place does not end the search for the first gap.
            if (!isFree(line[index]))
                continue;
            if (firstFree < 0)
                firstFree = index;
            const std::shared_ptr<QueuePosition>& behind = line[index + 1];
            if (behind && behind->isArrived()) {
                moveSpot(behind->getSpot(), line[firstFree]);
                return true;
            }
        }
    }
    return false;
}

bool Queue::balanceOnce()
{
    int freeLine = -1;
    int freeIndex = 0;
    int heldLine = -1;
    int heldIndex = 0;
    for (int lineIndex = 0; lineIndex < m_lines.size(); ++lineIndex) {
        const Line& line = m_lines[lineIndex];
        for (int index = 0; index < line.size(); ++index) {
            const bool arrived = line[index] && line[index]->isArrived();
            // A place whose spot has not arrived qualifies as well; moveSpot() then swaps the two.
            if (!arrived && (freeLine < 0 || index < freeIndex)) {
                freeLine = lineIndex;
                freeIndex = index;
            }
            if (arrived && (heldLine < 0 || index > heldIndex)) {
                heldLine = lineIndex;
                heldIndex = index;
            }
        }
    }
    // A move must bring the spot nearer the front, so 2 against 2 ends the balancing. Past this
    // test freeIndex is below heldIndex and thus a valid index in the held line too.
    if (freeLine < 0 || heldLine < 0 || freeIndex >= heldIndex)
        return false;
    // A gap in the deepest line itself is closed up by that line.
    if (isFree(m_lines[heldLine][freeIndex]))
        return false;
    moveSpot(m_lines[heldLine][heldIndex]->getSpot(), m_lines[freeLine][freeIndex]);
    return true;
}

// ----- Searches --------------------------------------------------------------------------------

int Queue::indexInLine(const QueuePosition* position) const
{
    if (!position)
        return -1;
    for (const Line& line : m_lines)
        for (int index = 0; index < line.size(); ++index)
            if (line[index].get() == position)
                return index;
    return -1;
}

// Together with indexInLine() this gives the pair that getQueuePosition() takes, which still
// answers null while the place is held.
int Queue::findLine(const QueuePosition* position) const
{
    if (!position)
        return -1;
    for (int index = 0; index < m_lines.size(); ++index) {
        for (const std::shared_ptr<QueuePosition>& held : m_lines[index]) {
            if (held.get() == position)
                return index;
        }
    }
    return -1;
}

bool Queue::holdsCharacter(const Character* character) const
{
    // Without this test a null argument would match a spot whose character is null.
    if (!character)
        return false;
    for (const Line& line : m_lines) {
        for (const std::shared_ptr<QueuePosition>& position : line) {
            const std::shared_ptr<QueueSpot> spot = position ? position->getSpot() : nullptr;
            if (spot && spot->getCharacter() == character)
                return true;
        }
    }
    return false;
}

bool Queue::hasFreePosition() const
{
    for (const Line& line : m_lines)
        for (const std::shared_ptr<QueuePosition>& position : line)
            if (isFree(position))
                return true;
    return false;
}

QueueSpot* Queue::getFirstSpot() const
{
    std::shared_ptr<QueueSpot> first;
    int firstIndex = 0;
    for (const Line& line : m_lines) {
        for (int index = 0; index < line.size(); ++index) {
            std::shared_ptr<QueueSpot> spot = line[index] ? line[index]->getSpot() : nullptr;
            if (!spot)
                continue;
            if (!first || index < firstIndex) {
                first = std::move(spot);
                firstIndex = index;
            }
            // Only the frontmost spot of each line competes; the lowest index wins, and on a tie
            // the earlier line.
            break;
        }
    }
    // The character holds the spot; the queue only points at it.
    return first.get();
}

// Ordered line by line, each from the front, with free places left out. The shared pointers keep
// the spots alive for the caller even if the queue changes meanwhile.
Ovra::OvVector<std::shared_ptr<QueueSpot>> Queue::getSpots() const
{
    Ovra::OvVector<std::shared_ptr<QueueSpot>> spots;
    for (const Line& line : m_lines)
        for (const std::shared_ptr<QueuePosition>& position : line)
            if (std::shared_ptr<QueueSpot> spot = position ? position->getSpot() : nullptr)
                spots.pushBack(spot);
    return spots;
}

} // namespace Cuv
