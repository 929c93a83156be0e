// Table: construction, chairs and decorations, plates, the group, and the cleaning and
// entertaining work.
#include "kitchen/Table.h"

#include "actors/Customer.h"
#include "actors/CuvCharacter.h"
#include "actors/GuestGroup.h"
#include "actors/StationaryCharacter.h"
#include "core/DebugLog.h"
#include "kitchen/Chair.h"
#include "lua/LuaCall.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "media/ModifierParticles.h"
#include "modifiers/ModifierGroup.h"
#include "objects/WorkTask.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"
#include "sprites/Animation.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"
#include "world/Level.h"
#include "world/iRestaurant.h"
#include "world/iShiftStatistics.h"

#include <algorithm>
#include <array>
#include <string>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Collects a table's chairs by name, shows and removes plate sprites as the plate state moves
// between empty, full and dirty, and handles the cleaning and entertaining tasks done at it. Level
// initialisation fills the chair list that the plates, the hit test and the release of guests
// walk, so it has to run first. A finished cleaning returns to the empty state through
// updatePlate, which alone writes the state here. The group is held weakly, so the work methods
// lock it and handle its absence. The names below are indexed by state value and must keep the
// enum's order.
const std::array<const char*, 3> kPlateStateNames = {"empty", "full", "dirty"};
constexpr int DecorationCount = 10;
// The anchor alignment at the centre of the 3 x 3 grid.
constexpr int AnchorCentre = 4;

// The game level's restaurant; a plain level has none.
const iRestaurant* tableRestaurant()
{
    // Null stands for both no level and a level without a restaurant, so callers need only one
    // test.
    return currentLevel ? currentLevel->getRestaurant() : nullptr;
}

// The working character of a task: its actor when that is a character.
Character* workerOf(WorkTask* task)
{
    return task ? dynamic_cast<Character*>(task->getActor()) : nullptr;
}

// The level's cleaner; a plain level has no staff, so its hero cleans.
Character* levelCleaner()
{
    // Once there is a restaurant its answer is final, even a null one; the hero is no fallback
    // there.
    if (const iRestaurant* restaurant = tableRestaurant())
        return restaurant->cleaner();
    return currentLevel ? currentLevel->getHero() : nullptr;
}

StationaryCharacter* levelEntertainer()
{
    // Callers test for null before comparing, because a missing worker would otherwise equal a
    // missing entertainer.
    const iRestaurant* restaurant = tableRestaurant();
    return restaurant ? restaurant->entertainer() : nullptr;
}

// An integer from the character's table; the default when it holds no number.
int intOf(const Character* character, const char* key, int defaultValue)
{
    const LuaVar value = LuaTableRef(character->getLuaObject(), key).toLuaVar();
    return value.isNumber() ? Ovra::LuaIndexing::truncateToInt(value.toNumber()) : defaultValue;
}

// The base duration scaled by the working character's factor, both truncated toward zero.
int scaledDuration(Table& table, Character& worker, const char* baseKey, const char* factorKey)
{
    const int base = table.calcValueInt(baseKey, 0);
    // A base of 2500 with a factor of 0.75 gives 1875; a base of 3 with 0.5 gives 1.5, cut to 1.
    return Ovra::LuaIndexing::truncateToInt(worker.calcValue(factorKey, 1.0f) * static_cast<float>(base));
}

} // namespace

Table::Table() : m_plateContainer(new Ovra::GameNode())
{
    setLuaClass("Table");
    storeClickable(true);
    adoptChild(m_plateContainer.get());
    setIntroductionTextId("NEW_TABLE");
}

// Defined here because the header only forward-declares the classes its smart pointers hold, while
// this file includes them in full.
Table::~Table() = default;

// ----- Chairs and decorations -------------------------------------------------------------------

