/*
 * Adds a pair of fields to the suite menu, removes it and tells which button applies. Both changes
 * read the whole record, edit it in memory and write it back inside one lock scope. After that
 * scope they notify the free-menu service and read the file again, so the returned state comes
 * from the file and not from the edited record.
 */
#include "menu/menucommands.h"

#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "platform/uiservices.h"
#include "platform/zkserror.h"

#include <exception>

namespace zks {
namespace {

const QString AddSource = QStringLiteral("zks_frmstat11004-cmdAdd_Click()");
const QString RemoveSource = QStringLiteral("zks_frmstat11004-cmdDeleteFromMenu_Click()");

/// Runs one step of a command; a failure is logged as number and description under the source.
template <typename Step> void guarded(const SuiteLibs& libs, const QString& source, Step&& step)
{
    // An exception ends only the step; the command goes on with the code after the guarded call.
    try {
        step();
    } catch (const std::exception& e) {
        libs.log().write(1, source, asZksError(e).numberAndDescription());
    }
}

void tellFreeMenu(SuiteLibs& libs, const QString& source)
{
    guarded(libs, source, [&] {
        if (zks_gm_freem_set(libs, FreeMenuReload) < 0)
            libs.log().write(1, source, QStringLiteral("Zks_FreeM_Set error!"));
    });
}

} // namespace

QString menuKey(const QString& firstField, const QString& secondField)
{
    return firstField + QLatin1Char(',') + secondField;
}

MenuEntry110 menuEntryFor(const QString& key, const QString& windowCaption)
{
    return MenuEntry110{MenuEntryExe, key, windowCaption + QLatin1Char('(') + key + QLatin1Char(')')};
}

qint32 findMenuEntry(const MenuInfo110& info, const QString& key)
{
    // Entries count from 1, which leaves 0 free to mean not found.
    for (qint32 n = 1; n <= info.Num; ++n)
        if (info.entry(n).Parameter == key)
            return n;
    return 0;
}

std::optional<MenuButtonState> menuButtonsFor(SuiteLibs& libs, const QString& key)
{
    std::optional<MenuButtonState> state;
    guarded(libs, AddSource, [&] {
        MenuInfo110 info;
        Get110MenuInfo(libs, info);
        state = MenuButtonState{findMenuEntry(info, key) > 0};
    });
    return state;
}

std::optional<MenuButtonState> addToMenu(SuiteLibs& libs, const QString& key, const QString& windowCaption,
                                         MessageBoxService& messageBox)
{
    {
        // Other programs change the menu too: from the read to the write, none of them may.
        const profile::FileLock lock(menuInfo110Path(libs));
        if (!lock.isLocked())
            libs.log().write(1, AddSource, lock.error());
        MenuInfo110 info;
        Get110MenuInfo(libs, info);
        // Tested before the count is raised: with 20 entries the next would be number 21, and
        // entry(21) would throw.
        if (info.Num >= MenuInfo110::MaxEntries) {
            messageBox.information(QStringLiteral("Menu exceeds limit!"));
            return std::nullopt;
        }
        guarded(libs, AddSource, [&] {
            ++info.Num;
            // The count is already raised, so this is the new last place: with 3 entries before,
            // entry 4 is filled.
            info.entry(info.Num) = menuEntryFor(key, windowCaption);
        });
        Set110MenuInfo(libs, info);
    }
    // The lock ended with the block above, so the service is told only after the write, when this
    // command no longer holds the file.
    tellFreeMenu(libs, AddSource);
    return menuButtonsFor(libs, key);
}

std::optional<MenuButtonState> removeFromMenu(SuiteLibs& libs, const QString& key)
{
    {
        const profile::FileLock lock(menuInfo110Path(libs));
        if (!lock.isLocked())
            libs.log().write(1, RemoveSource, lock.error());
        MenuInfo110 info;
        Get110MenuInfo(libs, info);
        guarded(libs, RemoveSource, [&] {
            const qint32 found = findMenuEntry(info, key);
            // This leaves the lambda only, so the write below still runs.
            if (found == 0)
                return;
            // Copying upwards from the gap overwrites no entry that is still needed: removing 2 of
            // 4 copies 3 to 2 and 4 to 3, then the count becomes 3. The old entry 4 stays in the
            // record past the count, where Set110MenuInfo does not write it.
            for (qint32 n = found; n < info.Num; ++n)
                info.entry(n) = info.entry(n + 1);
            --info.Num;
        });
        Set110MenuInfo(libs, info);
    }
    tellFreeMenu(libs, RemoveSource);
    return menuButtonsFor(libs, key);
}

} // namespace zks
