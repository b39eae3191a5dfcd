/*
 * Looks up a name and a description for a window and each named control below it, and sets the
 * ones it finds. A null window is ignored.
 */
#include "ui/accessibletexts.h"

#include "lang/langmessages.h"
#include "ui/relabel.h"

#include <QWidget>

namespace zks {
namespace {

void apply(SuiteLibs& libs, QWidget* control, const QString& base)
{
    if (const std::optional<QString> name = FindLangMsg(libs, base + QStringLiteral(".AccessibleName")))
        control->setAccessibleName(*name);
    if (const std::optional<QString> description = FindLangMsg(libs, base + QStringLiteral(".AccessibleDescription")))
        control->setAccessibleDescription(*description);
}

} // namespace

void relabelAccessibility(SuiteLibs& libs, QWidget* window)
{
    if (!window)
        return;
    const QString prefix = QStringLiteral("zks_11004.") + window->objectName();
    apply(libs, window, prefix);
    // The search is recursive, so controls inside nested containers are reached too.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith(u"qt_")) // Qt's own parts of a widget
            continue;
        // In window frmMain, control cmdOK with index 2 looks up
        // zks_11004.frmMain.cmdOK.2.AccessibleName.
        const QString index = GetCtlIndex(control);
        apply(libs, control,
              prefix + QLatin1Char('.') + name + (index.isEmpty() ? QString() : QLatin1Char('.') + index));
    }
}

} // namespace zks