void Table::onLevelInitialized()
{
    const utf8string prefix = getName() + "_chair";
    // Numbering must have no gaps: with chairs 1, 2 and 4 the search ends at 3 and the fourth is
    // not gathered. Without a current level the loop does not run at all.
    for (int i = 1; currentLevel; ++i) {
        Chair* chair = dynamic_cast<Chair*>(currentLevel->getStation(prefix + std::to_string(i)));
        if (!chair)
            break;
        // Gathering again must not seat a second plate (or stand a guest up twice) per chair.
        if (std::find(m_chairs.begin(), m_chairs.end(), SmartPtr<Chair>(chair)) == m_chairs.end())
            m_chairs.pushBack(SmartPtr<Chair>(chair));
        chair->setTable(this);
    }
    // The order matters later: adoptSeatedClips appends the guests in this order, so those on
    // chairs with a greater floor value draw in front of the others.
    std::stable_sort(m_chairs.begin(), m_chairs.end(),
                     [](const SmartPtr<Chair>& a, const SmartPtr<Chair>& b) {
                         const float floorA = a->getWorldFloor();
                         const float floorB = b->getWorldFloor();
                         if (floorA != floorB)
                             return floorA < floorB;
                         // Names compare as bytes, so on an equal floor "_chair10" sorts before
                         // "_chair2".
                         return a->getName().bytes() < b->getName().bytes();
                     });
    // Replaces whatever count setNumChairs gave before the chairs were gathered.
    m_numChairs = m_chairs.size();

    if (!currentLevel)
        return;
    for (int i = 1; i <= DecorationCount; ++i) {
        // Each number is looked up on its own, so unlike with the chairs a missing or empty entry
        // is skipped and later ones still count.
        const LuaVar name = getLuaObject()[utf8string("decoration" + std::to_string(i))].toLuaVar();
        if (!name.isString() || name.toString().empty())
            continue;
        Ovra::GameNode* node = currentLevel->findChild(name.toString(), true);
        if (node && node != this)
            Ovra::GameNode::becomeChildOf(node, this, true);
    }
}

Chair* Table::getChairByIndex(int index) const
{
    // The list is sorted by floor, so a position in it says nothing about the chair's number and
    // the name is searched instead. Index 0 means "_chair1"; widening before the addition keeps
    // the largest int from overflowing.
    const utf8string name = getName() + "_chair" + std::to_string(static_cast<long long>(index) + 1);
    for (const SmartPtr<Chair>& chair : m_chairs)
        if (chair->getName() == name)
            return chair.get();
    return nullptr;
}

Chair* Table::getChairOfOccupant(const Object* occupant) const
{
    // Without this test a null argument would match a chair whose first occupant is null.
    if (!occupant)
        return nullptr;
    for (const SmartPtr<Chair>& chair : m_chairs)
        if (chair->getOccupant(0) == occupant)
            return chair.get();
    return nullptr;
}

void Table::releaseChairs()
{
    // Standing up may run code that drops the last reference to the table; this one keeps it alive
    // until the flag below is written.
    const SmartPtr<Table> keep(this);
    // The loop walks a copy, so a change to m_chairs while guests stand up cannot invalidate it.
    const Ovra::OvVector<SmartPtr<Chair>> chairs = m_chairs;
    for (const SmartPtr<Chair>& chair : chairs)
        chair->standUp();
    m_dontCleanTableNow = false;
}

void Table::adoptSeatedClips()
{
    for (const SmartPtr<Chair>& chair : m_chairs)
        for (int i = 0; i < chair->getNumOccupants(); ++i) {
            auto* seated = dynamic_cast<CuvCharacter*>(chair->getOccupant(i));
            CuvCharacter* clip = seated ? seated->getTableCopy() : nullptr;
            // Adopting a copy the table already holds brings it to the front.
            if (clip)
                adoptChild(clip);
        }
}

// ----- Plates -----------------------------------------------------------------------------------

void Table::updatePlate(int state)
{
    if (state < PlatesEmpty || state > PlatesDirty)
        return;
    // m_plateState still holds the old state here and is overwritten only at the end; the
    // comparison depends on that.
    if (state != m_plateState && m_plateState == PlatesDirty)
        removeOverhead(true);

    if (state == PlatesFull) {
        int occupants = 0;
        for (const SmartPtr<Chair>& chair : m_chairs)
            occupants += chair->getNumOccupants();
        // A repeated "full" with three guests and three plates creates nothing and only sets the
        // frames again.
        if (m_plates.size() != occupants) {
            Ovra::ResourceManager* resources = Ovra::currentResourceManager();
            const utf8string section = currentLevel ? currentLevel->resourceSection() : utf8string();
            for (const SmartPtr<Chair>& chair : m_chairs) {
                if (chair->getNumOccupants() < 1)
                    continue;
                utf8string name = "plate";
                if (auto* customer = dynamic_cast<Customer*>(chair->getOccupant(0))) {
                    // A customer's script can name its own plate image. An answer that is no
                    // string leaves "plate" in place, and an empty string means no plate for this
                    // chair.
                    const LuaVar own = LuaTableRef(customer->getLuaObject(), "getPlateResource").toLuaVar();
                    if (own.toBool()) {
                        const LuaVar answer = own.call(customer->getLuaObject());
                        if (answer.isString())
                            name = answer.toString();
                    }
                }
                if (name.empty())
                    continue;
                const Ovra::PointF& at = chair->getPlatePosition();
                // With the name "plate" and the section "room3" the image asked for is
                // "plate_right:room3". Without a resource manager the sprite is still made, with a
                // null image.
                const SmartPtr<Ovra::Sprite> plate(new Ovra::Sprite(
                    at.x, at.y, resources ? resources->getImage(name + "_right:" + section) : nullptr));
                m_plates.pushBack(plate);
                plate->setAnchorAlignment(AnchorCentre);
                // The plate position is given in the chair's coordinates, so the plate is first
                // the chair's child; the move to the container then keeps its place on the screen.
                chair->adoptChild(plate.get());
                Ovra::GameNode::becomeChildOf(plate.get(), m_plateContainer.get(), false);
            }
        }
    }

    for (const SmartPtr<Ovra::Sprite>& plate : m_plates) {
        if (state == PlatesEmpty)
            plate->setObsolete(true);
        else
            plate->setFrame(state == PlatesFull ? 0 : 1);
    }
    // Cleared only after the loop above has marked each plate obsolete; the next "full" then
    // counts from zero and makes new plates.
    if (state == PlatesEmpty)
        m_plates.clear();
    else if (state == PlatesDirty)
        createOverhead("ICON_EXCLAMATION", nullptr, utf8string(), 2);
    m_plateState = state;
}

