// DialogHelp: the help screen, its pages shown one at a time by alpha, with buttons to the
// previous and the next page and an OK button that closes it. A page about something the
// days bring later is left out until the player's day has come.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

#include <vector>

namespace Ovra {
class Button;
class Sprite;
} // namespace Ovra

namespace Cuv {

class DialogHelp : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<DialogHelp>;

    explicit DialogHelp(Ovra::SceneManager* sceneManager = nullptr);
    ~DialogHelp() override;

    // Dialog's keys, then the three buttons bound and the pages found; a missing one is skipped.
    // "pages" lists them in order, each a name or { name, fromShift, toShift }: a page whose
    // fromShift is past the current player's shift, or whose toShift is before it, is hidden
    // and not counted (with no player, every page counts). Without the list the pages are BACK_1 and BACK_2, counted as two.
    void setup(const Ovra::LuaVar& desc) override;
    // The standard show around the page update.
    void build() override;

    // No range check: the disabled button at either end keeps the page in range.
    void prevPage();
    void nextPage();
    // The current page at alpha 1, the others at 0; the end buttons disabled (both for a
    // single page).
    void updatePage();

    int getCurrentPage() const { return m_currentPage; }
    int getPageCount() const { return static_cast<int>(m_pages.size()); }
    Ovra::Button* getPrevButton() const { return m_prevButton.get(); }
    Ovra::Button* getNextButton() const { return m_nextButton.get(); }
    Ovra::Button* getOkButton() const { return m_okButton.get(); }
    // The page sprite, null when the blueprint lacks it.
    Ovra::Sprite* getPage(int index) const;

    // "DialogHelp" on "CuvDialog", no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::SmartPtr<Ovra::Button> m_prevButton;
    Ovra::SmartPtr<Ovra::Button> m_nextButton;
    Ovra::SmartPtr<Ovra::Button> m_okButton;
    int m_currentPage = 0;
    std::vector<Ovra::SmartPtr<Ovra::Sprite>> m_pages;
};

} // namespace Cuv
