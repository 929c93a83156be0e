// SpriteExt: the appearance list and the search that turns an animation request into the name
// of the most valuable image that exists.
#include "objects/SpriteExt.h"

#include "level/Level.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

#include <algorithm>

namespace Cuv {

using Ovra::utf8string;

namespace {

const utf8string kBase = "base";

// Higher worths come first; the permutation steps use the same order.
bool higherWorth(const AnimationPart& a, const AnimationPart& b)
{
    // Names play no part, so parts of equal worth count as equivalent: the stable sort keeps their
    // order, and the permutation steps never swap them for each other.
    return a.worth > b.worth;
}

} // namespace

// ----- The appearance list -------------------------------------------------------------------

Appearance& SpriteExt::baseAppearance()
{
    for (Appearance& appearance : m_appearances)
        if (appearance.key == kBase)
            return appearance;
    // A missing base is added at the end of the list, empty and with worth 0. Even reading the
    // base can therefore lengthen the list, and a reference or iterator into it should not be held
    // across such a read.
    return m_appearances.pushBack(Appearance{kBase, utf8string(), 0});
}

void SpriteExt::setBaseAnimation(const utf8string& name)
{
    // Worth 0 leaves the worth of an existing base as it is.
    setAppearance(kBase, name, 0);
}

utf8string SpriteExt::getBaseAnimation()
{
    return getAnimation(kBase);
}

// The key is ignored: whichever one is asked for, the answer is the part of the base.
utf8string SpriteExt::getAnimation(const utf8string& /*key*/)
{
    return baseAppearance().part;
}

// A worth of 0 means "keep the present one". For an entry tray1 of worth 512, a call with tray1
// and 0 or 512 returns without a replay, while tray1 with 7 stores 7 and replays. A new entry
// given 0 stays at 0, and adding one replays even if its part is empty.
void SpriteExt::setAppearance(const utf8string& key, const utf8string& part, uint32_t worth)
{
    auto found = std::find_if(m_appearances.begin(), m_appearances.end(),
                              [&key](const Appearance& appearance) { return appearance.key == key; });
    if (found == m_appearances.end()) {
        found = &m_appearances.pushBack(Appearance{key, utf8string(), 0});
    } else if (found->part == part && (worth == 0 || worth == found->worth)) {
        return;
    }
    found->part = part;
    if (worth != 0)
        found->worth = worth;
    // Comes after both fields are stored, because the search behind the replay reads them from the
    // list.
    replayAfterAppearanceChange();
}

void SpriteExt::removeAppearance(const utf8string& key)
{
    auto found = std::find_if(m_appearances.begin(), m_appearances.end(),
                              [&key](const Appearance& appearance) { return appearance.key == key; });
    if (found == m_appearances.end())
        return;
    m_appearances.erase(found);
    // If the base itself was removed, the replay's first question puts an empty one back.
    replayAfterAppearanceChange();
}

// With an empty base no name can resolve, so the current record is played unconditionally.
// Otherwise the current record is played if its name still resolves, else the default record, else
// nothing.
void SpriteExt::replayAfterAppearanceChange()
{
    // Copies: playing replaces the records the request was read from.
    if (getBaseAnimation().empty() || canPlayAnimation(m_current.getName())) {
        const Animation record(m_current);
        playAnimation(record);
    } else if (canPlayAnimation(m_defaultRecord.getName())) {
        const Animation record(m_defaultRecord);
        playAnimation(record);
    }
}

void SpriteExt::setAllowAutoHorizontalFlip(bool allow)
{
    if (allow == m_allowAutoHorizontalFlip)
        return;
    m_allowAutoHorizontalFlip = allow;
    replayAnimation();
}

// ----- Name resolution ---------------------------------------------------------------------

void SpriteExt::collectAnimationFrames(const utf8string& name, AnimationPartList& parts)
{
    for (const Appearance& appearance : m_appearances)
        parts.parts.pushBack(AnimationPart{appearance.part, appearance.worth});
    // A request equal to the base's part is left out, since it would give names like cust1_cust1.
    // The base is read only after the loop, as that read may add to the list being walked.
    if (!name.empty() && name != getBaseAnimation())
        parts.parts.pushBack(AnimationPart{name, RequestedWorth});
}

void SpriteExt::removeEmptyParts(AnimationPartList& parts)
{
    Ovra::OvVector<AnimationPart>& list = parts.parts;
    // An empty name would leave a doubled underscore in the composed name, as in cust1__walk.
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const AnimationPart& part) { return part.name.empty(); }),
        list.end());
}

bool SpriteExt::imageExists(const utf8string& reference)
{
    if (currentLevel)
        return currentLevel->hasResource(reference, true);
    Ovra::ResourceManager* manager = resources();
    // Without a level and without a manager, no image exists.
    return manager && manager->hasResource(reference);
}

Ovra::ResourceManager* SpriteExt::resources()
{
    return Ovra::currentResourceManager();
}

