#pragma once

#include "menu/menuinfo110.h"

#include <QString>

#include <optional>

namespace zks {

class MessageBoxService;

/// The program file the suite menu starts for the entries this window adds.
inline const QString MenuEntryExe = QStringLiteral("zks_11004.exe");
/// Tells the free-menu service to take up the menu file again.
constexpr qint32 FreeMenuReload = 23;

/// Which of the two menu buttons is enabled. Exactly one of them is, by construction.
struct MenuButtonState
{
    /// The current pair is an entry of the menu.
    bool inMenu = false;

    bool addEnabled() const { return !inMenu; }
    bool deleteEnabled() const { return inMenu; }
    bool operator==(const MenuButtonState&) const = default;
};

/// The menu key of a pair of grouping fields: "<first>,<second>", the form in which the command
/// line names the two fields after the process number, so that the entry starts the program on the pair.
QString menuKey(const QString& firstField, const QString& secondField);

/// The entry the window adds for a key: this program, the key, and "<caption>(<key>)".
MenuEntry110 menuEntryFor(const QString& key, const QString& windowCaption);

/// The number of the first entry whose parameter equals the key exactly (case included); 0 when none.
qint32 findMenuEntry(const MenuInfo110& info, const QString& key);

/// Reads the menu file and tells which button the key enables. nullopt when that failed: the
/// buttons keep the states they have.
std::optional<MenuButtonState> menuButtonsFor(SuiteLibs& libs, const QString& key);

/// Adds the key to the menu as its last entry, tells the free-menu service and returns the new
/// button state. A full menu shows "Menu exceeds limit!", writes nothing and returns nullopt.
std::optional<MenuButtonState> addToMenu(SuiteLibs& libs, const QString& key, const QString& windowCaption,
                                         MessageBoxService& messageBox);

/// Removes the first entry of the key, moving the later ones down, writes the menu file (also when
/// the key was not found), tells the free-menu service and returns the new button state.
std::optional<MenuButtonState> removeFromMenu(SuiteLibs& libs, const QString& key);

} // namespace zks