Ovra::utf8string Table::plateStateName(int state)
{
    if (state < 0 || state >= static_cast<int>(kPlateStateNames.size()))
        return Ovra::utf8string();
    return kPlateStateNames[state];
}

int Table::plateStateOf(const Ovra::utf8string& name)
{
    for (size_t i = 0; i < kPlateStateNames.size(); ++i)
        if (name == kPlateStateNames[i])
            return static_cast<int>(i);
    // updatePlate ignores -1 because it lies below PlatesEmpty, so passing on the result for an
    // unknown name changes nothing.
    return -1;
}

bool Table::allEmpty(Level* level)
{
    if (!level)
        return false;
    // Stops at the first table with plates on it.
    const bool foundPlates = Level::walkBelow(level->getGameLayer().get(), [](Ovra::GameNode* node) {
        // Returning true ends the walk. Full and dirty tables both count as having plates, and
        // nodes that are no table let the walk go on.
        const auto* table = dynamic_cast<const Table*>(node);
        return table && !table->isClean();
    });
    return !foundPlates;
}

// ----- Group ------------------------------------------------------------------------------------

GuestGroup* Table::getGroup() const
{
    return m_group.get();
}

void Table::setGroup(GuestGroup* group)
{
    m_group = group;
}

bool Table::isOccupied() const
{
    return m_group.isLive();
}

// ----- Work -------------------------------------------------------------------------------------

bool Table::allowWork(Object* character)
{
    StationaryCharacter* entertainer = levelEntertainer();
    if (entertainer && character == entertainer && !m_usedInGameplay)
        return false;

    Ovra::LuaState* state = getLuaObject().getState();
    LuaVar super = LuaTableRef(getLuaObject().getMetatable(), "super").toLuaVar();
    // The Table class's own allowWork is this function: a script class derived from Table
    // would come straight back here, so the search goes on above it.
    const LuaVar self = Ovra::getLuaClass("Table", state);
    const LuaVar native = self.isTable() ? self.rawGet("allowWork") : LuaVar();
    // For a script class derived from Table the first "super" is Table itself, whose entry equals
    // the native one, so the loop steps on to Object. The nil test matters: a nil native would
    // equal each missing entry and the climb would run past the top.
    while (super.isTable() && !native.isNil() && LuaTableRef(super, "allowWork").toLuaVar() == native)
        super = LuaTableRef(super, "super").toLuaVar();
    const LuaVar function = super.isTable() ? LuaTableRef(super, "allowWork").toLuaVar() : LuaVar();
    if (!function.isCallable()) {
        Ovra::debugLog("Table", "no allowWork above table '" + getName().bytes() + "': work refused");
        return false;
    }
    if (character)
        return function.call(super, character->getLuaObject()).toBool();
    // A null character is passed on as an explicit nil, since it has no Lua object to ask for.
    return function.call(super, LuaVar(state)).toBool();
}

Object* Table::cpp_getWorkCharacter()
{
    const iRestaurant* restaurant = tableRestaurant();
    if (!restaurant)
        return Object::cpp_getWorkCharacter();
    StationaryCharacter* entertainer = restaurant->entertainer();
    // Checked before the plates, so a selected entertainer is chosen even at a dirty table.
    if (entertainer && entertainer->isSelected())
        return entertainer;
    if (m_plateState == PlatesDirty && !m_dontCleanTableNow)
        return restaurant->cleaner();
    // No null test is needed: the restaurant found above came from currentLevel.
    return currentLevel->getHero();
}

