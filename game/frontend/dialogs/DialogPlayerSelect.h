// DialogPlayerSelect: the list of up to five player profiles, one row each, from which the
// player picks the current one, adds one through the name dialog or removes one.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

#include <array>

namespace Ovra {
class Button;
class Label;
class Scene;
class Sprite;
} // namespace Ovra

namespace Cuv {

class DialogYesNo;

class DialogPlayerSelect : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<DialogPlayerSelect>;

    // Rows shown, and the most profiles the dialog lets the player make.
    static constexpr int RowCount = 5;
    // selectedIndex until the first refresh found the current player, and with no profile.
    static constexpr int NotYetSelected = -100;
    static constexpr int NoProfile = -1;

    explicit DialogPlayerSelect(Ovra::SceneManager* sceneManager = nullptr);
    ~DialogPlayerSelect() override;

    // Dialog's keys and the painted background, then five rows from "nameButton" and
    // "nameLabel" centred on half the width and spaced by "buttonSpacing", the buttons, the
    // border and the first fill. A missing part leaves its steps out, with one log line.
    void setup(const Ovra::LuaVar& desc) override;
    // The standard show and fade-in.
    void build() override;

    // Names into the rows, the border to the current player's row, ADD and REMOVE enabled
    // by the count.
    void refreshList();
    // A filled row selects its profile and saves; an empty one adds.
    void onNameButtonClicked(Ovra::Button* button);
    // Opens "new_player" while fewer than five profiles exist.
    void onAdd();
    // Asks before removing the selected profile.
    void onRemove();
    // The YES of the removal question: the next profile becomes current when the removed one
    // was, the profile goes, the list is refreshed and the question closed; with none left the
    // name dialog opens. A selected index that is not a filled row removes nothing.
    void removeSelected(DialogYesNo* question);
    // Closes and tells the scene "CHANGE_PLAYER".
    void onOk();

    int getSelectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    Ovra::Button* getNameButton(int row) const { return m_nameButtons[row].get(); }
    Ovra::Label* getNameLabel(int row) const { return m_nameLabels[row].get(); }
    Ovra::Button* getAddButton() const { return m_addButton.get(); }
    Ovra::Button* getRemoveButton() const { return m_removeButton.get(); }
    Ovra::Sprite* getBorder() const { return m_border.get(); }

    // "DialogPlayerSelect" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::Scene* currentScene() const;
    void openNameDialog();
    void makeRows(const Ovra::LuaVar& desc);

    std::array<Ovra::SmartPtr<Ovra::Button>, RowCount> m_nameButtons;
    std::array<Ovra::SmartPtr<Ovra::Label>, RowCount> m_nameLabels;
    int m_selectedIndex = NotYetSelected;
    Ovra::SmartPtr<Ovra::Button> m_addButton;
    Ovra::SmartPtr<Ovra::Button> m_removeButton;
    Ovra::SmartPtr<Ovra::Sprite> m_border;
};

} // namespace Cuv