// Returns the best name without its section, or an empty one if nothing fits. The list is
// reordered on the way.
utf8string SpriteExt::composeAnimationName(AnimationPartList& parts, const utf8string& section)
{
    Ovra::OvVector<AnimationPart>& list = parts.parts;
    if (list.empty())
        return utf8string();
    // The search tries every arrangement of the parts: a level remembers each answer, since
    // its index of names only grows (and then forgets them).
    std::string key;
    if (currentLevel) {
        // The key holds the section and the parts in their given order, because the first part
        // decides how each name starts. The separators keep neighbouring texts apart, so "ab", "c"
        // and "a", "bc" give different keys.
        key = section.bytes();
        for (const AnimationPart& part : list) {
            key += '\x1f';
            key += part.name.bytes();
            key += '\x1e';
            key += std::to_string(part.worth);
        }
        if (const Level::ComposedName* known = currentLevel->findComposedName(key)) {
            // The remembered order is restored too, so the caller finds the list just as a real
            // search would leave it.
            list = known->parts;
            return known->name;
        }
    }
    // Copied before sorting moves it: the part that came first must begin every candidate,
    // whatever its worth.
    const AnimationPart first = list[0];
    std::stable_sort(list.begin(), list.end(), higherWorth);
    // Gathers the whole worth of each mandatory part, not just the flag. With parts of flag|1 and
    // flag|512 the mask is flag|513, so a name holding only one of them is refused.
    uint32_t mandatoryMask = 0;
    for (const AnimationPart& part : list)
        if (part.worth & MandatoryWorth)
            mandatoryMask |= part.worth;

    const utf8string suffix = section.empty() ? utf8string() : ":" + section;
    uint32_t best = 0;
    utf8string result;
    do {
        // Arrangements come ordered by their first part's worth, highest first: once it is
        // below the remembered part's, none can start with that part any more.
        if (list[0].worth < first.worth) {
            // Left in worth order, as the full walk through the arrangements leaves it: the
            // overlay search takes parts out of this list and searches it again.
            std::stable_sort(list.begin(), list.end(), higherWorth);
            break;
        }
        // Goes on to the loop's condition, so the next arrangement is still taken. The name is
        // compared because another part of the same worth may stand first.
        if (list[0].name != first.name)
            continue;
        utf8string candidate;
        uint32_t value = 0;
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0)
                candidate += "_";
            candidate += list[i].name;
            // Worths are joined as bits, not added: 512 and 1 give 513, but 512 and 512 stay 512.
            value |= list[i].worth;
            // Every beginning of an arrangement is a candidate as well. The image is looked up
            // only if the value would beat the best so far, so the first of two equal names wins,
            // and a value of 0 never does.
            if (value > best && (value & mandatoryMask) == mandatoryMask && imageExists(candidate + suffix)) {
                result = candidate;
                best = value;
            }
        }
    } while (std::next_permutation(list.begin(), list.end(), higherWorth));
    // An empty result is remembered as well, which spares repeating a search that found nothing.
    if (currentLevel)
        currentLevel->rememberComposedName(key, Level::ComposedName{result, list});
    return result;
}

// The name is written only on success; on failure the caller's text stays as it was. The parts may
// be renamed and reordered either way.
bool SpriteExt::resolveAnimationName(AnimationPartList& parts, utf8string& name, bool applyMirror)
{
    if (getBaseAnimation().empty())
        return false;
    if (m_allowAutoHorizontalFlip) {
        // Decided once per list. After "left" has become "right" nothing in the names shows the
        // mirroring any more, so a second look would lose it.
        if (parts.mirror == AnimationPartList::MirrorUndecided) {
            parts.mirror = AnimationPartList::NotMirrored;
            for (AnimationPart& part : parts.parts) {
                if (part.name == "left") {
                    part.name = "right";
                    parts.mirror = AnimationPartList::Mirrored;
                    break;
                }
            }
        }
        if (applyMirror)
            setFlipHorizontal(parts.mirror == AnimationPartList::Mirrored);
    }
    const utf8string section = calcSection();
    // A single part skips the search and its values, so even a part of worth 0 can be played
    // alone.
    const utf8string candidate =
        parts.parts.size() == 1 ? parts.parts[0].name : composeAnimationName(parts, section);
    if (candidate.empty())
        return false;
    // For a single part this is the only lookup. A composed name, whether just found or
    // remembered, is looked up once more.
    if (!imageExists(section.empty() ? candidate : candidate + ":" + section))
        return false;
    name = candidate;
    return true;
}

// Works on its own list and does not apply the mirror, so asking does not turn the sprite. "idle"
// stands for the base alone.
bool SpriteExt::canPlayAnimation(const utf8string& name)
{
    AnimationPartList parts;
    collectAnimationFrames(name == "idle" ? utf8string() : name, parts);
    removeEmptyParts(parts);
    utf8string resolved = name;
    return resolveAnimationName(parts, resolved, false);
}

} // namespace Cuv
