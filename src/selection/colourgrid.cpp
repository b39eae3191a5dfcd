/*
 * Supplies colours for the values of the second field and the rows of the grid that shows them.
 * Colours come either as a run from red towards green or as a set of contrasting hues.
 * colourGridRows() lists the values with their colours, and pickColour() changes one of them in
 * the shared SelectionState after a dialog, refusing a colour that another value has. Grid rows
 * count from 1, the value list from 0.
 */
#include "selection/colourgrid.h"

#include "catalogue/numbers.h"
#include "lang/langmessages.h"
#include "platform/uiservices.h"
#include "services/apifunction.h"
#include "services/env.h"

#include <cmath>
#include <iterator>

namespace zks {
namespace {

int channel(double value)
{
    return static_cast<int>(roundHalfEven(value));
}

/// A colour of hue (degrees), saturation and lightness (0 to 1).
qint32 fromHsl(double hue, double saturation, double lightness)
{
    const double chroma = (1.0 - std::abs(2.0 * lightness - 1.0)) * saturation;
    const double h = hue / 60.0;
    const double x = chroma * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (int(h) % 6) {
    case 0:
        r = chroma, g = x;
        break;
    case 1:
        r = x, g = chroma;
        break;
    case 2:
        g = chroma, b = x;
        break;
    case 3:
        g = x, b = chroma;
        break;
    case 4:
        r = x, b = chroma;
        break;
    default:
        r = chroma, b = x;
        break;
    }
    // Lifts all three parts to the wanted lightness: hue 210.096, saturation 0.75 and lightness
    // 0.45 give chroma 0.675 and m 0.1125, hence channels 29, 114 and 201.
    const double m = lightness - chroma / 2.0;
    return suiteRgb(channel((r + m) * 255.0), channel((g + m) * 255.0), channel((b + m) * 255.0));
}

} // namespace

QList<qint32> defaultColours(qint32 n)
{
    QList<qint32> colours;
    for (qint32 i = 1; i <= n; ++i) {
        // For n = 2 this gives (128, 128, 64) and (0, 255, 128), as 127.5 rounds to the even 128;
        // n = 0 never reaches the division.
        colours << suiteRgb(channel((n - i) * 255.0 / n), channel(i * 255.0 / n), channel(i * 128.0 / n));
    }
    return colours;
}

QList<qint32> distinctColours(qint32 n)
{
    static const qint32 clear[] = {
        suiteRgb(31, 119, 180),  suiteRgb(255, 127, 14), suiteRgb(44, 160, 44),   suiteRgb(214, 39, 40),
        suiteRgb(148, 103, 189), suiteRgb(140, 86, 75),  suiteRgb(227, 119, 194), suiteRgb(127, 127, 127),
        suiteRgb(188, 189, 34),  suiteRgb(23, 190, 207), suiteRgb(0, 0, 128),     suiteRgb(255, 215, 0),
    };
    QList<qint32> colours;
    for (qint32 i = 0; i < n && i < qint32(std::size(clear)); ++i)
        colours << clear[i];
    // Goes on where the twelve fixed colours end: i = 12 has hue 1650.096 - 1440 = 210.096 and
    // lightness 0.45.
    for (qint32 i = qint32(colours.size()); i < n; ++i) {
        constexpr double goldenAngle = 137.508;
        const double hue = std::fmod(i * goldenAngle, 360.0);
        const double lightness[] = {0.45, 0.65, 0.3};
        // The loop below counts up bits 16 to 23, going from 255 back to 0, and leaves the lower
        // 16 bits alone.
        qint32 rgb = fromHsl(hue, 0.75, lightness[i % 3]);
        // Two values never share a colour (the grid refuses that): step the blue channel until it is free.
        while (colours.contains(rgb))
            rgb = (rgb & 0xFFFF) | ((((rgb >> 16) + 1) & 0xFF) << 16);
        colours << rgb;
    }
    return colours;
}

QList<ColourGridRow> colourGridRows(const SelectionState& state)
{
    QList<ColourGridRow> rows;
    for (const ValueInfo& value : state.SecondItems)
        rows << ColourGridRow{value.Text, value.Color};
    // The blank row is added even when there are no values, so the list is never empty.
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
        // The row itself is skipped, so choosing its present colour again counts as applied; a
        // clash returns before the state is touched.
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
