// DialogHelp: page switching by alpha and the buttons that lead to the pages.
#include "frontend/dialogs/DialogHelp.h"

#include "app/Application.h"
#include "lua/LuaClass.h"
#include "player/Player.h"
#include "widgets/Button.h"

namespace Cuv {

// Finds the page sprites and the buttons once in setup, then moves an index through the pages,
// with alpha picking the one on screen. setup has to run before build, since build calls
// updatePage, which reads the page list and the button pointers that setup filled. The two paging
// handlers change m_currentPage and leave the rest to updatePage, which works out every page's
// alpha and both buttons' state from that index and the page count.
DialogHelp::DialogHelp(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogHelp");
}

DialogHelp::~DialogHelp()
{
    m_pages.clear();
    m_okButton.reset();
    m_nextButton.reset();
    m_prevButton.reset();
}

void DialogHelp::setup(const Ovra::LuaVar& desc)
{
    Dialog::setup(desc);
    // The cast makes null of a child that is not a button, so the checks below leave it unbound.
    m_prevButton = Ovra::SmartPtr<Ovra::Button>(dynamic_cast<Ovra::Button*>(findChild("BUTTON_PREV", true)));
    m_nextButton = Ovra::SmartPtr<Ovra::Button>(dynamic_cast<Ovra::Button*>(findChild("BUTTON_NEXT", true)));
    m_okButton = Ovra::SmartPtr<Ovra::Button>(dynamic_cast<Ovra::Button*>(findChild("BUTTON_OK", true)));
    if (m_prevButton)
        bindButtonHandler(this, "BUTTON_PREV", &DialogHelp::prevPage);
    if (m_nextButton)
        bindButtonHandler(this, "BUTTON_NEXT", &DialogHelp::nextPage);
    if (m_okButton)
        bindButtonHandler(this, "BUTTON_OK", &CuvDialog::close);
    // Emptied first, so that a repeated setup does not append to the earlier list.
    m_pages.clear();
    const Ovra::LuaVar pages = desc.isTable() ? Ovra::LuaVar(desc["pages"]) : Ovra::LuaVar();
    if (!pages.isTable()) {
        // A missing sprite still takes its slot as null, unlike in the listed case below, where it
        // is dropped.
        for (const char* name : {"BACK_1", "BACK_2"})
            m_pages.emplace_back(dynamic_cast<Ovra::Sprite*>(findChild(name, true)));
        return;
    }
    // Only the pages of what the player has met so far and still meets: a later day's page
    // stays hidden, and so does the page of a thing that came on one day only, after it.
    const Player* player = Player::getCurrent();
    const int day = player ? player->getCurrentShift() : 0;
    for (int i = 1; i <= pages.length(); ++i) {
        const Ovra::LuaVar entry = pages.getAt(i);
        Ovra::utf8string name;
        // A plain name keeps these values: from shift 1 on, and 0 for no last shift.
        int fromShift = 1, toShift = 0;
        if (entry.isString()) {
            name = entry.toString();
        } else if (entry.isTable()) {
            entry.readString("name", name);
            entry.readInt("fromShift", fromShift);
            entry.readInt("toShift", toShift);
        }
        auto* page = dynamic_cast<Ovra::Sprite*>(findChild(name, true));
        if (!page)
            continue;
        // With fromShift 3 and toShift 3, day 2 fails the first test, day 4 the second, and day 3
        // passes. The page is hidden outright because updatePage sets the alpha only of pages in
        // the list.
        if (player && (fromShift > day || (toShift > 0 && toShift < day))) {
            page->setVisible(false);
            continue;
        }
        m_pages.emplace_back(page);
    }
}

void DialogHelp::build()
{
    CuvDialog::build();
    updatePage();
    startShowFade();
}

Ovra::Sprite* DialogHelp::getPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<size_t>(index)].get();
}

void DialogHelp::prevPage()
{
    --m_currentPage;
    updatePage();
}

void DialogHelp::nextPage()
{
    ++m_currentPage;
    updatePage();
}

void DialogHelp::updatePage()
{
    // Clearing every page first means the page left behind need not be known.
    for (const Ovra::SmartPtr<Ovra::Sprite>& page : m_pages)
        if (page)
            page->setAlpha(0.0f);
    if (Ovra::Sprite* page = getPage(m_currentPage))
        page->setAlpha(1.0f);
    if (m_prevButton)
        m_prevButton->setEnabled(true);
    if (m_nextButton)
        m_nextButton->setEnabled(true);
    // A single page is both the first and the last.
    if (m_currentPage == 0 && m_prevButton)
        m_prevButton->setEnabled(false);
    // With four pages the button goes off at index 3. An empty list gives 0 >= -1, so it is off
    // there too.
    if (m_currentPage >= getPageCount() - 1 && m_nextButton)
        m_nextButton->setEnabled(false);
}

void DialogHelp::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class must exist before a class can be created on it.
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogHelp", state, "CuvDialog");
}

} // namespace Cuv
