/*
 * Gives second-level values their first colours and lets the user change them one at a time. Grid
 * row i stands for SecondItems[i - 1], and both the listed rows and the pick follow that
 * numbering. A pick writes to the shared state only after the dialog and the check for duplicates,
 * so a cancelled or refused pick leaves the state as it was.
 */
#include "selection/colourgrid.h"

#include "catalogue/numbers.h"
#include "lang/langmessages.h"
#include "platform/uiservices.h"
#include "services/apifunction.h"
#include "services/env.h"

namespace zks {
namespace {

int channel(double value)
{
    return static_cast<int>(roundHalfEven(value));
}

} // namespace

QList<qint32> defaultColours(qint32 n)
{
    QList<qint32> colours;
    for (qint32 i = 1; i <= n; ++i) {
        // Multiplying by 255.0 keeps the fraction for the rounding: with n = 2 the first value
        // gives 127.5, 127.5 and 64, so RGB(128, 128, 64). For n of 0 or less the loop never runs,
        // so nothing is divided by zero.
        colours << suiteRgb(channel((n - i) * 255.0 / n), channel(i * 255.0 / n), channel(i * 128.0 / n));
    }
    return colours;
}

QList<ColourGridRow> colourGridRows(const SelectionState& state)
{
    QList<ColourGridRow> rows;
    for (const ValueInfo& value : state.SecondItems)
        rows << ColourGridRow{value.Text, value.Color};
    rows << ColourGridRow{};
    return rows;
}

QString colourGridHeading(const SelectionState& state, const FieldCatalogue& catalogue)
{
    if (state.SecondFieldIndex < 1 || state.SecondFieldIndex > catalogue.TableFieldCount())
        return {};
    return GetSQLStrJR(catalogue.env().libs(), catalogue.field(state.SecondFieldIndex).ShowName);
}

ColourPick pickColour(SuiteLibs& libs, SelectionState& state, qint32 row, ColorDialogService& dialog)
{
    ColourPick pick;
    if (row < 1 || row > state.SecondItemCount())
        return pick;
    ValueInfo& value = state.SecondItems[row - 1];
    const std::optional<qint32> chosen = dialog.chooseColor(value.Color);
    if (!chosen) {
        pick.outcome = ColourPick::Cancelled;
        return pick;
    }
    pick.colour = *chosen;
    for (qint32 i = 1; i <= state.SecondItemCount(); ++i) {
        if (i != row && state.SecondItems.at(i - 1).Color == pick.colour) {
            pick.outcome = ColourPick::ColourUsed;
            pick.message = GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.ColorUsed"), QString());
            return pick;
        }
    }
    value.Color = pick.colour;
    pick.outcome = ColourPick::Applied;
    return pick;
}

} // namespace zks
