#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace zks {

/// The widget classes the statistics window is built of.
enum class ControlKind { Frame, Label, ComboBox, List, Grid, ProgressBar, Button, CheckBox, LineEdit, Entries };

/// One control of the statistics window as designed.
struct DesignedControl
{
    ControlKind kind;
    QString name;
    QString parent; ///< the control it sits in; empty for the window itself
    QRect place;    ///< left, top, width and height in 1/1440 inch, relative to the parent
    QString caption;
};

/// The window's client area in 1/1440 inch.
inline constexpr QSize DesignedClientSize(9720, 6105);

/// The controls of the statistics window in creation order, each after the control it sits in.
const QList<DesignedControl>& designedControls();

/// The strip of filter, order and view controls below the designed ones: the window is taller by it,
/// and every designed control keeps its place.
inline constexpr int FilterStripHeight = 2040;

/// The controls of the strip in creation order, placed as designedControls() are.
const QList<DesignedControl>& filterStripControls();

} // namespace zks
