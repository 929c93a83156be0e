// SpriteExt: the appearance list and the search that turns an animation request into the name
// of the most valuable image that exists.
#include "sprites/SpriteExt.h"

#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceObject.h"
#include "resources/ResourceSection.h"
#include "sprites/SpriteWorld.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <unordered_set>
#include <vector>

namespace Cuv {

using Ovra::utf8string;

namespace {

const utf8string kBase = "base";

// Higher worths come first; the permutation steps use the same order.
bool higherWorth(const AnimationPart& a, const AnimationPart& b)
{
    return a.worth > b.worth;
}

// The name cut before each of its "_".
void addContinuedPrefixes(const std::string& name, std::unordered_set<std::string>& prefixes)
{
    for (size_t cut = name.find('_'); cut != std::string::npos; cut = name.find('_', cut + 1))
        prefixes.insert(name.substr(0, cut));
}

// The search for the most valuable name. It goes through the arrangements of the parts in
// the order of the standard next-permutation step, highest worth first, and builds each
// arrangement's names from the left; the first name of the highest value that exists wins.
// Rather than trying every arrangement (their number grows with the factorial of the parts)
// it visits each prefix once and steps over a whole branch when no name in it could be worth
// more than the best found, or when no image name continues the branch's prefix. A branch
// stepped over leaves its parts where going through it would have, so parts of equal worth
// meet the same names as in the full walk, and the list ends in the same order.
class ArrangementSearch
{
public:
    using Test = std::function<bool(const utf8string&)>;

    // exists: whether a name has an image; continued: whether any image name starts with the
    // prefix and "_".
    ArrangementSearch(Ovra::OvVector<AnimationPart>& list, Test exists, Test continued)
        : m_list(list), m_exists(std::move(exists)), m_continued(std::move(continued))
    {}

    utf8string run()
    {
        // Only arrangements that start with the first part's name count.
        m_firstName = m_list[0].name;
        m_firstWorth = m_list[0].worth;
        std::stable_sort(m_list.begin(), m_list.end(), higherWorth);
        for (const AnimationPart& part : m_list) {
            if (part.worth & SpriteExt::MandatoryWorth)
                m_mandatoryMask |= part.worth;
            // The index answers for names split at their first colon only.
            if (part.name.bytes().find(':') != std::string::npos)
                m_indexUsable = false;
        }
        walk(0, 0, utf8string());
        if (m_stopped)
            std::stable_sort(m_list.begin(), m_list.end(), higherWorth);
        else
            std::reverse(m_list.begin(), m_list.end());
        return m_result;
    }

private:
    // Branches of fewer parts hold at most four names: probing them costs no more than asking
    // the index, and short requests (nearly all) make the lookups they always made.
    static constexpr int kIndexedBranch = 3;

    // Goes through every arrangement of the parts from `at` on, which stand in worth order,
    // and leaves them in their last arrangement (ascending worth).
    void walk(int at, uint32_t prefixValue, const utf8string& prefixName)
    {
        const int count = m_list.size();
        for (;;) {
            if (at == 0 && m_list[0].worth < m_firstWorth) {
                // Arrangements come by their first part's worth: none can start with the first
                // part's name any more.
                m_stopped = true;
                return;
            }
            if (at > 0 || m_list[0].name == m_firstName) {
                const uint32_t value = prefixValue | m_list[at].worth;
                const utf8string name = at == 0 ? m_list[0].name : prefixName + "_" + m_list[at].name;
                if (value > m_best && (value & m_mandatoryMask) == m_mandatoryMask && m_exists(name)) {
                    m_result = name;
                    m_best = value;
                }
                if (at + 1 < count) {
                    if (branchMayWin(at + 1, value, name))
                        walk(at + 1, value, name);
                    else
                        stepOver(at + 1);
                }
            } else if (at + 1 < count) {
                stepOver(at + 1);
            }
            if (!advance(at))
                return;
        }
    }

