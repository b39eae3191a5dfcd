// The statistics window's commands on the suite menu.
#include "app/zks_frmstat11004.h"
#include "menu/menucommands.h"
#include "suite/suite.h"

#include <QComboBox>
#include <QPushButton>

#include <optional>

namespace zks {
namespace {

QString currentMenuKey(const QComboBox* first, const QComboBox* second)
{
    return menuKey(pickerName(first), pickerName(second));
}

/// nullopt keeps the buttons as they are.
void applyMenuButtons(QPushButton* add, QPushButton* remove, const std::optional<MenuButtonState>& state)
{
    if (!state)
        return;
    add->setEnabled(state->addEnabled());
    remove->setEnabled(state->deleteEnabled());
}

} // namespace

void zks_frmstat11004::FlushMenuButtons()
{
    applyMenuButtons(cmdAdd, cmdDeleteFromMenu,
                     menuButtonsFor(m_suite.libs(), currentMenuKey(cmbFirstGroup, cmbSecondGroup)));
}

void zks_frmstat11004::cmdAdd_Click()
{
    applyMenuButtons(
        cmdAdd, cmdDeleteFromMenu,
        addToMenu(m_suite.libs(), currentMenuKey(cmbFirstGroup, cmbSecondGroup), windowTitle(), m_services.messageBox));
}

void zks_frmstat11004::cmdDeleteFromMenu_Click()
{
    applyMenuButtons(cmdAdd, cmdDeleteFromMenu,
                     removeFromMenu(m_suite.libs(), currentMenuKey(cmbFirstGroup, cmbSecondGroup)));
}

} // namespace zks
