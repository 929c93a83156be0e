// Tray: construction and setup, the product list, and the ingredient stack with its
// projection over the level's queued work and the level's product tests.
#include "kitchen/Tray.h"

#include "kitchen/IconBalloon.h"
#include "lua/LuaTableRef.h"
#include "modifiers/AnimTree.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "objects/HintManager.h"
#include "objects/ObjectController.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "screens/SceneManager.h"
#include "world/Level.h"
#include "world/ProductCatalog.h"
#include "world/iShiftStatistics.h"

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Keeps the tray's ingredient stack and works out what it will become. projectStacks replays the
// current stack and the work queued at ingredient sources, cutting the sequence into stacks by the
// rules of the level's catalog. isValidNextIngredient asks that projection whether one more name
// fits, and checkCompoundIngredients uses it to give up a stack the queue does not continue. Both
// take a fresh projection, so no plan is stored between calls. clearCurrentIngredients empties the
// stack together with the popup, the hint arrows and the first slot's name, which have to go with
// it.
constexpr const char* kNextSuffix = "_next";

// The game level's products the tray asks about; without a game level every test is false.
const iProductCatalog* trayCatalog()
{
    return currentLevel ? currentLevel->getProductCatalog() : nullptr;
}

bool isProductOrStart(const utf8string& name, bool anyContinuation)
{
    const iProductCatalog* products = trayCatalog();
    return products && products->isValidProductOrStart(name, anyContinuation);
}

bool isProduct(const utf8string& name, bool requireValidForTray)
{
    const iProductCatalog* products = trayCatalog();
    return products && products->isValidProduct(name, requireValidForTray);
}

bool endsWith(const utf8string& text, const char* suffix)
{
    const std::string& bytes = text.bytes();
    const size_t length = std::char_traits<char>::length(suffix);
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix. For "a_next" the 5 suffix bytes are compared from position 1.
    return bytes.size() >= length && bytes.compare(bytes.size() - length, length, suffix) == 0;
}

} // namespace

Tray::Tray()
{
    setLuaClass("Tray");
    // 0.3 to 0.5 and back, 800 ms each way, without end; each queued icon joins it.
    m_queueBlink = std::make_shared<Ovra::ModifierBlink>(0, 0.3f, 0.5f, 800, 800, 0, 0);
    getController()->setClickable(true);
}

Tray::~Tray() = default;

void Tray::setup(const Ovra::LuaVar& desc)
{
    Object::setup(desc);
    // The result is null when the child is missing or is no sprite, so users of m_iconsNode test
    // it first.
    m_iconsNode = SmartPtr<Ovra::Sprite>(dynamic_cast<Ovra::Sprite*>(findChild("ICONS", true)));
    Ovra::addSceneAnimationGroup(utf8string())->add(m_queueBlink);
}

void Tray::setStartPopup(const SmartPtr<IconBalloon>& popup)
{
    m_startPopup = popup;
}

void Tray::addProductContainer(const SmartPtr<Ovra::Sprite>& container)
{
    if (container)
        m_products.pushBack(container);
}

utf8string Tray::joinNames(const IngredientStack& stack)
{
    // No separator goes in, so the entries A and BC join to the same name as AB and C.
    std::string joined;
    for (const IngredientEntry& entry : stack)
        joined += entry.name.bytes();
    return utf8string(joined);
}

utf8string Tray::getLastIngredient() const
{
    return m_currentIngredients.empty() ? utf8string() : m_currentIngredients.back().name;
}

Object* Tray::getIngredientSource(int index) const
{
    if (index < 1 || index > m_currentIngredients.size())
        return nullptr;
    // With two entries, index 1 reads element 0 and index 2 reads element 1; the range test above
    // keeps 0 and 3 out.
    return m_currentIngredients[index - 1].source.get();
}

void Tray::forEachWorkSource(const std::function<void(Object*)>& visit)
{
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    if (!tasks)
        return;
    // By index into the live lists, without copying them every frame: a callback that adds
    // or ends tasks may make the walk miss or repeat one, never step outside a list.
    for (const auto* list : {&tasks->getRunningTasks(), &tasks->getPendingTasks()})
        for (int i = 0; i < list->size(); ++i) {
            Task* task = (*list)[i].get();
            if (!task || !task->getActor())
                continue;
            const auto* work = dynamic_cast<const WorkTask*>(task);
            // A task of another kind fails the cast and is passed over like a work task without an
            // object.
            if (Object* source = work ? work->getWorkObject() : nullptr)
                visit(source);
        }
}