    bool branchMayWin(int from, uint32_t value, const utf8string& name) const
    {
        uint32_t reach = value;
        for (int i = from; i < m_list.size(); ++i)
            reach |= m_list[i].worth;
        if (reach <= m_best)
            return false;
        return !m_indexUsable || m_list.size() - from < kIndexedBranch || m_continued(name);
    }

    // The next-permutation step at `at` while the parts after it stand in their last
    // arrangement: `at` takes the next lower worth and the rest start again in worth order.
    // False when `at` already holds the lowest worth.
    bool advance(int at)
    {
        int swapWith = m_list.size() - 1;
        while (swapWith > at && m_list[at].worth <= m_list[swapWith].worth)
            --swapWith;
        if (swapWith == at)
            return false;
        std::swap(m_list[at], m_list[swapWith]);
        std::reverse(m_list.begin() + at + 1, m_list.end());
        return true;
    }

    // Moves the parts from `from` on, in worth order, to where going through all their
    // arrangements would leave them.
    void stepOver(int from)
    {
        const int length = m_list.size() - from;
        std::vector<uint32_t> worths;
        bool distinct = true;
        for (int i = from; i < m_list.size(); ++i) {
            distinct = distinct && (i == from || m_list[i].worth != m_list[i - 1].worth);
            worths.push_back(m_list[i].worth);
        }
        if (distinct) {
            std::reverse(m_list.begin() + from, m_list.end());
            return;
        }
        const std::vector<int>& order = lastArrangement(worths);
        const std::vector<AnimationPart> start(m_list.begin() + from, m_list.end());
        for (int i = 0; i < length; ++i)
            m_list[from + i] = start[order[i]];
    }

    // For parts of these worths (in worth order): which of them stands at each place after
    // going through all their arrangements. It depends on the worths alone, so it is kept.
    const std::vector<int>& lastArrangement(const std::vector<uint32_t>& worths)
    {
        const auto known = m_lastArrangements.find(worths);
        if (known != m_lastArrangements.end())
            return known->second;
        const int length = static_cast<int>(worths.size());
        std::vector<int> order(length);
        std::iota(order.begin(), order.end(), 0);
        while (length > 1) {
            std::vector<uint32_t> rest;
            for (int i = 1; i < length; ++i)
                rest.push_back(worths[order[i]]);
            const std::vector<int> inner = lastArrangement(rest);
            const std::vector<int> before(order.begin() + 1, order.end());
            for (int i = 1; i < length; ++i)
                order[i] = before[inner[i - 1]];
            int swapWith = length - 1;
            while (swapWith > 0 && worths[order[0]] <= worths[order[swapWith]])
                --swapWith;
            if (swapWith == 0)
                break;
            std::swap(order[0], order[swapWith]);
            std::reverse(order.begin() + 1, order.end());
        }
        return m_lastArrangements.emplace(worths, std::move(order)).first->second;
    }

    Ovra::OvVector<AnimationPart>& m_list;
    Test m_exists;
    Test m_continued;
    utf8string m_firstName;
    uint32_t m_firstWorth = 0;
    uint32_t m_mandatoryMask = 0;
    bool m_indexUsable = true;
    bool m_stopped = false;
    uint32_t m_best = 0;
    utf8string m_result;
    std::map<std::vector<uint32_t>, std::vector<int>> m_lastArrangements;
};

} // namespace

// ----- The appearance list -------------------------------------------------------------------

Appearance& SpriteExt::baseAppearance()
{
    for (Appearance& appearance : m_appearances)
        if (appearance.key == kBase)
            return appearance;
    return m_appearances.pushBack(Appearance{kBase, utf8string(), 0});
}

void SpriteExt::setBaseAnimation(const utf8string& name)
{
    setAppearance(kBase, name, 0);
}

utf8string SpriteExt::getBaseAnimation()
{
    return getAnimation(kBase);
}

utf8string SpriteExt::getAnimation(const utf8string& /*key*/)
{
    return baseAppearance().part;
}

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
    replayAfterAppearanceChange();
}

