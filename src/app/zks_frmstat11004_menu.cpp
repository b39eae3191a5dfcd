// The statistics window's commands on the suite menu.
#include "app/zks_frmstat11004.h"
#include "lang/langmessages.h"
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

// The menu entry is keyed by the texts both pickers show, so this has to follow each change of
// either picker; the click handlers and openView do so.
void zks_frmstat11004::FlushMenuButtons()
{
    applyMenuButtons(cmdAdd, cmdDeleteFromMenu,
                     menuButtonsFor(m_suite.libs(), currentMenuKey(cmbFirstGroup, cmbSecondGroup)));
}

void zks_frmstat11004::cmdAdd_Click()
{
    const QString key = currentMenuKey(cmbFirstGroup, cmbSecondGroup);
    const std::optional<MenuButtonState> state = addToMenu(m_suite.libs(), key, windowTitle(), m_services.messageBox);
    applyMenuButtons(cmdAdd, cmdDeleteFromMenu, state);
    // The suite menu is another program's window: the word here says the entry is there.
    if (state)
        showNotice(GetLangMsg2(m_suite.libs(), QStringLiteral("zks_11004.zks_frmstat11004.AddedToMenu"), {}).arg(key));
}

void zks_frmstat11004::cmdDeleteFromMenu_Click()
{
    const QString key = currentMenuKey(cmbFirstGroup, cmbSecondGroup);
    const std::optional<MenuButtonState> state = removeFromMenu(m_suite.libs(), key);
    applyMenuButtons(cmdAdd, cmdDeleteFromMenu, state);
    if (state)
        showNotice(
            GetLangMsg2(m_suite.libs(), QStringLiteral("zks_11004.zks_frmstat11004.RemovedFromMenu"), {}).arg(key));
}

} // namespace zks
