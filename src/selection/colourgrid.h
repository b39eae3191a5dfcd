#pragma once

#include "catalogue/fieldcatalogue.h"
#include "selection/selectionstate.h"

#include <QList>
#include <QString>

namespace zks {

class ColorDialogService;
class SuiteLibs;

/// A colour as the suite stores it: 0x00BBGGRR, red in the low byte.
constexpr qint32 suiteRgb(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}

/// The default colours of n second-level values: from nearly red for the first to
/// RGB(0, 255, 128) for the last, each channel rounded half to even.
QList<qint32> defaultColours(qint32 n);

/// Colours for n values that tell neighbours apart, for many values too: twelve clear colours of different hues,
/// then hues a golden angle apart in three lightnesses. All n differ.
QList<qint32> distinctColours(qint32 n);

/// One row of the colour grid below its heading: the value's text and the colour cell's background.
struct ColourGridRow
{
    QString text;
    qint32 colour = suiteRgb(255, 255, 255);
};

/// The rows of the colour grid: one per second-level value, then the blank white spare row.
QList<ColourGridRow> colourGridRows(const SelectionState& state);

/// The heading of the value column: the second-level field's show name, escaped as the pickers list it.
QString colourGridHeading(const SelectionState& state, const FieldCatalogue& catalogue);

/// What a double-click on a grid row came to.
struct ColourPick
{
    enum Outcome {
        NotAValueRow, ///< the heading or the spare row: no dialog
        Cancelled,    ///< the user closed the dialog without a colour
        ColourUsed,   ///< another value has that colour; nothing changed, show message
        Applied,      ///< the value has the new colour: paint its cell
    };
    Outcome outcome = NotAValueRow;
    qint32 colour = 0;
    QString message;
};

/// Lets the user choose a new colour for grid row `row` (1 to SecondItemCount). A colour that
/// another value already has is refused; the row's own colour is accepted.
ColourPick pickColour(SuiteLibs& libs, SelectionState& state, qint32 row, ColorDialogService& dialog);

} // namespace zks