void SpriteExt::removeAppearance(const utf8string& key)
{
    auto found = std::find_if(m_appearances.begin(), m_appearances.end(),
                              [&key](const Appearance& appearance) { return appearance.key == key; });
    if (found == m_appearances.end())
        return;
    m_appearances.erase(found);
    replayAfterAppearanceChange();
}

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
    if (!name.empty() && name != getBaseAnimation())
        parts.parts.pushBack(AnimationPart{name, RequestedWorth});
}

void SpriteExt::removeEmptyParts(AnimationPartList& parts)
{
    Ovra::OvVector<AnimationPart>& list = parts.parts;
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const AnimationPart& part) { return part.name.empty(); }),
        list.end());
}

bool SpriteExt::imageExists(const utf8string& reference)
{
    if (currentSpriteLevel())
        return currentSpriteLevel()->hasResource(reference, true);
    Ovra::ResourceManager* manager = resources();
    return manager && manager->hasResource(reference);
}

Ovra::ResourceManager* SpriteExt::resources()
{
    return Ovra::currentResourceManager();
}

utf8string SpriteExt::composeAnimationName(AnimationPartList& parts, const utf8string& section)
{
    Ovra::OvVector<AnimationPart>& list = parts.parts;
    if (list.empty())
        return utf8string();
    // A level remembers each answer, since its index of names only grows (and then forgets
    // them).
    std::string key;
    if (currentSpriteLevel()) {
        key = section.bytes();
        for (const AnimationPart& part : list) {
            key += '\x1f';
            key += part.name.bytes();
            key += '\x1e';
            key += std::to_string(part.worth);
        }
        if (const SpriteLevel::ComposedName* known = currentSpriteLevel()->findComposedName(key)) {
            list = known->parts;
            return known->name;
        }
    }
    const utf8string suffix = section.empty() ? utf8string() : ":" + section;
    // Without a level the manager's names are read once, and only by a search long enough to
    // ask about prefixes.
    std::unordered_set<std::string> managerPrefixes;
    bool managerRead = false;
    ArrangementSearch search(
        list, [&suffix](const utf8string& candidate) { return imageExists(candidate + suffix); },
        [&managerPrefixes, &managerRead](const utf8string& prefix) {
            if (currentSpriteLevel())
                return currentSpriteLevel()->hasResourceContinuing(prefix);
            if (!managerRead) {
                managerRead = true;
                if (Ovra::ResourceManager* manager = resources())
                    for (const std::shared_ptr<Ovra::ResourceSection>& held : manager->getSections())
                        for (const std::shared_ptr<Ovra::ResourceObject>& resource : held->getResources())
                            addContinuedPrefixes(resource->getName().bytes(), managerPrefixes);
            }
            return managerPrefixes.contains(prefix.bytes());
        });
    const utf8string result = search.run();
    if (currentSpriteLevel())
        currentSpriteLevel()->rememberComposedName(key, SpriteLevel::ComposedName{result, list});
    return result;
}

bool SpriteExt::resolveAnimationName(AnimationPartList& parts, utf8string& name, bool applyMirror)
{
    if (getBaseAnimation().empty())
        return false;
    if (m_allowAutoHorizontalFlip) {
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
    const utf8string candidate =
        parts.parts.size() == 1 ? parts.parts[0].name : composeAnimationName(parts, section);
    if (candidate.empty())
        return false;
    if (!imageExists(section.empty() ? candidate : candidate + ":" + section))
        return false;
    name = candidate;
    return true;
}

bool SpriteExt::canPlayAnimation(const utf8string& name)
{
    AnimationPartList parts;
    collectAnimationFrames(name == "idle" ? utf8string() : name, parts);
    removeEmptyParts(parts);
    utf8string resolved = name;
    return resolveAnimationName(parts, resolved, false);
}

} // namespace Cuv