bool Table::onWorkStart(WorkTask* task)
{
    Character* worker = workerOf(task);
    StationaryCharacter* entertainer = levelEntertainer();
    if (worker && worker == entertainer) {
        const SmartPtr<GuestGroup> group = m_group.lock();
        // The task is accepted without a duration, an animation or an entry in the statistics.
        if (!group)
            return true;
        // The base duration comes from the table and the factor from the entertainer.
        const int duration =
            scaledDuration(*this, *entertainer, "entertainDuration", "actorEntertainDurationMultiplier");
        const int cycles = intOf(entertainer, "entertainCycles", -1);
        utf8string animation = "entertain";
        const LuaVar named = LuaTableRef(entertainer->getLuaObject(), "workAnimation").toLuaVar();
        if (named.isString())
            animation = named.toString();
        entertainer->setDirection(Character::Down);
        entertainer->playNamedAnimation(animation, cycles, Animation::Stay, 0, false);
        // An animation without frames keeps the frame time it has.
        if (entertainer->getImage() && entertainer->getFrameCount() > 0)
            entertainer->matchFrameTime(duration);
        task->setDuration(duration);
        group->setBeingEntertained(true);
        const utf8string sound =
            LuaTableRef(entertainer->getLuaObject(), "workSoundId").toLuaVar().convertToString();
        if (!sound.empty())
            playSound(sound, 1.0f, calcSoundPan(screenX()), 1.0f);
        if (iShiftStatistics* statistics = currentLevel ? currentLevel->getShiftStatistics() : nullptr)
            statistics->incEntertainCount();
        return true;
    }

    // Other work, such as a delivery, needs no preparation here; onWorkFinish passes it to the
    // group.
    if (m_plateState != PlatesDirty)
        return true;
    if (!worker || worker != levelCleaner())
        return false;
    worker->setDirection(m_cleanDirection);
    const int duration = scaledDuration(*this, *worker, "cleanDuration", "actorCleanDurationMultiplier");
    worker->playNamedAnimation(m_cleanAnimation, intOf(worker, "cleanCycles", -1), Animation::Stay, 0, false);
    task->setDuration(duration);
    // The loop runs until onWorkFinish or onWorkCancel stops it, so both must keep calling
    // stopLoopSample.
    loopSample("SOUND_CLEANING_LOOP:sound", 1.0f, 0.0f, 1.0f);
    // Only the icon goes now; the state stays dirty until onWorkFinish empties the table.
    removeOverhead(true);
    return true;
}

void Table::onWorkFinish(WorkTask* task)
{
    // The calls below reach the group and scripts can follow from them, so the table holds a
    // reference to itself until it returns.
    const SmartPtr<Table> keep(this);
    Character* worker = workerOf(task);
    const SmartPtr<GuestGroup> group = m_group.lock();
    if (worker && worker == levelEntertainer()) {
        worker->playAnimation(worker->getDefaultAnimation());
        if (group)
            group->onEntertained();
        // Returning here keeps finished entertaining from also clearing dirty plates or counting
        // as a delivery.
        return;
    }
    if (m_plateState == PlatesDirty && !m_dontCleanTableNow) {
        if (worker && currentLevel && worker == currentLevel->getHero()) {
            Ovra::ResourceManager* resources = Ovra::currentResourceManager();
            if (std::shared_ptr<Ovra::ParticleLibrary> sparkle =
                    resources ? resources->getParticle("sparkletable:particles") : nullptr) {
                // Turns the sparkle position into an offset from the table: (300, 220) with the
                // table at (280, 200) gives (20, 20).
                const Ovra::PointF at = m_sparklePosition - getLocation();
                Ovra::addSceneAnimationGroup(utf8string())
                    ->add(Ovra::ModifierParticles::create(SmartPtr<Ovra::GameNode>(this), sparkle,
                                                          utf8string(), at.x, at.y, 0, 1));
            }
        }
        // The worker may be null, and the plates are cleared all the same.
        if (worker)
            worker->playAnimation(worker->getDefaultAnimation());
        updatePlate(PlatesEmpty);
        stopLoopSample();
        return;
    }
    // Reached with empty or full plates, and also with dirty ones while cleaning is held back.
    if (group)
        group->receiveDelivery();
}

void Table::onWorkCancel(WorkTask* /*task*/)
{
    stopLoopSample();
}

bool Table::def_isInside(float x, float y)
{
    // The count test comes first, so the occupant is read only when there is exactly one; chairs
    // with two are passed over.
    for (const SmartPtr<Chair>& chair : m_chairs)
        if (chair->getNumOccupants() == 1 && chair->getOccupant(0)->isInside(x, y))
            return true;
    return SpriteExt::def_isInside(x, y);
}

} // namespace Cuv