// Example: with A on the tray, B and C queued, and a catalog that accepts AB but not ABC, the
// result is the stacks A, B and C alone. The walk reads the tray's stack from a copy, so the real
// one stays as it is.
Ovra::OvVector<IngredientStack> Tray::projectStacks(const char* callback) const
{
    // What the walk keeps, in one place, so the visitor captures a single pointer.
    struct Walk
    {
        const iProductCatalog* products;
        const char* callback;
        IngredientStack work;
        // The joined name of work, kept up to date as it grows.
        std::string joined;
        Ovra::OvVector<IngredientStack> result;

        bool productOrStart(const utf8string& name) const
        {
            return products && products->isValidProductOrStart(name, false);
        }
    } walk{trayCatalog(), callback, m_currentIngredients, joinNames(m_currentIngredients).bytes(), {}};
    forEachWorkSource([w = &walk](Object* source) {
        const LuaTableRef method(source->getLuaObject(), w->callback);
        // A source without the script function adds nothing to the plan, and neither does one that
        // returns an empty name.
        if (!method.toBool())
            return;
        utf8string ingredient = method.callMethod().toString();
        if (ingredient.empty())
            return;
        // An empty stack skips the test, so the first ingredient opens a stack whatever its name
        // is.
        if (!w->work.empty() && !w->productOrStart(utf8string(w->joined + ingredient.bytes()))) {
            const utf8string current(w->joined);
            bool keep = w->productOrStart(current);
            // The script is asked only after the catalog has refused the joined name, and only at
            // the source of the last entry.
            if (!keep)
                if (Object* last = w->work.back().source.get()) {
                    const LuaTableRef vouch(last->getLuaObject(), "isValidProductForCommit");
                    keep = vouch.toBool() && vouch.callMethod(current).toBool();
                }
            if (keep)
                w->result.pushBack(std::move(w->work));
            // Needed after the move as well: a moved-from vector has no promised content, and the
            // next stack must start empty.
            w->work.clear();
            w->joined.clear();
        }
        // This has to come before the next line, which moves the name away.
        w->joined += ingredient.bytes();
        w->work.pushBack({std::move(ingredient), SmartPtr<Object>(source)});
    });
    // The last stack is added without the keep test, so it may be neither a product nor a start.
    if (!walk.work.empty())
        walk.result.pushBack(std::move(walk.work));
    // The result is a member of walk, not a local variable of its own, so a plain return would
    // copy it.
    return std::move(walk.result);
}

bool Tray::isValidNextIngredient(const utf8string& name) const
{
    if (isProductOrStart(name, false))
        return true;
    if (isFull())
        return false;
    const Ovra::OvVector<IngredientStack> stacks = projectStacks("getIngredientNameForLogic");
    if (stacks.empty())
        return false;
    // The new ingredient lands behind the queued ones, so just the last stack can take it. With
    // the stacks AB and C, the name D is tested as CD.
    return isProductOrStart(utf8string(joinNames(stacks.back()).bytes() + name.bytes()), false);
}

bool Tray::makesValidProductOrStart(const utf8string& name) const
{
    const utf8string joined(getCurrentIngredientsName().bytes() + name.bytes());
    const iProductCatalog* products = trayCatalog();
    // Looks at the stack as it is now, without the queued work that isValidNextIngredient counts
    // in.
    return products && (products->isValidProductStart(joined) || products->isValidProduct(joined, true));
}

bool Tray::makesValidProduct(const utf8string& name) const
{
    return isProduct(utf8string(getCurrentIngredientsName().bytes() + name.bytes()), true);
}

void Tray::checkCompoundIngredients()
{
    if (m_currentIngredients.empty())
        return;
    const Ovra::OvVector<IngredientStack> stacks = projectStacks("getIngredientNameForLogic");
    // A first stack of another size, such as 3 entries against 2 on the tray, shows that queued
    // work still adds to it. A stack that is already a product is no abandoned compound either.
    if (stacks.empty() || stacks.front().size() != m_currentIngredients.size() ||
        isProduct(getCurrentIngredientsName(), false))
        return;
    const auto quit = [this] {
        if (iShiftStatistics* statistics = currentLevel ? currentLevel->getShiftStatistics() : nullptr)
            statistics->incCompoundQuitCount();
        clearCurrentIngredients();
    };
    // Just the stack itself came back, so no queued ingredient follows it.
    if (stacks.size() == 1) {
        quit();
        return;
    }
    // Points into stacks, which therefore has to stay unchanged while next is in use.
    const IngredientStack* next = nullptr;
    for (int i = 1; i < stacks.size() && !next; ++i)
        if (!stacks[i].empty())
            next = &stacks[i];
    if (!next)
        return;
    const utf8string n = next->front().name;
    const iProductCatalog* products = trayCatalog();
    // A lone entry may be followed by a stack that opens with the same name: the tray keeps it if
    // the catalog accepts that name here.
    if (m_currentIngredients.size() == 1 && m_currentIngredients.front().name == n && products &&
        products->isValidProductStartBeforeHash(n))
        return;
    // The following ingredient cannot even open a product by itself, so waiting for it brings
    // nothing.
    if (!isProductOrStart(n, false)) {
        quit();
        return;
    }
    // The stack survives when the catalog finds n after its first ingredient; only that first
    // entry is compared, not the joined name.
    if (products && products->productContainsAfterStart(stacks.front().front().name, n))
        return;
    quit();
}

void Tray::clearCurrentIngredients()
{
    m_currentIngredients.clear();
    if (m_startPopup) {
        // Whatever runs on the popup lets go of it before its fade is added.
        if (const std::shared_ptr<Ovra::AnimTree> tree = Ovra::modifierHost().animTree.lock())
            tree->onNodeRemoved(m_startPopup.get());
        // A reference of its own for the modifiers, since the member is set to null below while
        // the 500 ms fade is still to run.
        const SmartPtr<Ovra::GameNode> popup(m_startPopup.get());
        Ovra::addSceneAnimationGroup(utf8string())
            ->add(Ovra::makeModifierAlpha(popup, 0.0f, 500))
            ->add(Ovra::makeModifierObsolete(popup));
        m_startPopup = nullptr;
    }
    HintManager* hints = hintManager();
    for (const utf8string& id : m_hintArrowIds) {
        // Ids come with or without the suffix and end in one form: "x" and "x_next" both remove
        // the arrows of "x_next".
        const utf8string arrows = endsWith(id, kNextSuffix) ? id : utf8string(id.bytes() + kNextSuffix);
        if (hints)
            hints->removeArrowsById(arrows, true, false);
    }
    m_hintArrowIds.clear();
    // updateQueuedIcons sets an icon's image when the slot's name differs from the wanted one, so
    // an empty name makes it load the image afresh.
    if (!m_queueSlots.empty())
        m_queueSlots.front()->setName(utf8string());
}

} // namespace Cuv
